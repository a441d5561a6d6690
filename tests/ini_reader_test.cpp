// SPDX-License-Identifier: Apache-2.0
#include "files/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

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
    const std::string bytes = "a\r\nb\nc\rd\r\n\r\ne";
    std::vector<std::pair<std::string, std::string>> lines;
    for (const IniFileLine& line : SplitIniFile(bytes)) lines.emplace_back(line.text, line.end);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                         {"a", "\r\n"}, {"b", "\n"}, {"c\rd", "\r\n"}, {"", "\r\n"}, {"e", ""}}));
    EXPECT_TRUE(SplitIniFile("").empty());
}

}  // namespace
}  // namespace kestrane
