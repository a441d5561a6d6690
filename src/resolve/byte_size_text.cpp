// SPDX-License-Identifier: Apache-2.0
#include "resolve/byte_size_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrane {

namespace {

constexpr std::array<const char*, 6> kUnits = {"B", "KB", "MB", "GB", "TB", "PB"};
constexpr double kUnitStep = 1024;  // one unit in the next smaller one
// The number is shown in four characters; 10000 is the first that needs five.
constexpr int kNumberWidth = 4;
constexpr double kTooWide = 10000;

// How far below a bound a size may fall and still count as reaching it, so
// that a size a hair under 1024 of a unit, after division, takes the next.
constexpr double kBoundTolerance = 1e-7;

}  // namespace

Text FormatGeneral13(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.13g", x);
    std::string s = buf;
    // The C library writes at least two exponent digits; the size text has three.
    constexpr std::size_t kExponentDigits = 3;
    constexpr std::size_t kMarkAndSign = std::string_view("e+").size();
    if (const auto e = s.find('e'); e != std::string::npos && e + kMarkAndSign < s.size()) {
        const std::size_t digitsAt = e + kMarkAndSign;
        std::string digits = s.substr(digitsAt);
        while (digits.size() < kExponentDigits) digits.insert(digits.begin(), '0');
        s = s.substr(0, digitsAt) + digits;
    }
    return Text(s);
}

Text FormatByteSize(double size) {
    if (std::isnan(size)) return Text("?B");
    if (std::isinf(size)) return size > 0 ? Text(">9999PB") : Text::FromUtf8("-∞B");
    std::size_t unit = 0;
    double x = size;
    while (x - kUnitStep >= -kBoundTolerance && unit + 1 < kUnits.size()) {
        x /= kUnitStep;
        ++unit;
    }
    // Past the last unit the four characters could no longer hold the number.
    if (x - kTooWide >= -kBoundTolerance) return Text(">9999PB");
    return FormatGeneral13(x).Left(kNumberWidth) + kUnits[unit];
}

}  // namespace kestrane
