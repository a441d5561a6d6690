// SPDX-License-Identifier: Apache-2.0
// The share-page parse: the direct link of the page, and the mirror stage end
// to end, a share page on loopback whose link redirects across loopback hosts.

#include "resolve/share_link_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "loopback/loopback_server.h"
#include "support/recording_window.h"
#include "window/parse_command.h"
namespace kestrane {
namespace {

TEST(FindDirectLinkTest, TakesTheLinkOfTheLastAssignment) {
    struct Case {
        const char* name;
        std::string page;
        std::string want;
    } cases[] = {
        {"one", R"(a;;_dlink="http://h/f?a=1";if b)", "http://h/f?a=1"},
        {"two gives the second", R"(;;_dlink="first";if x ;;_dlink="second";if)", "second"},
        {"empty quotes", R"(;;_dlink="";if)", ""},
        {"over several lines", ";;_dlink=\"http://h/\r\nf\n\";if", "http://h/\r\nf\n"},
        {"quotes not followed by ;if stay", R"(;;_dlink="a"b";x"c";if)", R"(a"b";x"c)"},
        {"nearest closing wins", R"(;;_dlink="a";if";if)", "a"},
        {"no closing", R"(;;_dlink="http://h/f)", ""},
        {"no page", "", ""},
        {"case matters", R"(;;_DLINK="x";if)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FindDirectLink(Text(c.page)).Str(), c.want) << c.name;
}

TEST(FindDirectLinkTest, HostilePagesEndWithoutCrashing) {
    const std::string opening = R"(;;_dlink=")";
    const std::string mb(1 << 20, 'a');
    const std::string pages[] = {
        opening + std::string(10 << 20, 'a'),                // an opening without a closing
        [&] { std::string s; for (int i = 0; i < 100'000; ++i) s += opening; return s; }(),  // many openings
        opening + std::string(2 << 20, '"') + "\";if",       // quotes all the way
        opening + mb + "\";if",                              // a real closing far away
        R"(;;_dlink="good";if)" + opening + mb,              // a match, then trouble
    };
    // What each gives: nothing without a closing; the whole run up to a closing; the match
    // found before the trouble stands.
    const std::string want[] = {"", "", std::string(2 << 20, '"'), mb, "good"};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_TRUE(FindDirectLink(Text(pages[i])).Str() == want[i]) << "page " << i;
    }
}

using enum Control;
using loopback::HttpReply;
using loopback::PageServer;
using test::RecordingWindow;
using loopback::Redirect;
using test::WindowWrite;

std::string Page(const std::string& link) { return "<script>;;_dlink=\"" + link + "\";if(1)</script>"; }

RecordingWindow ParseOf(const std::string& shareUrl) {
    RecordingWindow window;
    window.SetText(编辑框_百度, Text(shareUrl));
    window.ForgetWrites();
    OnParseClicked(window);
    return window;
}

TEST(MirrorStageTest, TwoRedirectsFillAddressesTwoAndThree) {
    PageServer share("127.0.0.41");
    PageServer second("127.0.0.42", 80);
    PageServer third("127.0.0.43");
    share.SetPage("/s/1", Page(share.Url("/file?a=1")));
    share.Set("/file?a=1", Redirect("http://127.0.0.42/hop?b=2"));
    second.Set("/hop?b=2", Redirect(third.Url("/final")));

    RecordingWindow window = ParseOf(share.Url("/s/1"));

    EXPECT_EQ(window.GetText(编辑框_下载地址), Text(share.Url("/file?a=1")));
    EXPECT_EQ(window.GetText(编辑框_下载地址2), Text("http://127.0.0.42/hop?b=2"));
    EXPECT_EQ(window.GetText(编辑框_下载地址3), Text(third.Url("/final")));
    // Address 2, then address 3, then the details.
    const auto& w = window.Writes();
    const auto address2 = std::find(w.begin(), w.end(), WindowWrite{编辑框_下载地址2, "http://127.0.0.42/hop?b=2"});
    ASSERT_NE(address2, w.end());
    ASSERT_GE(std::distance(address2, w.end()), 3);
    EXPECT_EQ(address2[1], (WindowWrite{编辑框_下载地址3, third.Url("/final")}));
    EXPECT_EQ(address2[2].control, 标签_文件名);
    // The second host was asked twice: the status probe, then the redirect probe.
    EXPECT_EQ(second.Server().Requests().size(), 2u);
}

TEST(MirrorStageTest, ABadRequestHostLeavesAddressThreeEmpty) {
    PageServer share("127.0.0.44");
    PageServer second("127.0.0.45", 80);
    share.SetPage("/s/1", Page(share.Url("/file")));
    share.Set("/file", Redirect("http://127.0.0.45/hop"));
    second.Set("/hop", HttpReply(400, "Bad Request", ""));

    RecordingWindow window = ParseOf(share.Url("/s/1"));

    EXPECT_EQ(window.GetText(编辑框_下载地址2), Text("http://127.0.0.45/hop"));
    EXPECT_EQ(window.GetText(编辑框_下载地址3), Text());
    for (const WindowWrite& w : window.Writes()) {
        if (w.control == 编辑框_下载地址3) {
            EXPECT_EQ(w.utf8, "") << "only the clearing writes address 3";
        }
    }
    EXPECT_EQ(second.Server().Requests().size(), 1u);
}

TEST(MirrorStageTest, RelativeLocationsAreShownUnchanged) {
    PageServer share("127.0.0.46");
    share.SetPage("/s/1", Page(share.Url("/file")));
    // A relative reference that, with "http://" put in front for its own probe,
    // names a loopback address where nobody listens (and needs no name lookup).
    share.Set("/file", Redirect("127.0.0.48/next/part?x=1"));

    RecordingWindow window = ParseOf(share.Url("/s/1"));

    EXPECT_EQ(window.GetText(编辑框_下载地址2), Text("127.0.0.48/next/part?x=1"));
    EXPECT_EQ(window.GetText(编辑框_下载地址3), Text());
}

TEST(MirrorStageTest, APageWithoutALinkShowsTheBareScheme) {
    PageServer share("127.0.0.47");
    share.SetPage("/s/1", "<html>no link here</html>");
    RecordingWindow window = ParseOf(share.Url("/s/1"));
    EXPECT_EQ(window.GetText(编辑框_下载地址), Text("http://"));
    EXPECT_EQ(window.GetText(编辑框_下载地址2), Text());
    EXPECT_EQ(window.GetText(编辑框_下载地址3), Text());
    EXPECT_EQ(window.GetCaption(标签_大小), Text("0B"));

    RecordingWindow empty = ParseOf("");
    EXPECT_EQ(empty.GetText(编辑框_下载地址), Text("http://"));
}

}  // namespace
}  // namespace kestrane
