// SPDX-License-Identifier: Apache-2.0
// The window program's own options: answered without a display, before Qt
// would try to open the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrane/version.h"
#include "support/cli_runner.h"

namespace kestrane {
namespace {

// Runs the window program with `args` where no usable platform plugin is
// found: opening the window would fail with 255.
test::CliRun RunWithoutAWindowSystem(const std::vector<std::string>& args) {
    std::vector<std::string> words{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=no-such-platform", KESTRANE_WINDOW_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return test::RunCliBinary("/usr/bin/env", words);
}

// Without a window system the window program cannot create its window: it
// says so with the run-time error report and ends with -1.
TEST(WindowProgramTest, NoWindowSystemGivesTheStartWindowReport) {
    const test::CliRun r = RunWithoutAWindowSystem({});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.err.find("错误\n运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"), std::string::npos) << r.err;
}

TEST(WindowProgramOptionsTest, VersionAndHelpPrintAndExitWithoutAWindow) {
    const std::string version = std::string("kestrane ") + kVersion + "\n";
    const struct {
        std::vector<std::string> args;
        std::string startOfOutput;
    } cases[] = {
        {{"--version"}, version},
        {{"-V"}, version},
        {{"--help"}, "Usage: kestrane"},
        {{"-h"}, "Usage: kestrane"},
        {{"-platform", "offscreen", "--version"}, version},
        {{"--version", "--help"}, "Usage: kestrane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const test::CliRun r = RunWithoutAWindowSystem(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, c.startOfOutput.size()), c.startOfOutput);
        EXPECT_EQ(r.err, "");
    }
}

TEST(WindowProgramOptionsTest, HelpNamesEveryOption) {
    const test::CliRun r = RunWithoutAWindowSystem({"--help"});
    for (const char* option : {"--version", "-V", "--help", "-h"}) EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kestrane
