// SPDX-License-Identifier: Apache-2.0
#include "site/json_object_span.h"

#include <algorithm>
#include <string>

namespace kestrane {

std::optional<std::string_view> MatchJsonObject(std::string_view text, std::size_t open, JsonSpanLimits limits) {
    if (open >= text.size() || text[open] != '{' || limits.maxDepth < 1) return std::nullopt;
    const std::size_t end = open + std::min(limits.maxBytes, text.size() - open);
    // The closers still owed, innermost last: a "]" where a "}" is owed is a
    // broken object, not one to count past. The depth limit bounds its size.
    std::string owed;
    bool inString = false;
    for (std::size_t i = open; i < end; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // whatever it escapes, a quote included, stays inside the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (owed.size() >= static_cast<std::size_t>(limits.maxDepth)) return std::nullopt;
            owed.push_back(c == '{' ? '}' : ']');
            break;
        case '}':
        case ']':
            if (owed.back() != c) return std::nullopt;
            owed.pop_back();
            if (owed.empty()) return text.substr(open, i - open + 1);
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

}  // namespace kestrane
