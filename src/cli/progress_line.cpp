// SPDX-License-Identifier: Apache-2.0
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/terminal_text.h"

namespace kestrane {

namespace {

constexpr const char* kClearLine = "\r\033[K";  // back to the start, erase to the end

// TERM unset still counts as a capable terminal; only exactly "dumb" turns progress off.
bool TerminalTakesProgress() {
    if (!isatty(STDERR_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace

ProgressLine::ProgressLine(std::size_t total) : m_enabled(TerminalTakesProgress()), m_total(total) {}

// `index` 2 with total 10 shows "[3/10]"; a total of 0 shows "[3]". The flush is needed because
// the line never ends in a newline.
void ProgressLine::Show(std::size_t index, const std::string& address) {
    if (!m_enabled) return;
    const std::string shown = TerminalSafe(address);
    if (m_total == 0) {
        std::fprintf(stderr, "%s[%zu] %s", kClearLine, index + 1, shown.c_str());
    } else {
        std::fprintf(stderr, "%s[%zu/%zu] %s", kClearLine, index + 1, m_total, shown.c_str());
    }
    std::fflush(stderr);
}

// Erases the line in place without a newline, so the next output starts at column 0.
void ProgressLine::Clear() {
    if (!m_enabled) return;
    std::fputs(kClearLine, stderr);
    std::fflush(stderr);
}

}  // namespace kestrane
