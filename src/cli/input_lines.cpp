// SPDX-License-Identifier: Apache-2.0
#include "cli/input_lines.h"

namespace kestrane {

bool ReadInputLine(std::FILE* in, InputLine& line) {
    line.text.clear();
    line.tooLong = false;
    bool any = false;
    // One reader at a time (the batch asks its source in turn), so the
    // unlocked calls are safe, and they keep a byte at a time cheap.
    for (int c; (c = getc_unlocked(in)) != EOF;) {
        any = true;
        if (c == '\n') return true;
        if (line.text.size() < kMaxInputLineBytes) {
            line.text.push_back(static_cast<char>(c));
        } else {
            line.tooLong = true;
        }
    }
    return any;
}

}  // namespace kestrane
