// SPDX-License-Identifier: Apache-2.0
#include "process/runtime_error.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "text/code_page.h"

namespace kestrane {
namespace {

// The title and the report are made in the ANSI code page and turned back into UTF-8 to be
// compared. With no code, the code line and its blank line are left out. With an empty message the
// code line is kept, with no message line after it.
TEST(RuntimeErrorTest, TheReportTextByteForByte) {
    EXPECT_EQ(AnsiToUtf8(RuntimeErrorTitle()), "错误");
    EXPECT_EQ(AnsiToUtf8(RuntimeErrorText(7, Text::FromUtf8("某个检查"))),
              "运行时出错!\r\n\r\n错误代码：7\r\n\r\n错误信息：某个检查\r\n");
    EXPECT_EQ(AnsiToUtf8(RuntimeErrorText(std::nullopt, Text::FromUtf8("载入启动窗口失败"))),
              "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
    EXPECT_EQ(AnsiToUtf8(RuntimeErrorText(1, Text())), "运行时出错!\r\n\r\n错误代码：1\r\n\r\n");
}

// The expected status 255 is the low eight bits of minus one. The output is anchored at both ends:
// the title, a line feed, then the report. So any text from the registered exit step would fail
// the match.
TEST(RuntimeErrorDeathTest, StopsWithMinusOneWithoutTheExitStep) {
    EXPECT_EXIT(
        {
            RegisterExitStep([] { std::fputs("exit step ran", stderr); });
            StopWithRuntimeError(std::nullopt, Text::FromUtf8("载入启动窗口失败"));
        },
        ::testing::ExitedWithCode(255), "^错误\n运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n$");
}

// Running the steps twice still adds each letter once. "ba" shows the step registered later runs
// first.
TEST(RuntimeErrorTest, ExitStepsRunLastFirstAndOnce) {
    std::string order;
    RegisterExitStep([&] { order += "a"; });
    RegisterExitStep([&] { order += "b"; });
    RunExitSteps();
    RunExitSteps();
    EXPECT_EQ(order, "ba");
}

}  // namespace
}  // namespace kestrane
