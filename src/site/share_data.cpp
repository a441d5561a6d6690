// SPDX-License-Identifier: Apache-2.0
#include "site/share_data.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "site/plain_md5.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kFileListKey = "file_list";
constexpr std::string_view kNestedListKey = "list";
constexpr std::string_view kErrorNumberKey = "errno";
constexpr std::string_view kShareUkKey = "share_uk";
constexpr std::string_view kUkKey = "uk";
constexpr std::string_view kSizeKey = "size";
constexpr std::string_view kMd5Key = "md5";
constexpr std::string_view kIsDirKey = "isdir";

// 2^63 and 2^64 as doubles: exact, unlike INT64_MAX and UINT64_MAX, which
// round up to them and would let an out-of-range double through a <= test.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

const Json* Member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An id or a time: the digits of a JSON number that parsed as a whole
// unsigned one, or of a string of digits. A fraction, an exponent or a sign
// make no id: a double has lost the low digits of an id past 2^53 already.
std::string DigitsText(const Json* value) {
    if (value == nullptr) return {};
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_string() && IsAsciiDigits(value->get_ref<const std::string&>())) return value->get<std::string>();
    return {};
}

std::string StringOf(const Json* value) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

template <typename Int>
std::optional<Int> IntFromDigits(std::string_view s) {
    Int n{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// A whole double (1e3 is how some writers spell 1000) inside [low, high).
bool WholeWithin(double d, double low, double high) { return std::isfinite(d) && d == std::trunc(d) && d >= low && d < high; }

std::optional<std::uint64_t> Unsigned64(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (WholeWithin(d, 0.0, kTwoTo64)) return static_cast<std::uint64_t>(d);
    }
    if (value->is_string()) return IntFromDigits<std::uint64_t>(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::int64_t> Signed64(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        const std::uint64_t n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (WholeWithin(d, -kTwoTo63, kTwoTo63)) return static_cast<std::int64_t>(d);
    }
    if (value->is_string()) return IntFromDigits<std::int64_t>(value->get_ref<const std::string&>());
    return std::nullopt;
}

// isdir comes as 0/1, "0"/"1" or false/true; anything else is no folder.
bool Flag(const Json* value) {
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_unsigned()) return value->get<std::uint64_t>() == 1;
    if (value->is_string()) return value->get_ref<const std::string&>() == "1";
    return false;
}

// A text member of `Owner` and how its key's value is read.
template <typename Owner>
struct TextField {
    std::string_view key;
    std::string Owner::*member;
    std::string (*read)(const Json*);
};

constexpr TextField<ShareEntry> kEntryTextFields[] = {
    {"fs_id", &ShareEntry::fsId, DigitsText},
    {"server_filename", &ShareEntry::name, StringOf},
    {"path", &ShareEntry::path, StringOf},
    {"server_ctime", &ShareEntry::serverCtime, DigitsText},
    {"dlink", &ShareEntry::dlink, StringOf},
};

constexpr TextField<ShareData> kShareTextFields[] = {
    {"shareid", &ShareData::shareId, DigitsText},
    {"bdstoken", &ShareData::bdstoken, StringOf},
    {"title", &ShareData::title, StringOf},
};

struct ShareNumberField {
    std::string_view key;
    std::optional<std::int64_t> ShareData::*member;
};

constexpr ShareNumberField kShareNumberFields[] = {
    {"loginstate", &ShareData::loginState},
    {kErrorNumberKey, &ShareData::errorNumber},
};

ShareEntry ReadEntry(const Json& object) {
    ShareEntry entry;
    for (const auto& field : kEntryTextFields) entry.*field.member = field.read(Member(object, field.key));
    entry.size = Unsigned64(Member(object, kSizeKey));
    entry.md5 = PlainMd5(StringOf(Member(object, kMd5Key)));
    entry.isDir = Flag(Member(object, kIsDirKey));
    return entry;
}

// file_list is a list of entries, or an object holding that list.
const Json* EntryList(const Json& object) {
    const Json* list = Member(object, kFileListKey);
    if (list != nullptr && list->is_object()) list = Member(*list, kNestedListKey);
    return list != nullptr && list->is_array() ? list : nullptr;
}

ShareData ReadShare(const Json& object) {
    ShareData data;
    for (const auto& field : kShareTextFields) data.*field.member = field.read(Member(object, field.key));
    data.uk = DigitsText(Member(object, kShareUkKey));
    if (data.uk.empty()) data.uk = DigitsText(Member(object, kUkKey));
    for (const auto& field : kShareNumberFields) data.*field.member = Signed64(Member(object, field.key));
    if (const Json* list = EntryList(object)) {
        for (const Json& entry : *list) {
            if (entry.is_object()) data.files.push_back(ReadEntry(entry));
        }
    }
    return data;
}

}  // namespace

std::optional<ShareData> ReadShareObject(std::string_view object, std::string_view requiredKey) {
    // The library's own failures (a parse error is a discarded value here,
    // but memory can still run out) stop at this edge as "no data".
    try {
        const Json json = Json::parse(object.begin(), object.end(), nullptr, /*allow_exceptions=*/false);
        if (!json.is_object()) return std::nullopt;
        if (!json.contains(kFileListKey) && !json.contains(kErrorNumberKey)) return std::nullopt;
        if (!requiredKey.empty() && !json.contains(requiredKey)) return std::nullopt;
        return ReadShare(json);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ShareData> ReadLinkListObject(std::string_view object) {
    try {
        const Json json = Json::parse(object.begin(), object.end(), nullptr, /*allow_exceptions=*/false);
        if (!json.is_object()) return std::nullopt;
        ShareData data;
        data.errorNumber = Signed64(Member(json, kErrorNumberKey));
        if (const Json* list = Member(json, kNestedListKey); list != nullptr && list->is_array()) {
            for (const Json& entry : *list) {
                if (entry.is_object()) data.files.push_back(ReadEntry(entry));
            }
        }
        return data;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kestrane
