// SPDX-License-Identifier: Apache-2.0
#include "site/download_hop.h"

#include "site/answer_object.h"

namespace kestrane {

namespace {

// An error's JSON is a hundred bytes; a redirect's body less.
constexpr std::size_t kMaxHopBodyBytes = 16u << 10;

// Nothing when the body does not read as an answer object within the 16 KiB cap or has no
// error_code; otherwise whatever WholeNumberOf makes of that value is passed on.
std::optional<std::int64_t> ErrorCodeOf(std::string_view body) {
    const std::optional<nlohmann::json> object = ReadAnswerObject(body, kMaxHopBodyBytes);
    if (!object) return std::nullopt;
    const auto it = object->find("error_code");
    return it != object->end() ? WholeNumberOf(*it) : std::nullopt;
}

}  // namespace

DownloadHop HopOnce(std::string_view url, const CookiesFor& cookiesFor, std::string_view agent) {
    PageRequest request;
    request.url = Text(std::string(url));
    request.userAgent = std::string(agent);
    if (cookiesFor) request.cookie = cookiesFor(url);
    // Redirects stay unfollowed so that the caller sees this hop's own 3xx status and its target.
    request.followRedirects = false;
    request.maxBytes = kMaxHopBodyBytes;
    request.what = "a hop of the direct link";
    PageFetchResult answer = ThisThreadsPageFetcher().Fetch(request);
    DownloadHop hop;
    hop.fetch = std::move(answer.outcome);
    const long status = hop.fetch.httpStatus;
    // Only a 3xx fills location. A 2xx leaves both fields empty, and errorCode is read only from
    // 400 up, so a 302 with a JSON body yields no error code.
    if (status >= 300 && status < 400) hop.location = hop.fetch.redirectUrl;
    if (status >= 400) hop.errorCode = ErrorCodeOf(answer.body.Str());
    return hop;
}

// Any other code, zero and negatives included, maps to kSiteError.
SiteVerdict VerdictOfFileServerError(std::int64_t errorCode) {
    switch (errorCode) {
        case 31360: return SiteVerdict::kLinkExpired;
        case 31326:
        case 31362: return SiteVerdict::kLinkRefused;
        default: return SiteVerdict::kSiteError;
    }
}

}  // namespace kestrane
