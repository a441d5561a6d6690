// SPDX-License-Identifier: Apache-2.0
#pragma once

// One parse of a share address as both programs run it: the parse button's
// command on the page it fetches, then, when that page gives no link, the
// share read from today's site. The result is one value that the window and
// kestrane-cli both show.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resolve/window_surface.h"
#include "site/cookie_jar.h"
#include "site/download_hop.h"
#include "site/todays_share.h"
#include "window/no_link_reason.h"
#include "window/pasted_address.h"

namespace kestrane {

struct ShareParseRequest {
    // The share box's text as the user gave it (UTF-8): an address, or pasted
    // text around one ("链接: https://… 提取码: abcd").
    std::string given{};
    // An extraction code given apart from the text (kestrane-cli --code);
    // empty: the address's pwd=, else a code in the pasted text.
    std::string code{};
    std::string clientAgent = kSiteClientAgent;
    // The user's sign-in, as cookies: with them, today's site gives the
    // direct link of each file. Nothing: the parse reads details only.
    const CookieJar* cookies = nullptr;
    // The agent of each request along a direct link's redirects.
    std::string downloadAgent = kDownloadAgent;
    // How many of a share's files get their links: the window shows one.
    std::size_t linkedFiles = 1;
};

// One top-level entry of a share, as today's site lists it.
struct ShareEntrySummary {
    std::string name;  // UTF-8 as the site gives it
    std::optional<std::uint64_t> size;
    bool isDir = false;
};

struct ShareParse {
    std::string address1, address2, address3;  // UTF-8, as the window shows them
    std::string name, kind, size, md5;         // UTF-8; today's name as the site gives it
    // Why address 1 is no download address; nothing when it is one.
    std::optional<NoLinkReason> noLink;
    // Every top-level entry, when the share holds a folder or several files.
    std::vector<ShareEntrySummary> files;
    // Address 1 is a signed-in user's direct link: it needs the user's cookies,
    // which go to no downloader; addresses 2 and 3 need only the download agent.
    bool signedIn = false;
    std::string expires;  // the direct link's expiry, ISO 8601 UTC; empty when it says none
    // A signed-in parse of a share of several files: the second file on, each
    // with its own links (and no moreFiles of its own).
    std::vector<ShareParse> moreFiles;
    // The names of the share's top-level folders, which a signed-in parse passes over.
    std::vector<std::string> skippedFolders;
    // Files of a signed-in parse past ShareParseRequest::linkedFiles, not asked for.
    std::size_t filesNotAskedFor = 0;
};

// Presses 解析 on `window`, whose share box holds `request.given` in GBK: the
// command's writes come first, exactly as the command makes them. When they
// give no download address, the share is read from today's site, and its
// first file's name, kind, size and MD5 (made plain) are written into the
// four labels in the order the command writes them. With the user's cookies,
// the first file's direct link and mirrors then go into the three address
// boxes, in the order the command writes them. Runs under the
// NetworkPolicy current on this thread, or a fresh one of its own. Never throws
// for anything a server sends.
ShareParse ParseShareOnWindow(WindowSurface& window, const ShareParseRequest& request);

// The code the parse of `request` sends to the site: request.code, else the
// address's pwd=, else a code in the pasted text; empty when there is none.
std::string ExtractionCodeFor(const ShareParseRequest& request);
// The same choice for text already split by ExtractShareAddress.
std::string ExtractionCodeFor(const std::string& givenCode, const PastedAddress& pasted);

}  // namespace kestrane
