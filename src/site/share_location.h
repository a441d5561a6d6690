// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a share lives on today's site, read from its address: the origin
// every request of a parse goes to, the share's id, and an extraction code
// the address carries. Also what the site's own addresses mean when a page's
// redirects end at one.

#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

struct ShareLocation {
    std::string origin{};  // scheme, host and port as the share address has them: "https://pan.example:8443"
    std::string host{};    // the host alone, as libcurl writes it ("pan.example", "[::1]")
    std::string surl{};    // the share's id without its leading "1" ("/s/1AbC" → "AbC"); empty when none
    std::string code{};    // the address's pwd= query when it is an extraction code; else empty
};

// The location of the http or https share address `address`: its id from a
// path "/s/1<id>" or a query "surl=<id>", where an id is letters, digits, "_"
// and "-". Nothing when `address` is no http or https address.
std::optional<ShareLocation> LocateShare(std::string_view address);

// True when `host` is one of the share site's own (its registrable domain is
// baidu.com): the site the user's one-line Cookie header belongs to.
bool IsTheSitesOwnHost(std::string_view host);

// True when `code` can be an extraction code: four ASCII letters or digits.
bool IsExtractionCode(std::string_view code);

// True when `url` is the site's page that asks for an extraction code
// ("/share/init?surl=…"), where a share with a code sends a visitor without one.
bool IsCodeEntryAddress(std::string_view url);

// True when `url` is a sign-in page: a host that begins "passport.", or a
// path that begins "/passport" or holds "/login".
bool IsSignInAddress(std::string_view url);

}  // namespace kestrane
