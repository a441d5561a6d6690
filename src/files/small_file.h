// SPDX-License-Identifier: Apache-2.0
#pragma once

// A small file the user names (a cookie file, a sign-in export), read whole
// without ever waiting: only a regular file is read, and only up to a cap.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kestrane {

struct SmallFile {
    std::string bytes{};
    mode_t mode = 0;  // st_mode of the file that was opened
};

enum class SmallFileProblem {
    kNone,
    kCannotOpen,  // open(2) failed: missing, no permission, ...
    kNotRegular,  // a directory, FIFO, device or socket
    kTooLarge,    // over the cap, or grew past it while being read
    kReadFailed,  // read(2) failed
};

struct SmallFileRead {
    std::optional<SmallFile> file{};  // nothing when `problem` is not kNone
    SmallFileProblem problem = SmallFileProblem::kNone;
    int error = 0;  // errno for kCannotOpen and kReadFailed; else 0
};

// The bytes of the regular file at `path`, at most `maxBytes` of them. A
// FIFO, device or socket is refused before a byte is read: the open does not
// wait for a writer (O_NONBLOCK) nor take a terminal (O_NOCTTY), for reading
// one could last for ever or never end. A file that holds more than
// `maxBytes`, or grows past them while it is read, is refused whole.
SmallFileRead ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace kestrane
