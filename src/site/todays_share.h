// SPDX-License-Identifier: Apache-2.0
#pragma once

// A share read from today's site, after the share page's first fetch found no
// link: the page's data, fetched again as the site's own client when the
// first answer holds none, through the extraction code's check when the
// share has one; and why the site gives no link for it.

#include <optional>
#include <string>
#include <string_view>

#include "net/page_fetch.h"
#include "site/cookie_jar.h"
#include "site/share_data.h"
#include "site/site_verdict.h"

namespace kestrane {

// The agent of the site's own desktop client, which the site answers with
// the real share page where a browser is sent to sign in.
inline constexpr const char* kSiteClientAgent =
    "netdisk;P2SP;3.0.0.8;netdisk;11.12.3;PC;PC-Windows;10.0.19045;WindowsBaiduYunGuanJia";

struct TodaysShareRequest {
    std::string address{};  // the share address, http or https, UTF-8
    std::string code{};     // an extraction code (IsExtractionCode), or empty
    std::string clientAgent = kSiteClientAgent;
    // The user's own cookies, each request's own; none: no cookies.
    CookiesFor cookiesFor{};
};

// The page the share-page parse already fetched, as it came.
struct FirstPage {
    std::string_view body;
    const PageFetchOutcome& fetch;
};

struct TodaysShare {
    SiteVerdict verdict = SiteVerdict::kUnknownPage;
    std::optional<ShareData> data;  // whenever a page's data was read
    std::string title;              // for kUnknownPage: the page's title, or empty
    PageFetchOutcome fetch;         // of the last request made (or of the first page)
    // The key the extraction code's check gave (the cookie BDCLND's value, as
    // the site sent it), else the BDCLND the user's own cookies hold; empty
    // when the share was opened without one.
    std::string shareKey;
};

// Reads the share of `request` from today's site. `first` is the answer the
// share-page parse got for `request.address`, when it fetched that address;
// without one, the page is fetched here first. Every request goes to the
// share address's scheme, host and port; only the page's own redirects go
// elsewhere, under the current NetworkPolicy and the page fetch's bounds.
// The extraction code is sent only in the check's form body.
TodaysShare ReadTodaysShare(const TodaysShareRequest& request, std::optional<FirstPage> first);

}  // namespace kestrane
