// SPDX-License-Identifier: Apache-2.0
#include "site/signed_link.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "net/curl_session.h"
#include "net/curl_string.h"
#include "site/answer_object.h"
#include "site/share_data.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

constexpr long kTooManyRequests = 429;
constexpr std::int64_t kSignExpired = 112;
// A sign's answer is a hundred bytes; a link answer for a hundred files a
// few dozen KiB.
constexpr std::size_t kMaxSignAnswerBytes = 64u << 10;
// ReadLinkAnswer checks the body against this bound again, so a longer body gives an answer with
// no errno even if a fetch let it through.
constexpr std::size_t kMaxLinkAnswerBytes = 2u << 20;
// A sign that is empty, longer than this or not printable ASCII leaves SignAnswer.sign empty,
// which AskForLinks reports as a failure.
constexpr std::size_t kMaxSignBytes = 1024;
// Twenty digits are enough for any unsigned 64-bit number.
constexpr std::size_t kMaxTimestampDigits = 20;
// A dlink past this length is skipped by IsUsableLink.
constexpr std::size_t kMaxLinkBytes = 8u << 10;

bool IsUnreserved(char c) { return IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// `value` percent-encoded for a query or a form: everything but RFC 3986's
// unreserved characters.
std::string Escape(std::string_view value) {
    // Each other byte becomes "%" and its two uppercase hex digits: a space (0x20) gives "%20",
    // "/" gives "%2F", and each byte of a multibyte UTF-8 character is encoded on its own.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        if (IsUnreserved(c)) {
            out += c;
        } else {
            // Through unsigned char, so a byte of 0x80 or more indexes kHex with 8 to 15 and never
            // with a negative number.
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

// `value` with each "%XX" decoded once; a "%" without two hex digits stays.
std::string DecodeOnce(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // i + 2 < size makes sure both hex digits exist, so "a%2" stays as it is. Decoding happens
        // only once: "%2541" becomes "%41", not "A".
        if (value[i] == '%' && i + 2 < value.size() && IsAsciiHexDigit(value[i + 1]) && IsAsciiHexDigit(value[i + 2])) {
            out += static_cast<char>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool IsPrintableAscii(std::string_view s) {
    // Space, control bytes, DEL and every byte from 0x80 up fail, whether char is signed or not.
    return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// A direct link Kestrane may show and ask for: http or https, nothing that
// would break a line or a header, of a sane length.
bool IsUsableLink(std::string_view link) {
    // The cheap checks on scheme (in any letter case), length and bytes come before libcurl parses
    // anything.
    const bool http = StartsWithIgnoringAsciiCase(link, "http://") || StartsWithIgnoringAsciiCase(link, "https://");
    if (!http || link.size() > kMaxLinkBytes || !IsPrintableAscii(link)) return false;
    // A host to ask, as libcurl reads the address.
    const CurlUrl parsed(curl_url());
    // A NUL-terminated copy, because curl_url_set takes a C string and a string_view need not end
    // in NUL.
    const std::string raw(link);
    return parsed && curl_url_set(parsed.get(), CURLUPART_URL, raw.c_str(), 0) == CURLUE_OK &&
           !UrlPart(parsed.get(), CURLUPART_HOST).value_or("").empty();
}


std::optional<std::int64_t> ErrorNumberOf(const nlohmann::json& object) {
    const auto it = object.find("errno");
    // A missing errno gives nothing, which callers tell apart from 0.
    return it == object.end() ? std::nullopt : WholeNumberOf(*it);
}

// What one request's exchange says before its body is read: nothing when the
// body is worth reading; the failure when it is not.
std::optional<SiteVerdict> ExchangeFailure(const PageFetchOutcome& fetch) {
    // The status is looked at before the failure kind, so a 429 counts as rate limiting even
    // though the fetch reports it as kHttpStatus.
    if (fetch.httpStatus == kTooManyRequests) return SiteVerdict::kRateLimited;
    switch (fetch.failure) {
        case PageFetchFailure::kNone:
        case PageFetchFailure::kHttpStatus:  // the site sends its errno with some error statuses
            return std::nullopt;
        // Every other fetch failure means no body is read at all.
        default: return SiteVerdict::kNoAnswer;
    }
}

}  // namespace

// The sign's errno is mapped here as well as the link answer's. 112 is not listed, so a sign that
// expires a second time ends as kSiteError.
SiteVerdict VerdictOfLinkError(std::int64_t errorNumber) {
    switch (errorNumber) {
        case -6: return SiteVerdict::kCookiesStale;
        case 9019: return SiteVerdict::kCookiesIncomplete;
        case -9:
        case 116: return SiteVerdict::kShareGone;
        case -20:
        case -62: return SiteVerdict::kCaptcha;
        case 110: return SiteVerdict::kIpBanned;
        case 8001:
        case 9013: return SiteVerdict::kAccountRestricted;
        case 118: return SiteVerdict::kNoPermission;
        default: return SiteVerdict::kSiteError;
    }
}

SignAnswer ReadSignAnswer(std::string_view body) {
    SignAnswer answer;
    const std::optional<nlohmann::json> object = ReadAnswerObject(body, kMaxSignAnswerBytes);
    // Each early return leaves sign and timestamp empty. An errno is set only once the body has
    // been read as an object.
    if (!object) return answer;
    answer.errorNumber = ErrorNumberOf(*object);
    const auto data = object->find("data");
    // A missing errno also stops here (nullopt != 0), so an answer without errno never yields a
    // sign.
    if (answer.errorNumber != 0 || data == object->end() || !data->is_object()) return answer;
    const auto sign = data->find("sign");
    const auto timestamp = data->find("timestamp");
    if (sign == data->end() || !sign->is_string() || timestamp == data->end()) return answer;
    // A negative or fractional timestamp, or one of any other type, becomes empty text and is left
    // to the digit check that follows.
    std::string time = timestamp->is_number_unsigned() ? std::to_string(timestamp->get<std::uint64_t>())
                       : timestamp->is_string()        ? timestamp->get<std::string>()
                                                       : std::string();
    const std::string& text = sign->get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxSignBytes || !IsPrintableAscii(text)) return answer;
    if (!IsAsciiDigits(time) || time.size() > kMaxTimestampDigits) return answer;
    answer.sign = text;
    answer.timestamp = std::move(time);
    return answer;
}

LinkAnswer ReadLinkAnswer(std::string_view body) {
    LinkAnswer answer;
    if (body.size() > kMaxLinkAnswerBytes) return answer;
    const std::optional<ShareData> data = ReadLinkListObject(body);
    if (!data) return answer;
    answer.errorNumber = data->errorNumber;
    if (answer.errorNumber != 0) return answer;
    for (const ShareEntry& entry : data->files) {
        // Folders, entries with no fs id and unusable links are dropped without a word, so a
        // successful answer may hold fewer links than fsIds asked for.
        if (entry.isDir || entry.fsId.empty() || !IsUsableLink(entry.dlink)) continue;
        answer.links.push_back({entry.fsId, entry.dlink, entry.name, entry.size, entry.md5});
    }
    return answer;
}

PageRequest MakeSignRequest(const SignedLinkRequest& request) {
    PageRequest page;
    // The share's id is letters, digits, "_" and "-" (LocateShare sees to that).
    page.url = Text(request.share.origin + "/share/tplconfig?surl=" + request.share.surl +
                    "&fields=sign,timestamp&channel=chunlei&web=1&app_id=250528&clienttype=0");
    page.userAgent = kSignAgent;
    if (request.cookiesFor) page.cookie = request.cookiesFor(page.url.View());
    page.followRedirects = false;
    page.maxBytes = kMaxSignAnswerBytes;
    page.what = "the sign's request";
    return page;
}

PageRequest MakeLinkRequest(const SignedLinkRequest& request, const SignAnswer& sign) {
    PageRequest page;
    page.url = Text(request.share.origin + "/api/sharedownload?app_id=250528&channel=chunlei&clienttype=12&sign=" +
                    Escape(sign.sign) + "&timestamp=" + sign.timestamp + "&web=1");
    page.userAgent = request.browserAgent;
    page.referer = request.share.origin + "/disk/home";
    if (request.cookiesFor) page.cookie = request.cookiesFor(page.url.View());
    std::string ids;
    // Ids {"1","22"} give "1,22", sent as "%5B1%2C22%5D".
    for (const std::string& id : request.fsIds) ids += (ids.empty() ? "" : ",") + id;
    std::string form = "encrypt=0";
    if (!request.shareKey.empty()) {
        // The key goes back as the site's page sends it: decoded once, in JSON.
        const std::string key = nlohmann::json(DecodeOnce(request.shareKey))
                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        form += "&extra=" + Escape("{\"sekey\":" + key + "}");
    }
    // shareId and uk go in unescaped. AskForLinks lets them through only as digits.
    form += "&fid_list=" + Escape("[" + ids + "]") + "&primaryid=" + request.shareId + "&uk=" + request.uk +
            "&product=share&type=nolimit";
    page.formBody = std::move(form);
    page.followRedirects = false;
    page.maxBytes = kMaxLinkAnswerBytes;
    page.what = "the direct link's request";
    return page;
}

SignedLinks AskForLinks(const SignedLinkRequest& request) {
    SignedLinks out;
    // Records the verdict and errno and returns a copy of out. out.fetch keeps the outcome of the
    // last request made.
    const auto fail = [&](SiteVerdict verdict, std::optional<std::int64_t> errorNumber = std::nullopt) {
        out.failure = verdict;
        out.errorNumber = errorNumber;
        return out;
    };
    // A malformed request fails before any request is sent.
    const bool wellFormed = IsAsciiDigits(request.shareId) && IsAsciiDigits(request.uk) && !request.fsIds.empty() &&
                            request.fsIds.size() <= kMaxFilesPerLinkCall &&
                            std::all_of(request.fsIds.begin(), request.fsIds.end(), IsAsciiDigits);
    if (!wellFormed || request.share.surl.empty()) return fail(SiteVerdict::kSiteError);
    PageFetcher& fetcher = ThisThreadsPageFetcher();
    // A sign lasts minutes: one that has run out by the time it is used is
    // replaced once; twice in a row means something else is wrong.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt fetches a fresh sign, because the expiry is reported against the sign that
        // was used.
        PageFetchResult signed_ = fetcher.Fetch(MakeSignRequest(request));
        out.fetch = std::move(signed_.outcome);
        if (const auto failure = ExchangeFailure(out.fetch)) return fail(*failure);
        const SignAnswer sign = ReadSignAnswer(signed_.body.Str());
        // A missing errno does not count here; the check for an empty sign deals with that case.
        if (sign.errorNumber.value_or(0) != 0) return fail(VerdictOfLinkError(*sign.errorNumber), sign.errorNumber);
        if (sign.sign.empty()) {
            // A body without a sign that came with an error status counts as no answer. The same
            // body with a success status counts as a site error.
            return fail(out.fetch.failure == PageFetchFailure::kHttpStatus ? SiteVerdict::kNoAnswer : SiteVerdict::kSiteError);
        }
        PageFetchResult linked = fetcher.Fetch(MakeLinkRequest(request, sign));
        out.fetch = std::move(linked.outcome);
        if (const auto failure = ExchangeFailure(out.fetch)) return fail(*failure);
        LinkAnswer answer = ReadLinkAnswer(linked.body.Str());
        // Only the first attempt retries. On a second 112 the code falls through to
        // VerdictOfLinkError.
        if (answer.errorNumber == kSignExpired && attempt == 0) continue;
        if (answer.errorNumber.value_or(0) != 0) return fail(VerdictOfLinkError(*answer.errorNumber), answer.errorNumber);
        // No errno means the body could not be read as a link list.
        if (!answer.errorNumber) {
            return fail(out.fetch.failure == PageFetchFailure::kHttpStatus ? SiteVerdict::kNoAnswer : SiteVerdict::kSiteError);
        }
        // On success, failure stays empty.
        out.links = std::move(answer.links);
        break;
    }
    return out;
}

}  // namespace kestrane
