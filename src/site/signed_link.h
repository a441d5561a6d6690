// SPDX-License-Identifier: Apache-2.0
#pragma once

// A signed-in user's way to a share's direct links on today's site: a sign
// from the share's template settings, then the links of up to a hundred
// files in one form POST, each request carrying the user's own cookies.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/page_fetch.h"
#include "site/cookie_jar.h"
#include "site/share_location.h"
#include "site/site_verdict.h"

namespace kestrane {

// The agent the site answers the sign's request for.
inline constexpr const char* kSignAgent = "netdisk;pan.baidu.com";
// The link's request comes from the site's own web page, in a browser.
inline constexpr const char* kLinkBrowserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
// The most files one link request may name; the site answers errno 121 past it.
inline constexpr std::size_t kMaxFilesPerLinkCall = 100;

struct SignedLinkRequest {
    ShareLocation share{};          // the share's origin and id
    std::string shareId{}, uk{};    // from the page's data: digits
    std::vector<std::string> fsIds{};  // the files wanted: digits, at most kMaxFilesPerLinkCall
    std::string shareKey{};         // the extraction code's key (BDCLND) as the site sent it; empty: none
    CookiesFor cookiesFor{};
    std::string browserAgent = kLinkBrowserAgent;
};

// One file's direct link, as the site gives it.
struct FileLink {
    std::string fsId;    // digits
    std::string dlink;   // an http or https address with no blank or control byte
    std::string name;    // server_filename, UTF-8 as given
    std::optional<std::uint64_t> size;
    std::string md5;     // made plain; empty when absent
};

struct SignedLinks {
    std::optional<SiteVerdict> failure;       // nothing: the links came
    std::optional<std::int64_t> errorNumber;  // the errno behind a failure, when the site gave one
    std::vector<FileLink> links;              // in the site's order; a file without a usable link is left out
    PageFetchOutcome fetch;                   // of the last request made
};

// Asks for a sign, then for the links of `request.fsIds`. A sign the site
// says has expired (errno 112) is asked for once more. Every request goes to
// the share's origin under the current NetworkPolicy and the page fetch's
// bounds, and never follows a redirect.
SignedLinks AskForLinks(const SignedLinkRequest& request);

// The pieces, for the tests.
struct SignAnswer {
    std::optional<std::int64_t> errorNumber;
    std::string sign;       // printable ASCII without blanks, at most 1 KiB; escaped where it goes into an address
    std::string timestamp;  // digits
};
SignAnswer ReadSignAnswer(std::string_view body);

struct LinkAnswer {
    std::optional<std::int64_t> errorNumber;
    std::vector<FileLink> links;
};
LinkAnswer ReadLinkAnswer(std::string_view body);

PageRequest MakeSignRequest(const SignedLinkRequest& request);
PageRequest MakeLinkRequest(const SignedLinkRequest& request, const SignAnswer& sign);

// The reason for a failed call's errno: -6 stale cookies, 9019 an incomplete
// set, -9 and 116 a share gone, -20 a captcha, 110 a banned address, 8001 and
// 9013 a restricted account, 118 no permission, anything else a site error.
SiteVerdict VerdictOfLinkError(std::int64_t errorNumber);

}  // namespace kestrane
