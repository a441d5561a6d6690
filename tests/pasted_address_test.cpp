// SPDX-License-Identifier: Apache-2.0
#include "window/pasted_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

// Addresses as people paste them: the address is taken out of the text
// around it; an extraction code beside it is found so it can be mentioned.
TEST(PastedAddressTest, Table) {
    struct Case {
        std::string text;
        std::string address;
        std::string code;
        std::string problem;
    } cases[] = {
        {"https://pan.example/s/1abc", "https://pan.example/s/1abc", "", ""},
        {"链接: https://pan.example/s/1abc 提取码: abcd", "https://pan.example/s/1abc", "abcd", ""},
        {"链接：https://pan.example/s/1abc，提取码：x1Y2", "https://pan.example/s/1abc", "x1Y2", ""},
        {"<https://pan.example/s/1abc>", "https://pan.example/s/1abc", "", ""},
        {"(see https://pan.example/s/1abc)", "https://pan.example/s/1abc", "", ""},
        {"https://pan.example/wiki/A_(b)", "https://pan.example/wiki/A_(b)", "", ""},
        {"(https://pan.example/wiki/A_(b)).)]}", "https://pan.example/wiki/A_(b)", "", ""},
        {"https://pan.example/{x}}].", "https://pan.example/{x}", "", ""},
        {"go to HTTP://pan.example/s/1abc.", "HTTP://pan.example/s/1abc", "", ""},
        {"\"https://pan.example/s/1?pwd=abcd\" 密码 wxyz", "https://pan.example/s/1?pwd=abcd", "wxyz", ""},
        {"https://pan.example/s/1abc。", "https://pan.example/s/1abc", "", ""},
        {"https://pan.example/s/1abc\t提取码 abcd", "https://pan.example/s/1abc", "abcd", ""},
        {"提取码: abcdef https://pan.example/s/1", "https://pan.example/s/1", "", ""},
        {"pan.example/s/1abc", "", "", "no http or https address in it"},
        {"http:// and nothing", "", "", "no http or https address in it"},
        {"http://127.0.0.1/\x01x", "", "", "holds a control character"},
        {"http://127.0.0.1/s/1\xC2\x85x", "", "", "holds a control character"},  // C1: U+0085
        {"http://127.0.0.1/s/1\xC2\x9B", "", "", "holds a control character"},   // C1: U+009B
        {"http://127.0.0.1/\xFF", "", "", "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        const PastedAddress p = ExtractShareAddress(c.text);
        EXPECT_EQ(p.address, c.address) << c.text;
        EXPECT_EQ(p.extractionCode, c.code) << c.text;
        EXPECT_EQ(p.problem, c.problem) << c.text;
    }
}

// Trimming a run of closing brackets takes time linear in the text: a
// million of them (a few milliseconds; 10.5 s for 160,000 when each trimmed
// bracket counted the text again, so this never ended within ctest's bound).
TEST(PastedAddressTest, ALongRunOfClosingBracketsIsTrimmedInOnePass) {
    const std::string tail = std::string(1'000'000, ')') + std::string(1'000, ']');
    const PastedAddress p = ExtractShareAddress("https://pan.example/s/(1)" + tail);
    EXPECT_EQ(p.address, "https://pan.example/s/(1)");
    EXPECT_EQ(p.problem, "");
}

}  // namespace
}  // namespace kestrane
