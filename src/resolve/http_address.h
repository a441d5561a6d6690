// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the programs take for a download address.

#include <string_view>

namespace kestrane {

// True when `address` is "http://" or "https://" (the scheme in any letter
// case) with at least one byte after it: the programs' own test of an address
// they show as a link, print, or hand to aria2. The scheme alone is no
// address: the mirror stage writes a bare "http://" where it found no link.
// Stricter on purpose than HttpRequest's BeginsWithHttpLetters, which must
// take any text that starts with the four letters as already having a scheme.
bool IsCompleteHttpAddress(std::string_view address);

}  // namespace kestrane
