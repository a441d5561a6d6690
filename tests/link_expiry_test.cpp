// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>

#include "site/link_expiry.h"

namespace kestrane {
namespace {

TEST(LinkExpiryTest, ReadsSpansAndTimes) {
    // All relative spans are counted from this fixed instant.
    const auto now = std::chrono::system_clock::from_time_t(1765627200);  // 2025-12-13T12:00:00Z
    // A suffix h, m or d scales the number. A bare 3600 is read as seconds from now, while
    // 1765630800 is read as an absolute time, which is now plus 3600. No expiry comes from a wrong
    // parameter name, a y unit, a sign, an empty value, one outside the query, or a number too
    // large to fit.
    const struct {
        std::string link;
        std::string expires;  // empty: none
    } cases[] = {
        {"https://d.example/file/1?fid=1&expires=8h&sign=x", "2025-12-13T20:00:00Z"},
        {"https://d.example/file/1?expires=30m", "2025-12-13T12:30:00Z"},
        {"https://d.example/file/1?expires=3600", "2025-12-13T13:00:00Z"},
        {"https://d.example/file/1?expires=1d#frag", "2025-12-14T12:00:00Z"},
        {"https://d.example/file/1?expires=1765630800", "2025-12-13T13:00:00Z"},
        {"https://d.example/file/1?noexpires=8h", ""},
        {"https://d.example/file/1?expires=8y", ""},
        {"https://d.example/file/1?expires=-8h", ""},
        {"https://d.example/file/1?expires=99999999999999999999h", ""},
        {"https://d.example/file/1?expires=999999999999h", ""},
        {"https://d.example/file/1?expires=", ""},
        {"https://d.example/file/expires=8h", ""},
    };
    for (const auto& c : cases) {
        const auto expiry = LinkExpiry(c.link, now);
        // An empty string stands for no expiry, so it compares directly with the cases' text.
        EXPECT_EQ(expiry ? Iso8601Utc(*expiry) : std::string(), c.expires) << c.link;
    }
}

}  // namespace
}  // namespace kestrane
