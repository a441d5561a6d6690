// SPDX-License-Identifier: Apache-2.0
// The window program's own options: answered without a display, before Qt
// would try to open the window.

#include <gtest/gtest.h>

#include <string>

#include "kestrane/version.h"
#include "support/cli_runner.h"

namespace kestrane {
namespace {

// With no usable platform plugin, opening the window would fail with 255.
const std::string kNoWindowSystem = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform " KESTRANE_WINDOW_PATH;

// Without a window system the window program cannot create its window: it
// says so with the run-time error report and ends with -1.
TEST(WindowProgramTest, NoWindowSystemGivesTheStartWindowReport) {
    const test::CliRun r = test::RunCliBinary(kNoWindowSystem, "");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.err.find("错误\n运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"), std::string::npos) << r.err;
}

TEST(WindowProgramOptionsTest, VersionAndHelpPrintAndExitWithoutAWindow) {
    const std::string version = std::string("kestrane ") + kVersion + "\n";
    const struct {
        const char* args;
        std::string startOfOutput;
    } cases[] = {
        {"--version", version},
        {"-V", version},
        {"--help", "Usage: kestrane"},
        {"-h", "Usage: kestrane"},
        {"-platform offscreen --version", version},
        {"--version --help", "Usage: kestrane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test::CliRun r = test::RunCliBinary(kNoWindowSystem, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, c.startOfOutput.size()), c.startOfOutput);
        EXPECT_EQ(r.err, "");
    }
}

TEST(WindowProgramOptionsTest, HelpNamesEveryOption) {
    const test::CliRun r = test::RunCliBinary(kNoWindowSystem, "--help");
    for (const char* option : {"--version", "-V", "--help", "-h"}) EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kestrane
