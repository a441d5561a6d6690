// SPDX-License-Identifier: Apache-2.0
#include "window/parse_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "support/recording_window.h"

namespace kestrane {
namespace {

using enum Control;
using loopback::PageServer;
using test::RecordingWindow;
using test::WindowWrite;

// What a parse fills in; each is emptied before the parse shows anything new.
const Control kOutputs[] = {编辑框_下载地址, 编辑框_下载地址2, 编辑框_下载地址3, 标签_文件名, 标签_拓展名, 标签_大小, 标签_MD5};
// The caption that marks the parse as running; the test splits the write log at its first
// occurrence into the clearing before it and the rest after it.
const WindowWrite kBusy{按钮1, "解析中..."};

// The three address boxes hold ANSI text and are converted with AnsiToUtf8 for comparison; every
// other output is read through Utf8Of.
std::string Shown(RecordingWindow& window, Control c) {
    return c == 编辑框_下载地址 || c == 编辑框_下载地址2 || c == 编辑框_下载地址3 ? AnsiToUtf8(window.GetText(c)) : window.Utf8Of(c);
}

TEST(OnParseClickedTest, ClearsEverythingFirstAndEndsReadyForTheNextAddress) {
    // Escaped JSON in a script: a percent-encoded path whose name the case expects to show as
    // 中文.txt, a size of 1048576 bytes shown as "1MB", an MD5, and the link after ";;_dlink=".
    const std::string fullPage = "<script>var a={\\\"path\\\":\\\"/x/filename=%E4%B8%AD%E6%96%87.txt\\\"};"
                                 "b={\\\"size\\\":\\\"1048576\\\",\\\"md5\\\":\\\"0123456789abcdef0123456789abcdef\\\"};"
                                 ";;_dlink=\"http://127.0.0.9/file?a=1\";if(x)</script>";
    const struct Case {
        const char* name;
        int checked;  // the Baidu radio button
        std::string page;
        std::size_t requests;                     // to the share page's server
        std::map<Control, std::string> shown;     // outputs that are not empty afterwards
    } cases[] = {
        {"radio unchecked: nothing fetched", 0, fullPage, 0, {}},
        {"a link only", 1, R"(<script>;;_dlink="http://127.0.0.9/file?a=1";if(x)</script>)", 1,
         {{编辑框_下载地址, "http://127.0.0.9/file?a=1"}, {标签_大小, "0B"}}},
        {"no link", 1, "<html>nothing</html>", 1, {{编辑框_下载地址, "http://"}, {标签_大小, "0B"}}},
        {"a full page", 1, fullPage, 1,
         {{编辑框_下载地址, "http://127.0.0.9/file?a=1"},
          {标签_文件名, "中文.txt"},
          {标签_拓展名, "文本文档   (txt)"},
          {标签_大小, "1MB"},
          {标签_MD5, "0123456789abcdef0123456789abcdef"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageServer server;
        server.SetPage("/s", c.page);
        RecordingWindow window;
        window.SetChecked(单选框_百度网盘, c.checked);
        // Every output starts with stale text, set both as text and as caption, so the checks
        // after the parse prove the clearing rather than an untouched control.
        for (const Control output : kOutputs) {
            window.SetText(output, Text("from before"));
            window.SetCaption(output, Text("from before"));
        }
        window.SetText(编辑框_百度, Text(server.Url("/s")));
        // Drops the setup writes so that Writes() holds only what OnParseClicked itself did.
        window.ForgetWrites();

        OnParseClicked(window);

        // First every output is emptied, then the button says the parse is on.
        const auto& writes = window.Writes();
        const auto busy = std::find(writes.begin(), writes.end(), kBusy);
        ASSERT_NE(busy, writes.end());
        std::vector<Control> cleared;
        // Every write before the busy caption must be empty; once collected and sorted, they must
        // equal the outputs exactly, so each output is cleared once and no other control is
        // touched.
        for (auto w = writes.begin(); w != busy; ++w) {
            EXPECT_EQ(w->utf8, "") << "control " << static_cast<int>(w->control) << " before the busy caption";
            cleared.push_back(w->control);
        }
        std::sort(cleared.begin(), cleared.end());
        std::vector<Control> outputs(std::begin(kOutputs), std::end(kOutputs));
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ(cleared, outputs);
        // Last, the button is ready again and the input box is empty for the next address.
        ASSERT_GE(writes.end() - busy, 3);
        EXPECT_EQ(writes.end()[-2], (WindowWrite{按钮1, "解析"}));
        EXPECT_EQ(writes.end()[-1], (WindowWrite{编辑框_百度, ""}));

        // Any output missing from c.shown must read empty, so a stale value that survives the
        // parse fails here.
        for (const Control output : kOutputs) {
            const auto want = c.shown.find(output);
            EXPECT_EQ(Shown(window, output), want == c.shown.end() ? "" : want->second) << "control " << static_cast<int>(output);
        }
        // With the radio unchecked no request reaches the server, yet the clearing and the final
        // writes above still happen.
        EXPECT_EQ(server.Server().Requests().size(), c.requests);
    }
}

}  // namespace
}  // namespace kestrane
