// SPDX-License-Identifier: Apache-2.0
#pragma once

// Byte classes, letter case and trims that know ASCII only. Unlike <cctype>
// they never consult the locale (which could make a GBK or UTF-8 byte a
// "letter"), and they take `char` as it comes, signed or not: a byte above
// 0x7F belongs to no class here and is never changed.

#include <string>
#include <string_view>

namespace kestrane {

// '0' to '9'.
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// 'A' to 'Z'.
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// 'a' to 'z'.
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

// A letter of either case.
constexpr bool IsAsciiAlpha(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

// A letter or a digit.
constexpr bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }

// The value of hexadecimal digit `c` (either letter case), or -1.
constexpr int HexDigitValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '0' to '9', 'a' to 'f', 'A' to 'F'.
constexpr bool IsAsciiHexDigit(char c) { return HexDigitValue(c) >= 0; }

// True when `s` is one or more '0' to '9' and nothing else.
constexpr bool IsAsciiDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!IsAsciiDigit(c)) return false;
    }
    return true;
}

// Space or tab: the blanks inside a line.
constexpr bool IsAsciiBlank(char c) { return c == ' ' || c == '\t'; }

// Space, tab, LF, vertical tab, form feed or CR.
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A control byte: below 0x20 (tab, CR and LF included) or DEL.
constexpr bool IsAsciiControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

// A byte that prints as itself: space to '~'.
constexpr bool IsAsciiPrint(char c) { return c >= ' ' && c <= '~'; }

// `c` with A-Z turned to a-z; every other byte as it is.
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }

// `c` with a-z turned to A-Z; every other byte as it is.
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

// `s` with A-Z turned to a-z.
inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

// `s` with a-z turned to A-Z.
inline std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

// True when `a` and `b` are the same bytes, ASCII letter case aside.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// True when `s` begins with `prefix`, letter case aside.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

// True when `s` holds a carriage return or a line feed.
inline bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// True when `s` holds a CR, an LF or a NUL: bytes that would end or split a
// protocol line if they reached one.
inline bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// True when `s` holds a control byte (IsAsciiControl).
constexpr bool HasControlByte(std::string_view s) {
    for (const char c : s) {
        if (IsAsciiControl(c)) return true;
    }
    return false;
}

// The trims return a view into `s`, which must outlive it; an `s` made only
// of the class trims to an empty view.

// `s` without the blanks (IsAsciiBlank) at its start.
constexpr std::string_view TrimLeadingAsciiBlanks(std::string_view s) {
    while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
    return s;
}

// `s` without the blanks (IsAsciiBlank) at either end.
constexpr std::string_view TrimAsciiBlanks(std::string_view s) {
    s = TrimLeadingAsciiBlanks(s);
    while (!s.empty() && IsAsciiBlank(s.back())) s.remove_suffix(1);
    return s;
}

// `s` without the white space (IsAsciiSpace) at either end.
constexpr std::string_view TrimAsciiSpace(std::string_view s) {
    while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace kestrane
