// SPDX-License-Identifier: Apache-2.0
#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrane {
namespace {

TEST(TerminalSafeTest, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain 中文 text", "plain 中文 text"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b]0;t\x07", "\\x1b]0;t\\x07"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7f", "del\\x7f"},
        {"csi\xC2\x9B" "2J", "csi\\u009b2J"},
        {"nel\xC2\x85", "nel\\u0085"},
        // C1 runs from U+0080 to U+009F; U+00A0 is the first that passes.
        {"c1\xC2\x80", "c1\\u0080"},
        {"apc\xC2\x9F", "apc\\u009f"},
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
        {"lone\x9B", "lone\\x9b"},
        {"cut\xE4\xB8", "cut\\xe4\\xb8"},
        {"evil\xE2\x80\xAEtxt.exe", "evil\\u202etxt.exe"},  // right-to-left override
        {"iso\xE2\x81\xA6x\xE2\x81\xA9", "iso\\u2066x\\u2069"},
        {"zwj\xE2\x80\x8D", "zwj\xE2\x80\x8D"},  // joiners stay: emoji and scripts need them
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(TerminalSafe(in), want) << want;
}

}  // namespace
}  // namespace kestrane
