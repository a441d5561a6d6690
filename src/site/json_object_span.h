// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a JSON object written inside other text ends, found by its braces.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrane {

struct JsonSpanLimits {
    std::size_t maxBytes;  // the object's length, braces included
    int maxDepth;          // nesting of objects and arrays, the outer object being 1
};

// The object that opens with the "{" at `text[open]`: from that brace to the
// one that closes it. Braces and brackets inside JSON strings (with their
// backslash escapes) do not count. Nothing when `text[open]` is no "{", when
// the object does not close within `limits.maxBytes`, nests deeper than
// `limits.maxDepth`, or closes a bracket it did not open. Reads at most
// `limits.maxBytes` bytes.
std::optional<std::string_view> MatchJsonObject(std::string_view text, std::size_t open, JsonSpanLimits limits);

}  // namespace kestrane
