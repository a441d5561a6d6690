// SPDX-License-Identifier: Apache-2.0
#include "site/link_expiry.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace kestrane {

namespace {

// Unix times from here on are read as times, smaller numbers as spans.
constexpr long long kFirstUnixTime = 1000000000;
// Ten years: a span or time past it is no expiry anyone set.
constexpr long long kMaxSpanSeconds = 10LL * 366 * 24 * 3600;

// Takes the whole link and ends the query at '#'. An absent key and "expires=" with no value both
// give an empty view. The first pair that matches wins.
std::string_view QueryValue(std::string_view link, std::string_view key) {
    const std::size_t query = link.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = link.substr(query + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        // Capping npos at the size lets the last pair run to the end. Removing end + 1, capped the
        // same way, empties rest after it and ends the loop.
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') return pair.substr(key.size() + 1);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return {};
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> LinkExpiry(std::string_view link,
                                                                std::chrono::system_clock::time_point now) {
    const std::string_view value = QueryValue(link, "expires");
    long long n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // A leading '-' parses but is refused by n < 0. Checking end against the start refuses a value
    // with no leading digits, such as "h".
    if (value.empty() || error != std::errc() || end == value.data() || n < 0) return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(value.data() + value.size() - end));
    long long seconds = 0;
    // A bare number of a billion or more is an instant, and a past one is returned as it is. One
    // more than ten years past now gives nothing.
    if (unit.empty() && n >= kFirstUnixTime) {
        if (n > std::chrono::system_clock::to_time_t(now) + kMaxSpanSeconds) return std::nullopt;
        return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(n));
    }
    long long scale = 0;
    // A bare number under a billion counts as seconds. Any other suffix, such as "H" or "hr",
    // leaves scale at 0 and is refused.
    if (unit.empty() || unit == "s") scale = 1;
    else if (unit == "m") scale = 60;
    else if (unit == "h") scale = 3600;
    else if (unit == "d") scale = 86400;
    // Dividing the cap by the scale refuses an overflow before the multiplication. The cap is
    // 316,224,000 s, so "3660d" passes (3660 is not over 316,224,000 / 86400 = 3660) and "3661d"
    // is refused.
    if (scale == 0 || n > kMaxSpanSeconds / scale) return std::nullopt;
    seconds = n * scale;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(now + std::chrono::seconds(seconds));
}

std::string Iso8601Utc(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    // gmtime_r gives UTC whatever the local zone. Thirty-two bytes hold the 20 characters of a
    // four-digit year's stamp and the terminator.
    gmtime_r(&t, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace kestrane
