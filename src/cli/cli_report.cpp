// SPDX-License-Identifier: Apache-2.0
#include "cli/cli_report.h"

#include <cstdio>

#include "cli/terminal_text.h"

namespace kestrane {

std::string Shortened(std::string text) {
    if (text.size() <= kMaxReportSubjectBytes) return text;
    std::size_t cut = kMaxReportSubjectBytes;
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (cut > 0 && continuation(text[cut])) --cut;  // not inside a character
    text.resize(cut);
    return text + "…";
}

void Report(const std::string& subject, const std::string& message) {
    std::fprintf(stderr, "kestrane-cli: %s: %s\n", Shortened(TerminalSafe(subject)).c_str(), TerminalSafe(message).c_str());
}

void ReportProblem(const std::string& message) { std::fprintf(stderr, "kestrane-cli: %s\n", TerminalSafe(message).c_str()); }

}  // namespace kestrane
