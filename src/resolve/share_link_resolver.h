// SPDX-License-Identifier: Apache-2.0
#pragma once

// The share-page parse and its two address stages. The file details stage,
// which has more to it, is in file_details_stage.h.

#include <functional>
#include <string_view>

#include "net/page_fetch.h"
#include "resolve/window_surface.h"
#include "text/text.h"

namespace kestrane {

// A script assignment of the link: ";;_dlink=", a quote, the link, a quote, ";if".
inline constexpr std::string_view kDlinkOpening = ";;_dlink=\"";
inline constexpr std::string_view kDlinkClosing = "\";if";
inline constexpr const char* kDlinkPattern = R"(;;_dlink="(.*?)+";if)";
// FindDirectLink cuts the opening and the closing off what the pattern matched.
static_assert(std::string_view(kDlinkPattern).starts_with(kDlinkOpening) &&
              std::string_view(kDlinkPattern).ends_with(kDlinkClosing));

// Download address 1: the link of the last assignment in `page`, without the
// opening in front of it and the closing behind; empty when the page holds none.
Text FindDirectLink(const Text& page);

// Follows the redirect of download address 1 into 编辑框_下载地址2, and, unless
// that host answers "Bad Request", the redirect of address 2 into
// 编辑框_下载地址3. Returns address 1 as it was requested: with "http://" in
// front when it had no scheme.
Text RunMirrorStage(const Text& address1, WindowSurface& window);

// The mirror addresses the mirror stage's rule gives for `address1` when
// `hop` asks for each redirect (the redirect's address, or empty): address 2
// is where address 1 redirects; address 3 where address 2 does, unless its
// host answers "Bad Request". Nothing is written to a window.
struct MirrorAddresses {
    Text address2, address3;
};
MirrorAddresses FollowMirrorHops(const Text& address1, const std::function<Text(const Text&)>& hop);

// Downloads the share page at `shareAddress`, fills the mirror addresses and
// file details into `window` as its stages run, and returns download address 1.
// Never fails: every failure leaves the values of that stage empty.
Text ResolveShareLink(const Text& shareAddress, WindowSurface& window);

// What ResolveShareLink did, whole: download address 1, the page its stages
// read and what became of the page's fetch.
struct ResolvedShare {
    Text address1;
    Text page;
    PageFetchOutcome fetch;
};

// ResolveShareLink, keeping the page for whoever reads it next.
ResolvedShare ResolveSharePage(const Text& shareAddress, WindowSurface& window);

}  // namespace kestrane
