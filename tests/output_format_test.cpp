// SPDX-License-Identifier: Apache-2.0
#include "cli/output_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrane {
namespace {

TEST(SafeFileNameTest, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.txt", "a.txt"}, {"../x", "_x"}, {"a\\b", "a_b"}, {"..", "download"}, {".", "download"},
        {"a\tb\x7F", "a_b_"}, {"中文.txt", "中文.txt"}, {"...", "download"}, {"", "download"},
        // Nothing aria2 would trim, nor a hidden file or an option.
        {".bash_aliases", "bash_aliases"}, {" .. ", "download"}, {"-rf", "rf"}, {"--.-x", "x"},
        {"\t a.txt \t", "a.txt"}, {"\xE3\x80\x80名.txt\xE3\x80\x80", "名.txt"}, {". .\xE3\x80\x80.bashrc", "bashrc"},
        {"a.b.", "a.b."}, {"a - b.txt", "a - b.txt"}, {"x\n", "x_"},
        // Long names: cut on a character boundary, the extension kept.
        {std::string(300, 'a') + ".txt", std::string(kMaxSafeNameBytes - 4, 'a') + ".txt"},
        {std::string(300, 'a'), std::string(kMaxSafeNameBytes, 'a')},
        {"a." + std::string(300, 'b'), "a." + std::string(kMaxSafeNameBytes - 2, 'b')},
        {"x" + std::string(100, 'y') + "中" + std::string(200, 'z') + ".mp4",
         "x" + std::string(100, 'y') + "中" + std::string(kMaxSafeNameBytes - 4 - 101 - 3, 'z') + ".mp4"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(SafeFileName(in), want) << in;
    // Cut inside a character: the whole character goes.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "中";  // 300 bytes
    const std::string cut = SafeFileName(wide + ".txt");
    EXPECT_EQ(cut, wide.substr(0, 243) + ".txt");  // 243 = 81 characters, the most that fit in 245
    EXPECT_LE(kMaxSafeNameBytes, 255u - 6u);  // room for aria2's ".aria2" control file
}

}  // namespace
}  // namespace kestrane
