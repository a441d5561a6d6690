// SPDX-License-Identifier: Apache-2.0
#pragma once

// A "[3/10] <address>" line on standard error, kept up to date while a
// batch runs; only on a terminal that can take it.

#include <cstddef>
#include <string>

namespace kestrane {

class ProgressLine {
public:
    // `total` is the batch's length, 0 for a stream whose length is not known.
    // Shows nothing unless standard error is a terminal other than "dumb".
    explicit ProgressLine(std::size_t total);

    // Shows the address at 0-based `index`, in place of the last one.
    void Show(std::size_t index, const std::string& address);
    // Takes the line away, before a result or a report is written.
    void Clear();

private:
    bool m_enabled;
    std::size_t m_total;
};

}  // namespace kestrane
