// SPDX-License-Identifier: Apache-2.0
#include "resolve/size_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/code_page.h"

namespace kestrane {
namespace {

// Leading ASCII and full-width spaces are skipped, then one sign is taken, and parsing stops where
// a decimal number cannot continue, so "1.5e3x" gives 1500. Hex and inf give 0. The float result
// rounds 123456789 to 123456792, and 1e39 overflows to infinity.
TEST(ParseSingleNumberTest, Table) {
    struct Case {
        std::string in;
        float want;
    } cases[] = {
        {"1048576", 1048576.0f},
        {"123456789", 123456792.0f},
        {"  12", 12.0f},
        {"\t\n12", 12.0f},
        {"+5", 5.0f},
        {"-5", -5.0f},
        {"1.5e3x", 1500.0f},
        {"1e", 1.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {".", 0.0f},
        {"", 0.0f},
        {"abc", 0.0f},
        {"inf", 0.0f},
        {"0x10", 0.0f},
        {Utf8ToAnsi("１２３").Str(), 123.0f},
        {Utf8ToAnsi("－１．５").Str(), -1.5f},
        {Utf8ToAnsi("\u3000＋７").Str(), 7.0f},
        {"1e39", std::numeric_limits<float>::infinity()},
    };
    // Comparison is exact, so each want is the float the parse must produce.
    for (const Case& c : cases) EXPECT_EQ(ParseSingleNumber(Text(c.in)), c.want) << c.in;
}

}  // namespace
}  // namespace kestrane
