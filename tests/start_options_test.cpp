// SPDX-License-Identifier: Apache-2.0
// The window program's own options, and where it looks for the sign-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start_options.h"

namespace kestrane {
namespace {

std::optional<std::string> CookiesOf(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrane");
    return CookiesFileOption(static_cast<int>(args.size()), args.data());
}

TEST(StartOptionsTest, CookiesFileOption) {
    EXPECT_EQ(CookiesOf({}), std::nullopt);
    EXPECT_EQ(CookiesOf({"--cookies", "/a/c.txt"}), "/a/c.txt");
    EXPECT_EQ(CookiesOf({"-platform", "xcb", "--cookies=/a/c.txt"}), "/a/c.txt");
    EXPECT_EQ(CookiesOf({"--cookies=/a", "--cookies", "/b"}), "/b");
    EXPECT_EQ(CookiesOf({"--cookies"}), std::nullopt);
    EXPECT_EQ(CookiesOf({"--", "--cookies", "/a"}), std::nullopt);
    EXPECT_EQ(CookiesOf({"--cookiesx=/a"}), std::nullopt);
}

TEST(StartOptionsTest, DefaultCookiesFile) {
    EXPECT_EQ(DefaultCookiesFile("/xdg", "/home/u"), "/xdg/kestrane/cookies.txt");
    EXPECT_EQ(DefaultCookiesFile(nullptr, "/home/u"), "/home/u/.config/kestrane/cookies.txt");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    EXPECT_EQ(DefaultCookiesFile("rel", "/home/u"), "/home/u/.config/kestrane/cookies.txt");
    EXPECT_EQ(DefaultCookiesFile("", nullptr), "");
}

}  // namespace
}  // namespace kestrane
