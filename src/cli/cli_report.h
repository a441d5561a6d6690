// SPDX-License-Identifier: Apache-2.0
#pragma once

// kestrane-cli's lines on standard error: "kestrane-cli: <subject>: <message>".

#include <cstddef>
#include <string>

namespace kestrane {

// Longest subject a report repeats: enough to find the line, never a
// megabyte of pasted text echoed back.
inline constexpr std::size_t kMaxReportSubjectBytes = 300;

// One line about `subject` (shortened), both made safe for a terminal.
void Report(const std::string& subject, const std::string& message);

// "kestrane-cli: <message>", made safe for a terminal.
void ReportProblem(const std::string& message);

}  // namespace kestrane
