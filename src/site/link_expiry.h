// SPDX-License-Identifier: Apache-2.0
#pragma once

// When a direct link stops working, as the link itself says in its
// "expires=" query: a span from now ("8h", "30m", "3600s", "1d", bare
// seconds below a billion) or a Unix time.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

// The time `link` expires, read at `now`; nothing when it says none or
// nothing that can be read.
std::optional<std::chrono::system_clock::time_point> LinkExpiry(std::string_view link,
                                                                std::chrono::system_clock::time_point now);

// `time` as ISO 8601 in UTC to the second: "2026-12-13T12:00:00Z".
std::string Iso8601Utc(std::chrono::system_clock::time_point time);

}  // namespace kestrane
