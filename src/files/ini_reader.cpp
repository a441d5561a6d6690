// SPDX-License-Identifier: Apache-2.0
#include "files/ini_reader.h"

#include "text/ascii.h"

namespace kestrane {

IniLine ReadIniLine(const Text& line) {
    const Text trimmed = line.Trimmed();
    if (trimmed.IsEmpty()) return {};
    if (trimmed.At(1) == '[') return {IniLineKind::kSection, trimmed.Mid(2, trimmed.Length() - 2), Text()};
    const int eq = trimmed.Find("=");
    if (eq == -1) return {IniLineKind::kOther, Text(), Text()};
    return {IniLineKind::kKey, trimmed.Left(eq - 1), trimmed.Mid(eq + 1, trimmed.Length())};
}

std::vector<IniFileLine> SplitIniFile(std::string_view bytes) {
    std::vector<IniFileLine> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A line ends after its LF, or at the end of the bytes; one CR before
        // that end belongs to the line end, in the last line too.
        const std::size_t lf = bytes.find('\n', at);
        const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        const std::size_t beforeLf = lf == std::string_view::npos ? bytes.size() : lf;
        const std::size_t end = beforeLf > at && bytes[beforeLf - 1] == '\r' ? beforeLf - 1 : beforeLf;
        lines.push_back({bytes.substr(at, end - at), bytes.substr(end, next - end)});
        at = next;
    }
    return lines;
}

IniLine ReadIniFileLine(std::string_view text) {
    // Text keeps the bytes before a NUL by itself.
    return ReadIniLine(Text(text.substr(0, text.find('\x1A'))));
}

namespace {

// A key line of printable ASCII that no trim touches and whose first "=" is
// the one written: it reads back as it is, and a save of tens of thousands of
// cookies need not write and read each line to know it.
bool PlainKeyLine(std::string_view key, std::string_view value) {
    if (key.empty() || key.front() == '[') return false;
    for (const char c : key) {
        if (!IsAsciiPrint(c) || c == ' ' || c == '=') return false;
    }
    for (const char c : value) {
        if (!IsAsciiPrint(c)) return false;
    }
    return value.empty() || value.back() != ' ';
}

}  // namespace

bool IniKeyReadsBack(const Text& section, const Text& key, const Text& value) {
    // "[section]" begins with "[" and ends with "]", so no trim touches it and
    // the reader takes exactly the bytes between: only a line break or a byte
    // that ends the read text early keeps it from reading back.
    for (const char c : section.View()) {
        if (c == '\r' || c == '\n' || c == ']' || c == '\x1A') return false;
    }
    if (PlainKeyLine(key.View(), value.View())) return true;
    if (HasLineBreak(key.View()) || HasLineBreak(value.View())) return false;
    const IniLine line = ReadIniFileLine((key + "=" + value).View());
    return line.kind == IniLineKind::kKey && line.name == key && line.value == value;
}

}  // namespace kestrane
