// SPDX-License-Identifier: Apache-2.0
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace kestrane {
namespace {

// The C library's classes in the "C" locale, which a program is in until it
// asks for another, are the oracle: every one of the 256 bytes must agree,
// and none above 0x7F belongs to a class, whether char is signed or not.
TEST(AsciiTest, ClassesAgreeWithTheCLocaleOnEveryByte) {
    // The <cctype> functions serve as the oracle only in the "C" locale. If something had switched
    // LC_CTYPE, the test stops here instead of comparing against other classes.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    struct Class {
        const char* name;
        // ours takes a char, which is negative for bytes from 0x80 where char is signed. oracle
        // takes an int in 0..255, the range the <cctype> functions accept.
        bool (*ours)(char);
        int (*oracle)(int);
    } classes[] = {
        {"digit", IsAsciiDigit, [](int b) { return std::isdigit(b); }},
        {"xdigit", IsAsciiHexDigit, [](int b) { return std::isxdigit(b); }},
        {"upper", IsAsciiUpper, [](int b) { return std::isupper(b); }},
        {"lower", IsAsciiLower, [](int b) { return std::islower(b); }},
        {"alpha", IsAsciiAlpha, [](int b) { return std::isalpha(b); }},
        {"alnum", IsAsciiAlnum, [](int b) { return std::isalnum(b); }},
        {"blank", IsAsciiBlank, [](int b) { return std::isblank(b); }},
        {"space", IsAsciiSpace, [](int b) { return std::isspace(b); }},
        {"cntrl", IsAsciiControl, [](int b) { return std::iscntrl(b); }},
        {"print", IsAsciiPrint, [](int b) { return std::isprint(b); }},
    };
    for (int b = 0; b < 256; ++b) {
        // Casting b to char gives the very byte the Ascii functions must handle. For example, 0xD6
        // becomes -42 where char is signed and stays 214 where it is not, and both must give the
        // same answers.
        const char c = static_cast<char>(b);
        for (const Class& k : classes) EXPECT_EQ(k.ours(c), k.oracle(b) != 0) << k.name << " of byte " << b;
        // For bytes from 0x80 up, ascii is -1 and the case mappings must return the char
        // unchanged. Only ASCII bytes are passed to tolower and toupper.
        const int ascii = b < 0x80 ? b : -1;
        EXPECT_EQ(AsciiLower(c), ascii < 0 ? c : static_cast<char>(std::tolower(ascii))) << b;
        EXPECT_EQ(AsciiUpper(c), ascii < 0 ? c : static_cast<char>(std::toupper(ascii))) << b;
        // The expected digit value comes from strtol in base 16 on the one-byte string, so 'f' and
        // 'F' give 15. A byte that is no hex digit expects -1.
        const int value = std::isxdigit(b) ? static_cast<int>(std::strtol(std::string(1, c).c_str(), nullptr, 16)) : -1;
        EXPECT_EQ(HexDigitValue(c), value) << b;
    }
}

TEST(AsciiTest, TextsChangeAndCompareOnlyAsciiLetters) {
    // Only the ASCII letters change case. The high bytes pass through untouched, even \xC4 and
    // \xE4, which are letters in Latin-1.
    EXPECT_EQ(AsciiLower(std::string_view("MiXed-1\xD6\xD0\xC4")), "mixed-1\xD6\xD0\xC4");
    EXPECT_EQ(AsciiUpper(std::string_view("MiXed-1\xD6\xD0\xE4")), "MIXED-1\xD6\xD0\xE4");
    struct Case {
        std::string_view a, b;
        bool equal, startsWith;  // EqualIgnoringAsciiCase(a, b), StartsWithIgnoringAsciiCase(a, b)
    } cases[] = {
        {"Content-Type", "content-TYPE", true, true},
        {"HTTPS://x", "https://", false, true},
        {"http", "https://", false, false},
        {"\xC4", "\xE4", false, false},  // Latin-1 Ä and ä: no ASCII letters
        {"", "", true, true},
        {"a", "", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
        EXPECT_EQ(StartsWithIgnoringAsciiCase(c.a, c.b), c.startsWith) << c.a << " | " << c.b;
    }
}

// TrimAsciiBlanks and TrimLeadingAsciiBlanks take only space and tab, so CR, LF and VT stay.
// TrimAsciiSpace also takes CR, LF, VT and FF, but no byte above 0x7F.
TEST(AsciiTest, TrimsTakeOnlyTheirClassFromTheEnds) {
    struct Case {
        std::string_view (*trim)(std::string_view);
        std::string_view in, want;
    } cases[] = {
        {TrimAsciiBlanks, " \t a b \t ", "a b"},
        {TrimAsciiBlanks, "\r\na\n", "\r\na\n"},  // line breaks are no blanks
        {TrimAsciiBlanks, " \t ", ""},
        {TrimAsciiBlanks, "", ""},
        {TrimLeadingAsciiBlanks, " \ta \t", "a \t"},
        {TrimLeadingAsciiBlanks, "\va", "\va"},
        {TrimAsciiSpace, " \t\r\n\v\fa b\f\v\n\r\t ", "a b"},
        {TrimAsciiSpace, "\n", ""},
        {TrimAsciiSpace, "\xA1\xA1x\xA1\xA1", "\xA1\xA1x\xA1\xA1"},  // GBK's ideographic space is not ASCII
        {TrimAsciiSpace, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // nor UTF-8's no-break space
    };
    for (const Case& c : cases) EXPECT_EQ(c.trim(c.in), c.want) << '"' << c.in << '"';
}

// A control byte here is any ASCII control, including tab, DEL and NUL. A line break is only CR or
// LF, and the third check adds NUL to those two.
TEST(AsciiTest, ControlBytesAndLineBreaksAreFoundAnywhere) {
    struct Case {
        std::string_view s;
        bool control, lineBreak, lineBreakOrNul;
    } cases[] = {
        {"plain text", false, false, false},
        {"tab\there", true, false, false},
        {"del\x7F", true, false, false},
        {std::string_view("nul\0", 4), true, false, true},
        {"cr\r", true, true, true},
        {"lf\n", true, true, true},
        {"\x80\x9F\xFF\xD6\xD0", false, false, false},  // high bytes, C1 included, are not ASCII controls
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasControlByte(c.s), c.control) << c.s;
        EXPECT_EQ(HasLineBreak(c.s), c.lineBreak) << c.s;
        EXPECT_EQ(HasLineBreakOrNul(c.s), c.lineBreakOrNul) << c.s;
    }
}

}  // namespace
}  // namespace kestrane
