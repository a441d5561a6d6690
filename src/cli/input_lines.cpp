// SPDX-License-Identifier: Apache-2.0
#include "cli/input_lines.h"

#include <utility>

#include "text/ascii.h"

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

AddressSource::AddressSource(std::vector<std::string> given, StandardInput input, std::FILE* in)
    : m_given(std::move(given)), m_input(input), m_in(in) {}

std::optional<InputLine> AddressSource::Next() {
    if (m_nextGiven < m_given.size()) return InputLine{std::move(m_given[m_nextGiven++]), false};
    InputLine line;
    while (m_input == StandardInput::kRead && ReadInputLine(m_in, line)) {
        if (!line.tooLong) line.text = std::string(TrimAsciiSpace(line.text));
        if (!line.text.empty() || line.tooLong) return line;
    }
    return std::nullopt;
}

}  // namespace kestrane
