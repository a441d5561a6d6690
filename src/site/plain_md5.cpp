// SPDX-License-Identifier: Apache-2.0
#include "site/plain_md5.h"

#include "text/ascii.h"

namespace kestrane {

namespace {

constexpr std::size_t kMd5Digits = 32;
constexpr std::size_t kMarkedDigit = 9;
constexpr std::size_t kQuarter = 8;

}  // namespace

std::string PlainMd5(std::string_view md5) {
    if (md5.size() != kMd5Digits || IsAsciiHexDigit(md5[kMarkedDigit])) return std::string(md5);
    // The marked digit is written as a letter counted from 'g', so that it
    // cannot be read as hex: the sign that the rest is scrambled too.
    const int marked = static_cast<unsigned char>(md5[kMarkedDigit]) - 'g';
    if (marked < 0 || marked > 15) return std::string(md5);
    int values[kMd5Digits];
    for (std::size_t i = 0; i < kMd5Digits; ++i) {
        values[i] = i == kMarkedDigit ? marked : HexDigitValue(md5[i]);
        if (values[i] < 0) return std::string(md5);
        values[i] ^= static_cast<int>(i % 16);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr std::size_t kQuarterOrder[] = {1, 0, 3, 2};
    std::string plain;
    plain.reserve(kMd5Digits);
    for (const std::size_t quarter : kQuarterOrder) {
        for (std::size_t i = quarter * kQuarter; i < (quarter + 1) * kQuarter; ++i) plain.push_back(kHex[values[i]]);
    }
    return plain;
}

}  // namespace kestrane
