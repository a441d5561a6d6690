// SPDX-License-Identifier: Apache-2.0
#include "site/page_signs.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

// Wraps share-error text in a page with a title and markup around it, so each case shows
// FindPageSign finding its words inside a full page; the InPage("") case shows that this frame
// alone gives no sign.
std::string InPage(std::string_view words) {
    return "<html><head><title>百度网盘 请输入提取码</title></head><body><div class=\"share-error\">" +
           std::string(words) + "</div></body></html>";
}

TEST(PageSignsTest, FindPageSign) {
    // The blocked-share wording; a case below drops its last byte, leaving a split character, to
    // show that a match needs every byte of the phrase.
    const std::string blocked = "此链接分享内容可能因为涉及侵权、色情、反动、低俗等信息，无法访问";
    struct Case {
        std::string page;
        PageSign want;
    } cases[] = {
        {InPage("啊哦，你来晚了，分享的文件已经被删除了，下次要早点哟。"), PageSign::kShareGone},
        {InPage("你来晚了"), PageSign::kShareGone},
        {InPage("啊哦！分享的文件已经被取消了"), PageSign::kShareGone},
        {InPage("此文件已经被删除了"), PageSign::kShareGone},
        {InPage("链接已经过期"), PageSign::kShareGone},
        {InPage(blocked + "！"), PageSign::kShareBlocked},
        {InPage("访问过于频繁，请稍后再试"), PageSign::kRateLimited},
        // Two signs: the one first in the enum's order, wherever it stands.
        {InPage("访问过于频繁 你来晚了"), PageSign::kShareGone},
        {InPage("访问过于频繁 " + blocked), PageSign::kShareBlocked},
        {InPage("文件已经被删 过期"), PageSign::kNone},
        {InPage(blocked.substr(0, blocked.size() - 1)), PageSign::kNone},  // cut inside its last character
        {InPage("访问过于频"), PageSign::kNone},
        {InPage(""), PageSign::kNone},
        {"", PageSign::kNone},
    };
    // The page is streamed after a mismatch so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(FindPageSign(c.page), c.want) << c.page;
}

TEST(PageSignsTest, PageTitle) {
    // 79 ASCII bytes plus two CJK characters make 81 characters, one past the 80-character cut, so
    // the second CJK character is dropped whole rather than split into bytes.
    const std::string eightyOne = std::string(79, 'a') + "中文";
    // The character at the cut is four bytes long: 79 plus one emoji is 80 characters and 83
    // bytes, showing that the limit counts characters, not bytes.
    const std::string emojiAtTheCut = std::string(79, 'a') + "😀😀";
    struct Case {
        const char* what;
        std::string page;
        std::string want;
    } cases[] = {
        {"plain", "<title>百度网盘-链接不存在</title>", "百度网盘-链接不存在"},
        {"attributes and case", "<HEAD><Title lang=\"zh-CN\" data-x='1'>网盘</TITLE>", "网盘"},
        {"white space in the tags", "<title\n>a b</title >", "a b"},
        {"white space trimmed", "<title>\r\n\t  a  b \n</title>", "a  b"},
        {"control characters kept", "<title>a\x01\tb</title>", "a\x01\tb"},
        {"a longer tag name is no title", "<titles>no</titles><title>yes</title>", "yes"},
        {"the first of two", "<title>one</title><title>two</title>", "one"},
        {"no title", "<html><body>nothing</body></html>", ""},
        {"empty", "<title></title>", ""},
        {"blank", "<title>   </title>", ""},
        {"unterminated element", "<title>abc", ""},
        {"unterminated start tag", "<title lang=\"zh", ""},
        {"closed by a longer tag name", "<title>abc</titles>", ""},
        {"invalid UTF-8 replaced", "<title>a\xff" "b\xe4\xb8" "c</title>", "a\uFFFD" "b\uFFFD" "c"},
        {"a surrogate's bytes replaced", "<title>\xed\xa0\x80</title>", "\uFFFD\uFFFD\uFFFD"},
        {"cut at 80 characters", "<title>" + eightyOne + "</title>", std::string(79, 'a') + "中"},
        {"cut before a four-byte character", "<title>" + emojiAtTheCut + "</title>", std::string(79, 'a') + "😀"},
        {"80 replacements are 80 characters", "<title>" + std::string(100, '\x80') + "</title>",
         [] {
             // Each of the 100 stray continuation bytes becomes U+FFFD, three bytes apiece; the
             // cut keeps 80 of them, 240 bytes.
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\uFFFD";
             return s;
         }()},
        {"exactly 80 kept whole", "<title>" + std::string(80, 'x') + "</title>", std::string(80, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(PageTitle(c.page), c.want) << c.what;
}

TEST(PageSignsTest, TitleSearchStopsAtItsLimit) {
    // Padding 20 bytes short of kTitleSearchBytes leaves room for "<title>in</title>" (17 bytes)
    // but not for "<title>closed too late</title>" (30 bytes), so only the first title is found;
    // the second, whose end tag crosses the limit, gives an empty title.
    const std::string padding(kTitleSearchBytes - 20, ' ');
    EXPECT_EQ(PageTitle(padding + "<title>in</title>"), "in");
    EXPECT_EQ(PageTitle(padding + "<title>closed too late</title>"), "");
    // Twice the padding puts even the start tag past the limit.
    EXPECT_EQ(PageTitle(padding + padding + "<title>beyond</title>"), "");
}

}  // namespace
}  // namespace kestrane
