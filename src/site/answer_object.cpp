// SPDX-License-Identifier: Apache-2.0
#include "site/answer_object.h"

#include <charconv>
#include <limits>
#include <string>

namespace kestrane {

std::optional<nlohmann::json> ReadAnswerObject(std::string_view body, std::size_t maxBytes) {
    // The size is checked first, so an oversized body is never handed to the parser.
    if (body.size() > maxBytes) return std::nullopt;
    try {
        // With exceptions off, a parse error gives a discarded value, which is_object rejects, so
        // bad JSON, arrays and bare values all end in nullopt.
        nlohmann::json object = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
        if (object.is_object()) return object;
    } catch (const std::exception&) {
        // A deep or huge answer that nlohmann gives up on is no answer.
    }
    return std::nullopt;
}

std::optional<std::int64_t> WholeNumberOf(const nlohmann::json& value) {
    // Unsigned is tested first: nlohmann holds a value above the int64 maximum as unsigned, and
    // such a value gives nothing instead of wrapping.
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        std::int64_t n = 0;
        // from_chars takes no leading "+" or blank. The end check rejects trailing bytes ("6x"),
        // and an out-of-range number reports an error.
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (!s.empty() && error == std::errc() && end == s.data() + s.size()) return n;
    }
    return std::nullopt;
}

}  // namespace kestrane
