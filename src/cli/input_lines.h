// SPDX-License-Identifier: Apache-2.0
#pragma once

// The lines of a stream (kestrane-cli's standard input), read as they come.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// Longest line taken as an address; a longer one is no address anyone pasted.
inline constexpr std::size_t kMaxInputLineBytes = 64u << 10;

struct InputLine {
    std::string text;      // without its "\n"; only the first kMaxInputLineBytes of a longer line
    bool tooLong = false;  // the line passed kMaxInputLineBytes; the rest was read and dropped
};

// Reads the next line of `in`, blocking until it is complete or the input
// ends; a last line without "\n" counts. False at the end of input. Holds at
// most kMaxInputLineBytes of a line, however long it is.
bool ReadInputLine(std::FILE* in, InputLine& line);

enum class StandardInput { kLeftAlone, kRead };

// The addresses of a batch, one at a time: those on the command line, then,
// with StandardInput::kRead, the lines of `in` as they come, without the
// white space around them; blank lines are passed over.
class AddressSource {
public:
    AddressSource(std::vector<std::string> given, StandardInput input, std::FILE* in = stdin);
    // The next address, or nothing once all are taken.
    std::optional<InputLine> Next();

private:
    std::vector<std::string> m_given;
    std::size_t m_nextGiven = 0;
    StandardInput m_input;
    std::FILE* m_in;
};

}  // namespace kestrane
