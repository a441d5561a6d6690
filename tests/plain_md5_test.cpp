// SPDX-License-Identifier: Apache-2.0
#include "site/plain_md5.h"

#include <gtest/gtest.h>

#include <string>

#include "text/ascii.h"

namespace kestrane {
namespace {

// The site's scrambling, written from its description in the header and
// undone step by step: quarters swapped back (the order 2, 1, 4, 3 is its
// own inverse), each digit XORed with its index mod 16 again, and the 10th
// digit spelled as a letter counted from 'g'.
std::string Scrambled(std::string_view plain) {
    const std::string swapped = std::string(plain.substr(8, 8)) + std::string(plain.substr(0, 8)) +
                                std::string(plain.substr(24, 8)) + std::string(plain.substr(16, 8));
    std::string out;
    for (std::size_t i = 0; i < swapped.size(); ++i) out.push_back("0123456789abcdef"[HexDigitValue(swapped[i]) ^ (i % 16)]);
    out[9] = static_cast<char>('g' + HexDigitValue(out[9]));
    return out;
}

// Worked by hand: the 't' at index 9 is 13 ('t' - 'g'), so the digits read
// 8e23f763 5db64136 eddb0719 602bc477; XORed with 0..f they give 8f00b204
// d41d8cd9 ..., and the quarters swapped give the MD5 of no bytes.
TEST(PlainMd5Test, FixedVectors) {
    EXPECT_EQ(PlainMd5("8e23f7635tb64136eddb0719602bc477"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(PlainMd5("888888888o8888888888888888888888"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(PlainMd5("8E23F7635tB64136EDDB0719602BC477"), "d41d8cd98f00b204e9800998ecf8427e") << "upper case in, lower out";
}

TEST(PlainMd5Test, UndoesTheScrambling) {
    const char* plains[] = {
        "d41d8cd98f00b204e9800998ecf8427e", "00000000000000000000000000000000", "ffffffffffffffffffffffffffffffff",
        "9e107d9d372bb6826bd81d3542a419d6", "e4d909c290d0fb1ca068ffaddf22cbd0", "0123456789abcdeffedcba9876543210",
    };
    for (const char* plain : plains) {
        const std::string scrambled = Scrambled(plain);
        ASSERT_FALSE(IsAsciiHexDigit(scrambled[9])) << scrambled;
        EXPECT_EQ(PlainMd5(scrambled), plain) << scrambled;
    }
    // Every letter the 10th digit can be spelled with, 'g' to 'v'.
    for (int v = 0; v < 16; ++v) {
        std::string plain = "d41d8cd98f00b204e9800998ecf8427e";
        plain[1] = "0123456789abcdef"[v];  // lands at index 9 once the quarters swap
        EXPECT_EQ(PlainMd5(Scrambled(plain)), plain) << v;
    }
}

TEST(PlainMd5Test, LeavesOtherTextAsItIs) {
    const char* kept[] = {
        "d41d8cd98f00b204e9800998ecf8427e",   // plain already
        "D41D8CD98F00B204E9800998ECF8427E",   // plain, upper case: kept so
        "",                                   // none given
        "8e23f7635tb64136eddb0719602bc47",    // 31 characters
        "8e23f7635tb64136eddb0719602bc4777",  // 33
        "8e23f7635Gb64136eddb0719602bc477",   // below 'g'
        "8e23f7635!b64136eddb0719602bc477",
        "8e23f7635wb64136eddb0719602bc477",   // 'w' would be 16: no digit
        "8e23f7635\xff" "b64136eddb0719602bc477",
        "8e23f7635tb64136eddb0719602bc47z",   // not hex elsewhere
    };
    for (const char* md5 : kept) EXPECT_EQ(PlainMd5(md5), md5) << md5;
    const std::string withNul("8e23f7635tb64136eddb0719602bc47\0", 32);
    EXPECT_EQ(PlainMd5(withNul), withNul);
}

}  // namespace
}  // namespace kestrane
