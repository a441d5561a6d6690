// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a search of a byte pattern finds, whichever matcher ran it.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrane {

// One match: group 0 is the whole match; a group that took no part is empty.
struct PatternMatch {
    std::vector<std::string_view> groups;
    std::size_t begin = 0;  // 0-based offset of the match in the subject
    std::string_view Group(std::size_t n) const { return n < groups.size() ? groups[n] : std::string_view(); }
};

}  // namespace kestrane
