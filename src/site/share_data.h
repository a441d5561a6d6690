// SPDX-License-Identifier: Apache-2.0
#pragma once

// What today's share page says about its share, read from the JSON object the
// page carries: the share's ids and its top-level entries. Every value is
// kept as the page gave it, but checked: ids are digits kept as text (they
// go past 2^53), sizes are whole numbers that fit 64 bits, MD5s are plain.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

struct ShareEntry {
    std::string fsId;                  // digits, as text; empty when the entry has none
    std::string name;                  // server_filename, UTF-8 as given (any bytes JSON allows)
    std::optional<std::uint64_t> size; // nothing when absent, negative, fractional or too large
    std::string md5;                   // made plain (see PlainMd5); empty when absent
    std::string path;
    bool isDir = false;
    std::string serverCtime;           // digits, as text
    std::string dlink;                 // the direct link, in the answer of the link request; else empty
};

struct ShareData {
    std::string shareId;  // shareid, digits as text
    std::string uk;       // share_uk, else uk, digits as text
    std::string bdstoken;
    std::optional<std::int64_t> loginState;
    std::optional<std::int64_t> errorNumber;  // the object's errno (117: the share has expired)
    std::string title;
    std::vector<ShareEntry> files;  // file_list, as a list or as {"list":[…]}, in the page's order
};

// The data of `object`, the text of one JSON object (UTF-8, nothing around
// it). Nothing when it does not parse as a JSON object, holds neither
// file_list nor errno, or lacks the top-level key `requiredKey` when one is
// given. A value of the wrong type is left absent; an entry that is no
// object is passed over. Never throws.
std::optional<ShareData> ReadShareObject(std::string_view object, std::string_view requiredKey = {});

// The answer of the site's link request, read the same way: its errno and
// the entries of its top-level "list", each with its dlink. Nothing when it
// is no JSON object. Never throws.
std::optional<ShareData> ReadLinkListObject(std::string_view object);

}  // namespace kestrane
