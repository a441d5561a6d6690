// SPDX-License-Identifier: Apache-2.0
#pragma once

// What one parse shows, in UTF-8, as the command-line front end prints it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/network_policy.h"
#include "net/request_pace.h"
#include "resolve/http_address.h"
#include "window/memory_window.h"
#include "window/share_parse.h"

namespace kestrane {

struct ParseResult {
    std::string share;
    std::string address1, address2, address3;
    std::string name, kind, size, md5;
    // Why the parse gave no link, in words for a person; empty when it gave one.
    std::string failure;
    // The same as a stable code ("no-link", "login-required", …), and the
    // title of a page of no known kind; empty when there is a link.
    std::string reasonCode;
    std::string pageTitle;
    // Every top-level entry of a share of a folder or several files.
    std::vector<ShareEntrySummary> files;
    // Address 1 is a signed-in user's link: it needs the user's cookies and
    // goes to no downloader; addresses 2 and 3 go with `downloadAgent`.
    bool signedIn = false;
    std::string downloadAgent;
    std::string expires;  // the link's expiry, ISO 8601 UTC; empty when it says none
    // The site's errno or a file server's error_code behind a failure, when one came.
    std::optional<std::int64_t> errorNumber;
    // Of a signed-in parse of several files: the second file on, each a
    // result of its own (share, class and refusals as this one's).
    std::vector<ParseResult> moreFiles;
    // The share's top-level folders, which a signed-in parse passes over.
    std::vector<std::string> skippedFolders;
    // Its files past the most a parse asks links for.
    std::size_t filesNotAskedFor = 0;
    // The download aria2 took on for it, when it was handed to aria2 over RPC.
    std::optional<std::string> gid;
    // The class of the address the share page's first connection went to;
    // nothing when none was made.
    std::optional<AddressClass> shareClass;
    // The requests of the parse that the private-network rule refused, each
    // in words for a person.
    std::vector<std::string> refusals;

    bool HasLink() const { return failure.empty(); }
};

// The bytes `r`'s strings hold (their lengths, not what malloc rounds them
// to): what a result waiting to be printed weighs.
std::size_t StringBytes(const ParseResult& r);

// What kestrane-cli asks of one parse.
struct ShareInput {
    std::string address{};  // the share address (UTF-8), as found in what was given
    std::string code{};     // an extraction code given with it, or empty
    std::string clientAgent = kSiteClientAgent;
    const CookieJar* cookies = nullptr;  // the user's sign-in, or none
    std::string downloadAgent = kDownloadAgent;
    // The run's pace, and whether this share's site is paced (a public
    // share, or --rate given); none: no pace.
    RequestPace* pace = nullptr;
    bool paced = false;
};

// Parses `input` as the window does, on `window`, under a NetworkPolicy of
// its own, and collects the seven outputs, the reason when there is no link,
// the share's class and the refused requests.
ParseResult ParseShare(MemoryWindow& window, const ShareInput& input);

}  // namespace kestrane
