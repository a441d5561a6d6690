// SPDX-License-Identifier: Apache-2.0
#pragma once

// A signed-in user's links for a share read from today's site: the direct
// link of each top-level file, asked for with the user's cookies a hundred
// files at a time, and the two mirror addresses each link redirects to.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "site/cookie_jar.h"
#include "site/share_data.h"
#include "site/todays_share.h"
#include "window/no_link_reason.h"

namespace kestrane {

// The most files of one share whose links a parse asks for; the window asks
// for the one it shows.
inline constexpr std::size_t kMaxLinkedFilesPerShare = 1000;

struct SignedInRequest {
    std::string address{};  // the share address, http or https, UTF-8
    const CookieJar* cookies = nullptr;
    std::string downloadAgent{};  // the agent of each hop along a link
    std::size_t maxFiles = kMaxLinkedFilesPerShare;
};

struct LinkedFile {
    ShareEntry entry{};  // as the share's page lists it
    std::string address1{}, address2{}, address3{};  // the direct link and where it redirects; empty when none
    std::string expires{};                            // the link's expiry, ISO 8601 UTC; empty when it says none
    std::optional<NoLinkReason> noLink{};             // why this file has no usable link
};

struct SignedInLinks {
    std::vector<LinkedFile> files;            // every top-level file, in the share's order
    std::vector<std::string> skippedFolders;  // the names of top-level folders, which have no link
    std::size_t filesNotAskedFor = 0;         // files past SignedInRequest::maxFiles
};

// Where the user's one-line Cookie header goes, for a share on `shareHost`:
// the share's own site when that is the share site's (IsTheSitesOwnHost) or
// an address of this machine or the local network (a mirror of one's own, a
// test); no host at all for a share on any other public name, which could be
// a look-alike of the site collecting sign-ins.
std::string HeaderLineShareHost(const std::string& shareHost);

// The user's cookies for each request of a parse of a share on `shareHost`.
// `cookies` must outlive the result.
CookiesFor SignInCookiesFor(const CookieJar& cookies, const std::string& shareHost);

// The links of the files of `share` (read, with data). Every request runs
// under the current NetworkPolicy; the cookies go only to the hosts they
// match. Never throws for anything a server sends.
SignedInLinks LinkSignedIn(const TodaysShare& share, const SignedInRequest& request);

}  // namespace kestrane
