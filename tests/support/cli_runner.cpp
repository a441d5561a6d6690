// SPDX-License-Identifier: Apache-2.0
#include "support/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

namespace kestrane::test {

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A descriptor closed on every way out.
class Fd {
public:
    // Owns at most one descriptor; -1 means none.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    // The moved-from object is left at -1, so only one of the two ever closes the descriptor.
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // Without this check, a self-move would close the descriptor and then keep its stale
        // number.
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int Get() const { return m_fd; }
    // Resetting to -1 makes a second Close, or the destructor after it, do nothing.
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Both ends of a pipe, closed on exec: the child gets its end through dup2 only.
struct Pipe {
    Fd read;
    Fd write;
    // O_CLOEXEC keeps the parent's copies of both ends out of the child program; assigning to read
    // and write closes any pair held before.
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = Fd(fds[0]);
        write = Fd(fds[1]);
        return true;
    }
};

bool Closes(const RunOptions& options, StandardStream stream) {
    return std::find(options.closed.begin(), options.closed.end(), stream) != options.closed.end();
}

// Standard input's bytes in an anonymous file, read from its start: the
// program may read all, some or none of them without ever blocking us.
Fd InputFile(const std::string& input) {
    // An empty input leaves an empty file, so the program sees end of input at once.
    Fd file(::memfd_create("kestrane-test-input", MFD_CLOEXEC));
    if (file.Get() < 0) return file;
    // Writes may be partial: each pass continues from `at`, retries on EINTR, and treats a
    // zero-byte write as failure.
    for (std::size_t at = 0; at < input.size();) {
        const ssize_t n = ::write(file.Get(), input.data() + at, input.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fd();
        at += static_cast<std::size_t>(n);
    }
    // The write left the offset at the end, so the child would read nothing without this rewind.
    if (::lseek(file.Get(), 0, SEEK_SET) != 0) return Fd();
    return file;
}

// In the child, between fork and exec: only async-signal-safe calls.
// `source` becomes `target` without its close-on-exec flag; a source of -1
// leaves `target` closed.
bool PutOn(int source, int target) {
    // An already-closed target (EBADF) counts as success, since closed is the wanted state.
    if (source < 0) return ::close(target) == 0 || errno == EBADF;
    // dup2 of a descriptor onto itself changes nothing, close-on-exec included, so the flag is
    // cleared directly instead.
    if (source == target) return ::fcntl(target, F_SETFD, 0) == 0;
    return ::dup2(source, target) == target;
}

// Reads both pipes to their ends, whichever the program writes first.
void Drain(Fd& out, Fd& err, CliRun& r) {
    // Both pipes are read together, so the program never stalls on one full pipe while the parent
    // waits on the other.
    struct Source {
        Fd* fd;
        std::string* into;
    } sources[] = {{&out, &r.out}, {&err, &r.err}};
    for (;;) {
        pollfd polled[2];
        Source* polledSource[2];
        nfds_t count = 0;
        for (Source& s : sources) {
            // A closed end is no longer polled; with outputPath set, the output read end is -1
            // from the start, so only standard error is drained.
            if (s.fd->Get() < 0) continue;
            polled[count] = pollfd{s.fd->Get(), POLLIN, 0};
            polledSource[count++] = &s;
        }
        // Draining ends once both pipes have reached end of file.
        if (count == 0) return;
        if (::poll(polled, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // Hang-up also sets revents; the read then returns 0 and closes that end.
            if (polled[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
            // After an interrupted read this end is skipped; the next poll comes back to it.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                polledSource[i]->fd->Close();
            } else {
                polledSource[i]->into->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

}  // namespace

// The argument strings live in `words`, and argv holds pointers into them, so `words` must not
// change before the exec.
CliRun RunCliBinary(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    CliRun r;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // When standard input is to be closed, `input` stays at -1, and PutOn then closes descriptor 0
    // in the child.
    Fd input;
    if (!Closes(options, StandardStream::kInput)) {
        input = InputFile(options.input);
        if (input.Get() < 0) {
            r.err = "could not hold the input for " + program;
            return r;
        }
    }
    Fd outputFile;
    Pipe out;
    if (!Closes(options, StandardStream::kOutput)) {
        if (!options.outputPath.empty()) {
            // The file is opened in the parent, so an open failure is reported before anything is
            // started.
            outputFile = Fd(::open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            if (outputFile.Get() < 0) {
                r.err = "could not open " + options.outputPath + " for " + program;
                return r;
            }
        } else if (!out.Open()) {
            r.err = "could not make a pipe for " + program;
            return r;
        }
    }
    Pipe err;
    if (!Closes(options, StandardStream::kError) && !err.Open()) {
        r.err = "could not make a pipe for " + program;
        return r;
    }

    // The child uses only the prepared argv and async-signal-safe calls; a failed redirect or exec
    // exits with 127, which the parent reads as exit code 127 and not -1.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int outSource = outputFile.Get() >= 0 ? outputFile.Get() : out.write.Get();
        if (!PutOn(input.Get(), STDIN_FILENO) || !PutOn(outSource, STDOUT_FILENO) || !PutOn(err.write.Get(), STDERR_FILENO)) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent must drop its copies of the write ends, or the pipes would never reach end of
    // file and Drain would block forever.
    input.Close();
    outputFile.Close();
    out.write.Close();
    err.write.Close();
    if (pid < 0) {
        r.err = "could not start " + program;
        return r;
    }
    // Both outputs are drained before waiting, since a program blocked on a full pipe would never
    // exit.
    Drain(out.read, err.read, r);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// m_errDir is declared before m_errPath, so the directory exists when the path is built; without a
// directory the path is empty and nothing is started.
ChildProcess::ChildProcess(const std::vector<std::string>& argv)
    : m_errPath(m_errDir.Path().empty() ? std::string() : m_errDir.File("stderr")) {
    int pipeFds[2];
    // On any early return m_pid stays -1, so Running() is false.
    if (argv.empty() || m_errPath.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    // The copies keep the argument strings alive and writable until the exec.
    std::vector<std::string> copies = argv;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent closes its write end, so reads see end of file once the child and its descendants
    // close theirs.
    close(pipeFds[1]);
    if (m_pid < 0) {
        close(pipeFds[0]);
        return;
    }
    m_out = pipeFds[0];
}

// A process still running is signalled and then reaped, so no zombie outlives the object.
ChildProcess::~ChildProcess() {
    if (Running()) {
        Stop();
        Wait();
    }
    if (m_out >= 0) close(m_out);
}

// Bytes past the last newline stay buffered between calls; a final line without "\n" is not
// returned here, only by ReadRest.
bool ChildProcess::ReadLine(std::string& line) {
    for (;;) {
        if (const auto eol = m_buffer.find('\n'); eol != std::string::npos) {
            line = m_buffer.substr(0, eol);
            m_buffer.erase(0, eol + 1);
            return true;
        }
        char buf[4096];
        const ssize_t n = m_out < 0 ? 0 : read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
}

// Reads to end of file, then hands back everything buffered, unread complete lines included, and
// leaves the buffer empty.
std::string ChildProcess::ReadRest() {
    char buf[4096];
    for (ssize_t n; m_out >= 0 && (n = read(m_out, buf, sizeof buf)) > 0;) m_buffer.append(buf, static_cast<std::size_t>(n));
    std::string rest;
    rest.swap(m_buffer);
    return rest;
}

// The file is read at each call, so the result is whatever the child has written so far.
std::string ChildProcess::Err() const { return ReadAll(m_errPath); }

// Running() is checked first, so no signal goes to a pid that has already been reaped and may have
// been reused.
void ChildProcess::Stop() {
    if (Running()) kill(m_pid, SIGTERM);
}

// The status is kept after the first reap, so repeated calls return the same value without a
// second waitpid.
int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    if (!m_reaped) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m_status;
}

}  // namespace kestrane::test
