// SPDX-License-Identifier: Apache-2.0
#include "files/ini_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrane {
namespace {

using namespace std::string_literals;

TEST(IniReaderTest, ALineReadsOneWay) {
    using K = IniLineKind;
    struct Case {
        std::string line;
        K kind;
        const char* name;
        const char* value;
    } cases[] = {
        {"", K::kBlank, "", ""},
        {" \xA1\xA1 ", K::kBlank, "", ""},
        {"\t", K::kOther, "", ""},
        {"[h]", K::kSection, "h", ""},
        {"  [ h ]  ", K::kSection, " h ", ""},
        {"\xA1\xA1[h]", K::kSection, "h", ""},
        {"[h]x", K::kSection, "h]", ""},  // the last byte goes, whatever it is
        {"[h", K::kSection, "", ""},
        {"[", K::kSection, "", ""},
        {"\t[h]", K::kOther, "", ""},  // a tab is no space
        {"a=1", K::kKey, "a", "1"},
        {" a = 1 ", K::kKey, "a ", " 1"},
        {"a=b=c", K::kKey, "a", "b=c"},
        {"=v", K::kKey, "", "v"},
        {"k=", K::kKey, "k", ""},
        {"\ta\t=1", K::kKey, "\ta\t", "1"},
        {"; comment", K::kOther, "", ""},
        {";a=1", K::kKey, ";a", "1"},  // no comment lines
    };
    for (const Case& c : cases) {
        const IniLine read = ReadIniLine(Text(c.line));
        EXPECT_EQ(read.kind, c.kind) << c.line;
        EXPECT_EQ(read.name, Text(c.name)) << c.line;
        EXPECT_EQ(read.value, Text(c.value)) << c.line;
    }
    // In a file, a NUL or 0x1A byte ends the text that is read.
    EXPECT_EQ(ReadIniFileLine("a=1\0" "2"s).value, Text("1"));
    EXPECT_EQ(ReadIniFileLine("[h\x1A]").name, Text(""));
}

TEST(IniReaderTest, AFileSplitsAtLineFeeds) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::string bytes;
        Lines lines;  // each line's text and its end
    } cases[] = {
        {"a\r\nb\nc\rd\r\n\r\ne", {{"a", "\r\n"}, {"b", "\n"}, {"c\rd", "\r\n"}, {"", "\r\n"}, {"e", ""}}},
        {"a=1\r", {{"a=1", "\r"}}},  // a last line's CR is its end too
        {"a=1\r\r\n\r", {{"a=1\r", "\r\n"}, {"", "\r"}}},
        {"\n", {{"", "\n"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        Lines lines;
        for (const IniFileLine& line : SplitIniFile(c.bytes)) lines.emplace_back(line.text, line.end);
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

// Whether a key reads back is decided by writing its line and reading it, or,
// for plain printable keys, without the round trip; both must agree. Every
// key and value of up to three bytes from bytes that a trim, the "=", a
// section's "[" or the end of the read text could touch.
TEST(IniReaderTest, AKeyReadsBackExactlyWhenItsLineDoes) {
    const std::string bytes[] = {"a", "=", "[", " ", "\t", "\xA1", "\x1A", "\0"s, "~", "\x7F"};
    std::vector<std::string> words{""};
    for (std::size_t length = 1, from = 0; length <= 3; ++length) {
        const std::size_t to = words.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const std::string& b : bytes) words.push_back(words[i] + b);
        }
        from = to;
    }
    const auto roundTrip = [](const Text& key, const Text& value) {
        const IniLine line = ReadIniFileLine((key + "=" + value).View());
        return line.kind == IniLineKind::kKey && line.name == key && line.value == value;
    };
    int differing = 0;
    for (const std::string& key : words) {
        for (const std::string& value : words) {
            const Text k(key), v(value);
            if (IniKeyReadsBack(Text("h"), k, v) != roundTrip(k, v) && ++differing <= 5) {
                ADD_FAILURE() << "key \"" << key << "\", value \"" << value << "\"";
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace kestrane
