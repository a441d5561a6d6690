// SPDX-License-Identifier: Apache-2.0
#include "files/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kestrane {

namespace {

// Closes the descriptor when the read ends, however it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        // Runs for every way the read ends, the early returns included; a failed open leaves a
        // negative descriptor, which is never closed.
        if (m_fd >= 0) ::close(m_fd);
    }
    // Copies are deleted so that no second owner closes the same descriptor again.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Builds a read result with no file, carrying the problem and, for open and read failures, the
// errno.
SmallFileRead Failed(SmallFileProblem problem, int error = 0) { return {std::nullopt, problem, error}; }

}  // namespace

SmallFileRead ReadSmallRegularFile(const std::string& path, std::size_t maxBytes) {
    // Every check below goes through this one descriptor, so the type and size tested are those of
    // the file actually read.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return Failed(SmallFileProblem::kCannotOpen, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Failed(SmallFileProblem::kReadFailed, errno);
    if (!S_ISREG(st.st_mode)) return Failed(SmallFileProblem::kNotRegular);
    // The size is only a first guess: the loop below checks the cap again on what it actually
    // reads.
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxBytes) return Failed(SmallFileProblem::kTooLarge);
    SmallFile file;
    file.mode = st.st_mode;
    file.bytes.reserve(static_cast<std::size_t>(st.st_size));
    // The file may grow while it is read: the cap holds for what is read.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        // A read cut short by a signal is retried, not reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failed(SmallFileProblem::kReadFailed, errno);
        if (n == 0) break;
        // With maxBytes 100, 90 bytes read and 20 more arriving gives 110, so the whole read is
        // refused, not shortened.
        if (file.bytes.size() + static_cast<std::size_t>(n) > maxBytes) return Failed(SmallFileProblem::kTooLarge);
        file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return {std::move(file), SmallFileProblem::kNone, 0};
}

}  // namespace kestrane
