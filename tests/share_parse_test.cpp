// SPDX-License-Identifier: Apache-2.0
#include "window/share_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "loopback/todays_site.h"
#include "site/cookie_jar.h"
#include "support/recording_window.h"
#include "window/parse_command.h"

namespace kestrane {
namespace {

using enum Control;
using loopback::PageServer;
using loopback::TodaysSite;
using test::RecordingWindow;
using test::WindowWrite;

// The parse button's writes for `share`, as the command alone makes them.
std::vector<WindowWrite> CommandWrites(const std::string& share) {
    RecordingWindow window;
    window.SetChecked(单选框_百度网盘, 1);
    window.SetText(编辑框_百度, Utf8ToAnsi(share));
    window.ForgetWrites();
    OnParseClicked(window);
    return window.Writes();
}

// Today's details come after everything the command wrote, in the order its
// details stage writes them; a page of the old kind gets the command's writes only.
TEST(ParseShareOnWindowTest, TodaysDetailsFollowTheCommandsOwnWrites) {
    TodaysSite site;
    RecordingWindow window;
    window.SetChecked(单选框_百度网盘, 1);
    window.SetText(编辑框_百度, Utf8ToAnsi(site.ShareUrl("mset")));
    window.ForgetWrites();
    const ShareParse parse = ParseShareOnWindow(window, {.given = site.ShareUrl("mset")});
    std::vector<WindowWrite> expected = CommandWrites(site.ShareUrl("mset"));
    ASSERT_EQ(expected.back(), (WindowWrite{编辑框_百度, ""}));
    expected.insert(expected.end(), {{标签_文件名, TodaysSite::kFileName},
                                     {标签_拓展名, "文本文档   (txt)"},
                                     {标签_大小, "1.25MB"},
                                     {标签_MD5, TodaysSite::kFileMd5}});
    EXPECT_EQ(window.Writes(), expected);
    ASSERT_TRUE(parse.noLink);
    EXPECT_EQ(parse.noLink->cause, NoLinkCause::kLoginRequired);
    EXPECT_EQ(parse.name, TodaysSite::kFileName);

    PageServer old;
    old.SetPage("/s/1old", R"(filename=a.txt\", \"md5\":\"0123456789abcdef0123456789abcdef\")");
    window.SetText(编辑框_百度, Text(old.Url("/s/1old")));
    window.ForgetWrites();
    const ShareParse oldParse = ParseShareOnWindow(window, {.given = old.Url("/s/1old")});
    EXPECT_EQ(window.Writes(), CommandWrites(old.Url("/s/1old")));
    ASSERT_TRUE(oldParse.noLink);
    EXPECT_EQ(ReasonCode(*oldParse.noLink), "no-link");
    EXPECT_EQ(oldParse.name, "a.txt");
}

// The share box may hold pasted text: the command finds no address in it, and
// today's reading takes the address and the code out of it.
TEST(ParseShareOnWindowTest, PastedTextInTheShareBoxGivesItsAddressAndCode) {
    TodaysSite site;
    RecordingWindow window;
    window.SetChecked(单选框_百度网盘, 1);
    const std::string pasted = "链接: " + site.ShareUrl("code") + " 提取码: ab12 复制这段内容后打开百度网盘";
    window.SetText(编辑框_百度, Utf8ToAnsi(pasted));
    const ShareParse parse = ParseShareOnWindow(window, {.given = pasted});
    ASSERT_TRUE(parse.noLink);
    EXPECT_EQ(ReasonCode(*parse.noLink), "login-required");
    EXPECT_EQ(window.Utf8Of(标签_MD5), TodaysSite::kFileMd5);
    EXPECT_EQ(AnsiToUtf8(window.GetText(编辑框_百度)), "");
}

// The window shows one file: a signed-in parse asks for that file's link and
// follows that link alone, however many files the share holds.
TEST(ParseShareOnWindowTest, ASignedInWindowAsksForTheFileItShows) {
    TodaysSite site;
    const CookieFileLoad load = ReadCookieText(site.SignedInCookieFile());
    ASSERT_TRUE(load.jar);
    RecordingWindow window;
    window.SetChecked(单选框_百度网盘, 1);
    window.SetText(编辑框_百度, Utf8ToAnsi(site.ShareUrl("many")));
    const ShareParse parse = ParseShareOnWindow(window, {.given = site.ShareUrl("many"), .cookies = &*load.jar});
    EXPECT_FALSE(parse.noLink);
    EXPECT_EQ(parse.name, "f000.bin");
    EXPECT_TRUE(parse.moreFiles.empty());
    EXPECT_EQ(parse.filesNotAskedFor, 199u);
    EXPECT_EQ(parse.skippedFolders, std::vector<std::string>{"dir"});
    std::size_t hops = 0;
    for (const auto& q : site.Server().Requests()) hops += q.target.starts_with("/file/") ? 1 : 0;
    EXPECT_EQ(hops, 1u);
    EXPECT_EQ(site.FileServer().Requests().size(), 1u);  // the file server's own hop, to address 3
}

TEST(ExtractionCodeForTest, TakesTheGivenCodeThenTheAddressThenThePastedText) {
    const struct {
        ShareParseRequest request;
        std::string code;
    } cases[] = {
        {{.given = "https://pan.example/s/1AbC-x_yZ?pwd=ab12"}, "ab12"},
        {{.given = "https://pan.example/s/1AbC-x_yZ?pwd=ab12", .code = "zz99"}, "zz99"},
        {{.given = "链接: https://pan.example/s/1AbC 提取码: cd34"}, "cd34"},
        {{.given = "链接: https://pan.example/s/1AbC 提取码：cd34"}, "cd34"},
        {{.given = "https://pan.example/s/1AbC 密码: cd34"}, "cd34"},
        {{.given = "https://pan.example/s/1AbC code: cd34"}, "cd34"},
        {{.given = "https://pan.example/s/1AbC?pwd=abc"}, ""},
        {{.given = "https://pan.example/s/1AbC 提取码: abcde"}, ""},
        {{.given = "https://pan.example/s/1AbC password: cd34"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractionCodeFor(c.request), c.code) << c.request.given;
}

}  // namespace
}  // namespace kestrane
