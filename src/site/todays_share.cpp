// SPDX-License-Identifier: Apache-2.0
#include "site/todays_share.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "site/code_check.h"
#include "site/page_signs.h"
#include "site/share_location.h"
#include "site/todays_page.h"

namespace kestrane {

namespace {

constexpr long kTooManyRequests = 429;

// What one answer of the site says, and whether asking again as the site's
// own client could say more.
struct Reading {
    SiteVerdict verdict = SiteVerdict::kUnknownPage;
    bool askAsClient = false;
    std::optional<ShareData> data{};
    std::string title{};
};

// An exchange that ended with a whole answer, of any status: one to read
// for what the site says, and one worth asking again.
bool IsWholeAnswer(const PageFetchOutcome& fetch) {
    return fetch.failure == PageFetchFailure::kNone || fetch.failure == PageFetchFailure::kHttpStatus ||
           fetch.failure == PageFetchFailure::kEmpty;
}

// The errno of a page's data, where it means the share is no more.
bool MeansGone(std::optional<std::int64_t> errorNumber) { return errorNumber == 117 || errorNumber == -9; }

Reading ReadData(ShareData data) {
    Reading reading;
    if (!data.files.empty()) {
        const bool oneFile = data.files.size() == 1 && !data.files.front().isDir;
        reading.verdict = oneFile ? SiteVerdict::kLoginRequired : SiteVerdict::kFolderShare;
    } else if (MeansGone(data.errorNumber)) {
        reading.verdict = SiteVerdict::kShareGone;
    } else {
        reading.title = data.title;
    }
    reading.data = std::move(data);
    return reading;
}

Reading ReadAnswer(std::string_view body, const PageFetchOutcome& fetch) {
    // Whatever arrived is read, a page cut short included: the data sits near
    // the top of the page.
    if (fetch.httpStatus == kTooManyRequests) return {.verdict = SiteVerdict::kRateLimited};
    if (std::optional<ShareData> data = ReadShareData(body)) return ReadData(std::move(*data));
    switch (FindPageSign(body)) {
        case PageSign::kNone: break;
        case PageSign::kShareGone: return {.verdict = SiteVerdict::kShareGone};
        case PageSign::kShareBlocked: return {.verdict = SiteVerdict::kShareBlocked};
        case PageSign::kRateLimited: return {.verdict = SiteVerdict::kRateLimited};
    }
    if (IsCodeEntryAddress(fetch.finalUrl)) return {.verdict = SiteVerdict::kCodeRequired};
    if (!IsWholeAnswer(fetch)) return {.verdict = SiteVerdict::kNoAnswer};
    if (IsSignInAddress(fetch.finalUrl)) return {.verdict = SiteVerdict::kSignInPage, .askAsClient = true};
    if (fetch.failure != PageFetchFailure::kNone) return {.verdict = SiteVerdict::kNoAnswer, .askAsClient = true};
    return {.verdict = SiteVerdict::kUnknownPage, .askAsClient = true, .title = PageTitle(body)};
}

SiteVerdict VerdictOfCodeCheck(std::optional<std::int64_t> errorNumber) {
    if (errorNumber == -9 || errorNumber == -12) return SiteVerdict::kCodeWrong;
    if (errorNumber == -62 || errorNumber == -20) return SiteVerdict::kCaptcha;
    if (errorNumber == -64 || errorNumber == -65) return SiteVerdict::kRateLimited;
    return SiteVerdict::kUnknownPage;
}

// `cookie` (a Cookie header value) with the share's key as BDCLND, in place
// of any the user's own cookies held.
std::string WithShareKey(std::string_view cookie, const std::string& key) {
    std::string out;
    while (!cookie.empty()) {
        const std::size_t end = std::min(cookie.find(';'), cookie.size());
        std::string_view pair = cookie.substr(0, end);
        cookie.remove_prefix(std::min(end + 1, cookie.size()));
        while (pair.starts_with(' ')) pair.remove_prefix(1);
        if (pair.empty() || pair.starts_with("BDCLND=")) continue;
        out.append(pair).append("; ");
    }
    return out + "BDCLND=" + key;
}

// The value of the cookie `name` in a Cookie header value; empty when absent.
std::string CookieIn(std::string_view cookie, std::string_view name) {
    while (!cookie.empty()) {
        const std::size_t end = std::min(cookie.find(';'), cookie.size());
        std::string_view pair = cookie.substr(0, end);
        cookie.remove_prefix(std::min(end + 1, cookie.size()));
        while (pair.starts_with(' ')) pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
    }
    return {};
}

class SiteVisit {
public:
    SiteVisit(TodaysShare& out, const CookiesFor& cookiesFor) : m_out(out), m_cookiesFor(cookiesFor) {}

    // Each request carries the user's cookies for its own address, and the
    // share's key once the code's check gave one.
    Reading Ask(PageRequest request) {
        if (m_cookiesFor) request.cookie = m_cookiesFor(request.url.View());
        if (!m_out.shareKey.empty()) request.cookie = WithShareKey(request.cookie, m_out.shareKey);
        PageFetchResult answer = ThisThreadsPageFetcher().Fetch(request);
        m_out.fetch = std::move(answer.outcome);
        return ReadAnswer(answer.body.Str(), m_out.fetch);
    }

    // Checks the code and fetches the page again with the key it gives.
    Reading OpenWithCode(const TodaysShareRequest& request, ShareLocation share, PageRequest asClient) {
        if (share.surl.empty()) {
            // A share address of another shape: the code page names the share.
            if (const auto entry = LocateShare(m_out.fetch.finalUrl)) share.surl = entry->surl;
        }
        if (share.surl.empty()) return {.verdict = SiteVerdict::kCodeRequired};
        PageRequest checkRequest =
            MakeCodeCheckRequest(share, request.code, request.address, request.clientAgent, std::chrono::system_clock::now());
        if (m_cookiesFor) checkRequest.cookie = m_cookiesFor(checkRequest.url.View());
        PageFetchResult check = ThisThreadsPageFetcher().Fetch(checkRequest);
        m_out.fetch = std::move(check.outcome);
        if (m_out.fetch.httpStatus == kTooManyRequests) return {.verdict = SiteVerdict::kRateLimited};
        // An error status is told as the page's would be; any other answer,
        // empty or a redirect included, is read for what it says.
        if (!IsWholeAnswer(m_out.fetch) || m_out.fetch.failure == PageFetchFailure::kHttpStatus) {
            return {.verdict = SiteVerdict::kNoAnswer};
        }
        const CodeCheckAnswer answer = ReadCodeCheckAnswer(check.body.Str());
        if (answer.randsk.empty()) return {.verdict = VerdictOfCodeCheck(answer.errorNumber)};
        m_out.shareKey = answer.randsk;
        Reading reading = Ask(asClient);
        // Sent to the code page again with the key: the site did not take the code.
        if (reading.verdict == SiteVerdict::kCodeRequired) reading.verdict = SiteVerdict::kCodeWrong;
        return reading;
    }

private:
    TodaysShare& m_out;
    const CookiesFor& m_cookiesFor;
};

}  // namespace

TodaysShare ReadTodaysShare(const TodaysShareRequest& request, std::optional<FirstPage> first) {
    TodaysShare out;
    const std::optional<ShareLocation> share = LocateShare(request.address);
    if (!share) {
        out.verdict = SiteVerdict::kNoAnswer;
        out.fetch.failure = PageFetchFailure::kNotHttpUrl;
        return out;
    }
    SiteVisit visit(out, request.cookiesFor);
    PageRequest asClient;
    asClient.url = Text(request.address);
    asClient.userAgent = request.clientAgent;
    Reading reading;
    if (first) {
        out.fetch = first->fetch;
        reading = ReadAnswer(first->body, first->fetch);
    }
    if (!first || reading.askAsClient) reading = visit.Ask(asClient);
    if (reading.verdict == SiteVerdict::kCodeRequired && !request.code.empty()) {
        reading = visit.OpenWithCode(request, *share, asClient);
    }
    out.verdict = reading.verdict;
    out.data = std::move(reading.data);
    out.title = std::move(reading.title);
    // A share the user's own cookies opened without the check: the key the
    // browser kept is the one the link request needs.
    if (out.shareKey.empty() && request.cookiesFor) out.shareKey = CookieIn(request.cookiesFor(request.address), "BDCLND");
    return out;
}

}  // namespace kestrane
