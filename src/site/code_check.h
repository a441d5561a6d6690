// SPDX-License-Identifier: Apache-2.0
#pragma once

// The site's check of an extraction code: one form POST to the share's
// origin, whose answer carries the key that opens the share's page.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/page_fetch.h"
#include "site/share_location.h"

namespace kestrane {

// The request that checks `code` for `share`, sent as the site's client
// (`userAgent`) from the share's page (`shareAddress`, the Referer).
// `now` goes into the address as milliseconds since the epoch, as the site's
// own page sends it.
PageRequest MakeCodeCheckRequest(const ShareLocation& share, std::string_view code, std::string_view shareAddress,
                                 std::string_view userAgent, std::chrono::system_clock::time_point now);

struct CodeCheckAnswer {
    std::optional<std::int64_t> errorNumber;  // the answer's errno; nothing when the answer is no such object
    // The key for the share's page, sent back as the cookie BDCLND: present
    // with errno 0, and only when every byte of it is one a cookie value may
    // hold unquoted (RFC 6265's cookie-octet), so it cannot add a header.
    std::string randsk;
};

// What the answer `body` says. Never throws.
CodeCheckAnswer ReadCodeCheckAnswer(std::string_view body);

}  // namespace kestrane
