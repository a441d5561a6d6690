// SPDX-License-Identifier: Apache-2.0
#include "cli/cli_report.h"

#include <cstdio>

#include "text/terminal_text.h"
#include "text/utf8.h"

namespace kestrane {

void Report(const std::string& subject, const std::string& message) {
    // The subject is made terminal-safe before it is cut to kMaxReportSubjectBytes, so the limit
    // applies to the text actually shown.
    const std::string shown = ShortenedUtf8(TerminalSafe(subject), kMaxReportSubjectBytes);
    // Only the subject is shortened; the message is printed whole.
    std::fprintf(stderr, "kestrane-cli: %s: %s\n", shown.c_str(), TerminalSafe(message).c_str());
}

void ReportProblem(const std::string& message) { std::fprintf(stderr, "kestrane-cli: %s\n", TerminalSafe(message).c_str()); }

}  // namespace kestrane
