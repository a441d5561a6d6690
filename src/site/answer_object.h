// SPDX-License-Identifier: Apache-2.0
#pragma once

// The site's small JSON answers (the code check, the sign, an error's
// words), read the one careful way: bounded, and never throwing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrane {

// The JSON object `body` holds; nothing when it is longer than `maxBytes`,
// is no JSON object, or is more than nlohmann can take.
std::optional<nlohmann::json> ReadAnswerObject(std::string_view body, std::size_t maxBytes);

// An errno or error code as the site writes it: a JSON integer that fits 64
// bits, or a string of one ("-6"); nothing for anything else.
std::optional<std::int64_t> WholeNumberOf(const nlohmann::json& value);

}  // namespace kestrane
