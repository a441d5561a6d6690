// SPDX-License-Identifier: Apache-2.0
#include "resolve/link_stage.h"

#include "pattern/byte_pattern.h"

namespace kestrane {

Text FindDirectLink(const Text& page) {
    static const BytePattern pattern(kDlinkPattern);
    Text address;
    pattern.ForEachMatch(page.View(), [&](const PatternMatch& m) { address = Text(m.Group(0)); });
    // Group 0 holds the whole assignment: start 11 and length Length-14 drop the 10 bytes of
    // ";;_dlink=\"" and the 4 of "\";if". For ";;_dlink=\"ab\";if", 16 bytes, this gives Mid(11,
    // 2), "ab".
    return address.Mid(11, address.Length() - 14);
}

}  // namespace kestrane
