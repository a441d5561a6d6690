// SPDX-License-Identifier: Apache-2.0
#pragma once

// How INI-style text reads: the one reading that the cookie store's loads and
// the profile file's key writes share, so that a key is written where it will
// be read back. A line is trimmed of spaces (0x20 and the ideographic space
// A1 A1; a tab is no space); a trimmed line that begins with "[" names a
// section, the line without its first and last byte, whatever they are; any
// other line with a "=" is a key, its name everything before the first "="
// and its value everything after it, neither trimmed again. Names are taken
// byte for byte: "[ h ]" is the section " h ", and "a = 1" the key "a "
// with the value " 1". There are no comment lines.

#include <string_view>
#include <vector>

#include "text/text.h"

namespace kestrane {

enum class IniLineKind {
    kBlank,    // nothing but spaces
    kSection,  // "[name]"
    kKey,      // "name=value"
    kOther,    // anything else, passed over
};

struct IniLine {
    IniLineKind kind = IniLineKind::kBlank;
    Text name;   // the section's name, or the key's
    Text value;  // the key's value
};

// How `line` (without its line end) reads.
IniLine ReadIniLine(const Text& line);

// One line of a file as it is stored, for a writer that keeps every byte.
struct IniFileLine {
    std::string_view text;  // without its line end
    std::string_view end;   // "\r\n" or "\n"; "\r" or "" for a last line without a LF
};

// The lines of a file's bytes: a line ends at a LF, a CR right before the LF
// (or before the end of the bytes, in a last line without a LF) belongs to
// the line's end, and the last line needs no LF. None for no bytes. The views
// point into `bytes`.
std::vector<IniFileLine> SplitIniFile(std::string_view bytes);

// How a line of a file reads: a NUL or 0x1A byte ends the text that is read.
IniLine ReadIniFileLine(std::string_view text);

// True when the lines "[section]" and "key=value", written into a file, read
// back as this very section, key and value. False too for a section holding
// "]", which other INI readers take for the end of the name.
bool IniKeyReadsBack(const Text& section, const Text& key, const Text& value);

}  // namespace kestrane
