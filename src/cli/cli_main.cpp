// SPDX-License-Identifier: Apache-2.0
// kestrane-cli: the window's parse for scripts, terminals and download
// managers. Each address is parsed by the same parse command on an in-memory
// window, up to --jobs of them at once, each worker with a window of its own;
// the seven outputs are printed in UTF-8, in input order.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "automation/component_library.h"
#include "cli/aria2_secret.h"
#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "kestrane/version.h"
#include "net/curl_session.h"
#include "process/runtime_error.h"
#include "process/standard_streams.h"
#include "site/cookie_jar.h"

namespace {

using namespace kestrane;

int WrongUsage(const UsageError& wrong) {
    ReportProblem(wrong.message);
    std::fputs(kCliUsage, stderr);
    return kWrongUsage;
}

// Standard input is read with "-", or when no address is given and input
// is not a terminal (a pipe or a file); nothing when neither gives addresses.
std::optional<StandardInput> ChooseInput(const CliOptions& options) {
    if (options.readStdin || (options.addresses.empty() && !isatty(STDIN_FILENO))) return StandardInput::kRead;
    if (options.addresses.empty()) return std::nullopt;
    return StandardInput::kLeftAlone;
}

// The libraries every worker shares, set up before any worker starts. A
// libcurl that cannot start shows as a failure in each fetch.
void StartLibraries() {
    InitializeComponentLibrary();
    (void)InitializeCurl();
}

// Results that never reached their reader (a full disk, a closed file) must
// not look like success.
bool StandardOutputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    Report("standard output", errno != 0 ? std::strerror(errno) : "write failed");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    const auto parsed = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* wrong = std::get_if<UsageError>(&parsed)) return WrongUsage(*wrong);
    const CliOptions& options = std::get<CliOptions>(parsed);
    if (options.help) {
        std::fputs(kCliHelp, stdout);
        return kAllLinked;
    }
    if (options.version) {
        std::printf("kestrane-cli %s\n", kVersion);
        return kAllLinked;
    }
    auto secret = Aria2SecretFor(options, std::getenv(kAria2SecretVariable));
    if (const auto* wrong = std::get_if<UsageError>(&secret)) {
        ReportProblem(wrong->message);
        return kWrongUsage;
    }
    const auto input = ChooseInput(options);
    if (!input) {
        std::fputs(kCliUsage, stderr);
        return kWrongUsage;
    }

    std::optional<CookieJar> cookies;
    if (!options.cookiesFile.empty()) {
        CookieFileLoad load = LoadCookieFile(options.cookiesFile);
        if (!load.jar) {
            ReportProblem("--cookies " + options.cookiesFile + ": " + load.problem);
            return kWrongUsage;
        }
        if (load.othersCanRead) {
            Report(options.cookiesFile, "other users of this machine can read your sign-in: chmod 600 it");
        }
        if (load.skippedLines > 0) {
            Report(options.cookiesFile, std::to_string(load.skippedLines) + " line(s) held no cookie that can be sent, and were left out");
        }
        cookies = std::move(load.jar);
    }

    StartLibraries();
    BatchRun batch(options, std::move(std::get<std::string>(secret)), *input, cookies ? &*cookies : nullptr);
    batch.Run();
    RunExitSteps();
    return StandardOutputWritten() ? batch.Outcome() : kOutputFailed;
}
