// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runs the real kestrane-cli binary (and other programs the tests need), as a
// script would.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kestrane::test {

struct CliRun {
    int exitCode = -1;  // -1 when a signal ended the program or it could not be run
    std::string out;
    std::string err;
};

// A standard descriptor of the program that is run.
enum class StandardStream { kInput, kOutput, kError };

// How a program is run; the defaults capture both outputs and give it empty input.
struct RunOptions {
    // Standard input's bytes (a file of them, read from the start), then its end.
    std::string input{};
    // Descriptors the program starts without, as a shell's `<&-`, `>&-` and
    // `2>&-` leave them: nothing is fed or captured there.
    std::vector<StandardStream> closed{};
    // When not empty, standard output is this file, opened for writing (as
    // `>PATH`: created, or truncated), instead of being captured.
    std::string outputPath{};
};

// Runs `program` (a path; nothing goes through a shell) with the words
// `args`, and waits for it. Standard output and standard error are captured
// through pipes, never a terminal. When the program cannot be started,
// `exitCode` is -1 and `err` says why.
CliRun RunCliBinary(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

#ifdef KESTRANE_CLI_PATH
// Runs the kestrane-cli this build made.
inline CliRun RunCli(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return RunCliBinary(KESTRANE_CLI_PATH, args, options);
}
#endif

// A program started by a test, read from as it runs. Standard input is
// /dev/null; standard output is a pipe; standard error goes to a file.
// Destroying a process that still runs stops it with SIGTERM, by its pid.
class ChildProcess {
public:
    // Starts `argv[0]` (a path) with `argv`; `Running()` is false when it could not start.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return m_pid > 0 && !m_reaped; }
    pid_t Pid() const { return m_pid; }
    // The next line of standard output without its "\n"; false at its end.
    bool ReadLine(std::string& line);
    // The rest of standard output.
    std::string ReadRest();
    // Standard error so far.
    std::string Err() const;
    // Sends SIGTERM to the process; does not wait.
    void Stop();
    // Waits for the process to end: its exit status, or -1 when a signal ended it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
    int m_status = -1;
    std::string m_buffer;
    TempDir m_errDir;
    std::string m_errPath;
};

}  // namespace kestrane::test
