// SPDX-License-Identifier: Apache-2.0
#pragma once

// One step along a direct link's redirects towards the file's servers, asked
// as a downloader asks: with the download agent and the user's cookies for
// that host only, the redirect not followed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/page_fetch.h"
#include "site/signed_link.h"
#include "site/site_verdict.h"

namespace kestrane {

// The agent the file servers take a link from, where a browser's is refused.
inline constexpr const char* kDownloadAgent = "LogStatistic";

struct DownloadHop {
    std::string location;  // where the answer redirects, absolute; empty when it does not
    // The file server's error_code, when it answered an error in JSON
    // (31326: not authorized, 31360: the link expired, 31362: a sign error).
    std::optional<std::int64_t> errorCode;
    PageFetchOutcome fetch;
};

// Asks for `url` once, under the current NetworkPolicy. Reads at most a few
// KiB of the answer: a file is never downloaded here.
DownloadHop HopOnce(std::string_view url, const CookiesFor& cookiesFor, std::string_view agent);

// The reason for a file server's error_code: 31360 an expired link, 31326 and
// 31362 a refused one, anything else a site error.
SiteVerdict VerdictOfFileServerError(std::int64_t errorCode);

}  // namespace kestrane
