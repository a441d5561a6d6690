// SPDX-License-Identifier: Apache-2.0
#include "resolve/file_details_stage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>

#include "text/code_page.h"
#include "support/recording_window.h"

namespace kestrane {
namespace {

// An entry of script text with its quotes escaped by `slashes` backslashes.
std::string Entry(const std::string& key, const std::string& value, const std::string& slashes = "\\") {
    // With the default single backslash, Entry("size", "12") gives size\":\"12\", with one
    // backslash before each quote; passing three backslashes puts three before each quote instead.
    return key + slashes + "\":" + slashes + "\"" + value + slashes + "\"";
}

// The expected name, kind and MD5 are UTF-8 literals, while FileDetails holds ANSI text, so each
// field is converted before it is compared; a case that matches nothing expects empty text and a
// size of 0.
TEST(FileDetailsTest, PageFixtures) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* what;
        std::string page;
        std::string name, kind;
        // Compared exactly. Every expected size is a whole number a float can hold: in the "single
        // precision" row, 123456789 lies between floats spaced 8 apart, and its nearest one is
        // 123456792.
        double size;
        std::string md5;
    } cases[] = {
        {"all three", "{\\\"path\\\":\\\"filename=%E4%B8%AD%E6%96%87.txt\\\"," + Entry(",\\\"size", "1048576") + "," +
                          Entry("\\\"md5", md5) + "}",
         "中文.txt", "文本文档   (txt)", 1048576, md5},
        {"no name", Entry("size", "12") + Entry("md5", md5), "", "", 12, md5},
        {"no size", "filename=a.rar\\\"" + Entry("md5", md5), "a.rar", "winrar压缩包文件   (rar)", 0, md5},
        {"no md5", "filename=a.rar\\\"" + Entry("size", "12"), "a.rar", "winrar压缩包文件   (rar)", 12, ""},
        {"nothing", "<html>nothing here</html>", "", "", 0, ""},
        {"two names: the second wins", "filename=one.txt\\\" filename=two.zip\\\"", "two.zip",
         "winrar压缩包文件   (zip)", 0, ""},
        {"longer keys", Entry("filesize", "7") + Entry("file_md5", "ABC"), "", "", 7, "ABC"},
        {"several backslashes", "filename=x.mp3\\\\\\\"" + Entry("size", "5", "\\\\\\"), "x.mp3", "声音文件   (mp3)",
         5, ""},
        {"short name is its own extension", "filename=7z\\\"", "7z", "winrar压缩包文件   (7z)", 0, ""},
        {"md5 shown as found", Entry("md5", "NOT-A-HASH"), "", "", 0, "NOT-A-HASH"},
        {"single precision", Entry("size", "123456789"), "", "", 123456792, ""},
        {"trailing text after the number", Entry("size", "42 bytes"), "", "", 42, ""},
        {"no number", Entry("size", "abc"), "", "", 0, ""},
    };
    for (const Case& c : cases) {
        // Labels each failure with the row's description, since one test body runs every row.
        SCOPED_TRACE(c.what);
        const FileDetails d = FindFileDetails(Text(c.page));
        EXPECT_EQ(AnsiToUtf8(d.fileName), c.name);
        EXPECT_EQ(AnsiToUtf8(d.kindLabel), c.kind);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(AnsiToUtf8(d.md5), c.md5);
    }
}

TEST(FileDetailsTest, NameEndingInDoubleByteCharactersCutsByBytes) {
    // The kind label is cut from the last three bytes of the ANSI name, with no regard for where a
    // double-byte character starts.
    const FileDetails d = FindFileDetails(Text("filename=%E4%B8%AD%E6%96%87\\\""));
    // These are the ANSI bytes of the decoded name, two per character, the same bytes
    // DecodeUrlText gives for these escapes.
    EXPECT_EQ(d.fileName.Str(), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(d.kindLabel.Str(), "\xD0\xCE\xC4");  // the last three bytes, from the middle of 中
}

TEST(FileDetailsStageTest, WritesTheFourLabelsInOrder) {
    test::RecordingWindow window;
    // Drops the writes made while the window was set up, so only the stage's writes are compared.
    window.ForgetWrites();
    // The escape %20 decodes to a space, and 1536 bytes is shown as 1536 / 1024 = 1.5 KB.
    RunFileDetailsStage(Text("filename=a%20b.iso\\\"" + Entry("size", "1536") + Entry("md5", "m")), window);
    using enum Control;
    // The list is compared whole, so the stage must write the name, the kind, the size and then
    // the MD5, in that order.
    EXPECT_EQ(window.Writes(), (std::vector<test::WindowWrite>{{标签_文件名, "a b.iso"},
                                                               {标签_拓展名, "光盘映像文件   (iso)"},
                                                               {标签_大小, "1.5KB"},
                                                               {标签_MD5, "m"}}));
}

TEST(FileDetailsTest, HostilePagesEndWithoutCrashing) {
    // 10 << 20 is 10 MiB and 4 << 20 is 4 MiB; the third page repeats the size entry 200,000
    // times, with no closing quote after its last value.
    const std::string pages[] = {
        "filename=" + std::string(10 << 20, '\\'),
        "filename=" + std::string(4 << 20, '\\') + "x\\\"",
        [] { std::string s; for (int i = 0; i < 200'000; ++i) s += "size\\\":\\\"1"; return s; }(),
        "md5\\\":\\\"" + std::string(10 << 20, 'a'),
    };
    // What each gives: no closing quote, no name; a name of every backslash and the "x"
    // (its kind the unknown "\\x" itself); the last size; no closing quote, no MD5.
    struct Want {
        std::string fileName;
        std::string kindLabel;
        double size;
        std::string md5;
    } const want[] = {
        {"", "", 0, ""},
        {std::string(4 << 20, '\\') + "x", "\\\\x", 0, ""},
        {"", "", 1, ""},
        {"", "", 0, ""},
    };
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const FileDetails got = FindFileDetails(Text(pages[i]));
        // Compared with == under EXPECT_TRUE, so a mismatch prints the byte count rather than a 4
        // MiB string.
        EXPECT_TRUE(got.fileName.Str() == want[i].fileName) << "page " << i << ": " << got.fileName.Length() << " bytes";
        EXPECT_EQ(got.kindLabel.Str(), want[i].kindLabel) << "page " << i;
        EXPECT_EQ(got.size, want[i].size) << "page " << i;
        EXPECT_EQ(got.md5.Str(), want[i].md5) << "page " << i;
    }
}

}  // namespace
}  // namespace kestrane
