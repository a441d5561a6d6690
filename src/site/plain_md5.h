// SPDX-License-Identifier: Apache-2.0
#pragma once

// The site sometimes gives a file's MD5 obfuscated; this makes it plain.

#include <string>
#include <string_view>

namespace kestrane {

// `md5` made plain. When its 10th character (index 9) is a hex digit, or it
// is not 32 characters long, it is returned as it is. Otherwise: that
// character becomes the hex digit of (its code - 'g'), each of the 32 digits
// is XORed with its index mod 16, and the four 8-digit quarters are put in
// the order 2, 1, 4, 3. An input that still is not 32 hex digits after the
// first step is returned as it is. Lower-case hex out.
std::string PlainMd5(std::string_view md5);

}  // namespace kestrane
