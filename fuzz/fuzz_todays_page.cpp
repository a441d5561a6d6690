// SPDX-License-Identifier: Apache-2.0
// Today's page reader on arbitrary page bytes: the data object, the signs,
// the title; and the plain MD5 of the first 32 bytes. Checks what the
// contracts promise of the results, not only that nothing crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "site/page_signs.h"
#include "site/plain_md5.h"
#include "site/todays_page.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace {

bool Digits(std::string_view s) {
    for (const char c : s) {
        if (!kestrane::IsAsciiDigit(c)) return false;
    }
    return true;
}

std::size_t Characters(std::string_view utf8) {
    std::size_t n = 0;
    bool valid = true;
    for (std::size_t i = 0; i < utf8.size(); ++n) kestrane::NextUtf8(utf8, i, valid);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrane;
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    if (const auto share = ReadShareData(page)) {
        if (!Digits(share->shareId) || !Digits(share->uk)) __builtin_trap();
        for (const ShareEntry& entry : share->files) {
            if (!Digits(entry.fsId) || !Digits(entry.serverCtime)) __builtin_trap();
            // JSON text that parsed is UTF-8, and so is every string taken from it.
            if (!IsValidUtf8(entry.name) || !IsValidUtf8(entry.path)) __builtin_trap();
        }
    }
    (void)FindPageSign(page);
    const std::string title = PageTitle(page);
    if (!IsValidUtf8(title) || Characters(title) > kMaxTitleCharacters) __builtin_trap();

    const std::string_view md5 = page.substr(0, 32);
    const std::string plain = PlainMd5(md5);
    if (plain != md5) {
        if (plain.size() != 32) __builtin_trap();
        for (const char c : plain) {
            if (!IsAsciiDigit(c) && !(c >= 'a' && c <= 'f')) __builtin_trap();
        }
    }
    return 0;
}
