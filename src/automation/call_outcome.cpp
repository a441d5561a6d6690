// SPDX-License-Identifier: Apache-2.0
#include "automation/call_outcome.h"

#include <utility>

namespace kestrane {

namespace {
// Both records are thread_local, so each thread keeps its own: a call on a worker thread never
// overwrites another thread's outcome, and a new thread starts at success with no description.
thread_local CallOutcome t_lastOutcome = CallOutcome::kSuccess;
thread_local std::string t_lastDescription;
}  // namespace

CallOutcome LastCallOutcome() { return t_lastOutcome; }

const std::string& LastCallDescription() { return t_lastDescription; }

// The description is moved in, and callers that leave it out clear the previous failure's words.
void SetLastCallOutcome(CallOutcome outcome, std::string description) {
    t_lastOutcome = outcome;
    t_lastDescription = std::move(description);
}

// The switch names every enumerator; the empty text set before it is only what a value outside
// them gives.
Text CallOutcomeText(CallOutcome outcome) {
    const char* utf8 = "";
    switch (outcome) {
        case CallOutcome::kSuccess: utf8 = ""; break;
        case CallOutcome::kNoInstance: utf8 = "对象为空"; break;
        case CallOutcome::kNoAutomationInterface: utf8 = "指定对象没有调用接口"; break;
        case CallOutcome::kNoTypeInformation: utf8 = "指定对象没有类型信息"; break;
        case CallOutcome::kUnknownName: utf8 = "未找到指定属性或方法"; break;
        case CallOutcome::kTooManyArguments: utf8 = "提供了过多的参数"; break;
        case CallOutcome::kBadArgumentKind: utf8 = "参数数据类型错误"; break;
        case CallOutcome::kResultMismatch: utf8 = "执行成功，但返回值类型不匹配"; break;
        case CallOutcome::kBadParamCount: utf8 = "参数数目错误"; break;
        case CallOutcome::kBadVarType: utf8 = "参数类型值无效"; break;
        case CallOutcome::kException: utf8 = "发现异常"; break;
        case CallOutcome::kMemberNotFound: utf8 = "未找到指定成员"; break;
        case CallOutcome::kNoNamedArgs: utf8 = "不支持命名参数"; break;
        case CallOutcome::kOverflow: utf8 = "溢出"; break;
        case CallOutcome::kParamNotFound: utf8 = "未找到指定参数"; break;
        case CallOutcome::kTypeMismatch: utf8 = "类型不匹配"; break;
        case CallOutcome::kParamNotOptional: utf8 = "必需的参数数据被省略"; break;
        case CallOutcome::kOtherFailure: utf8 = "其他原因调用失败"; break;
    }
    // The texts are UTF-8 literals converted by Text::FromUtf8 on each call; success converts the
    // empty literal.
    return Text::FromUtf8(utf8);
}

}  // namespace kestrane
