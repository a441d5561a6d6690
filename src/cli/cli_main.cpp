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
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/aria2_rpc.h"
#include "cli/cli_options.h"
#include "cli/input_lines.h"
#include "cli/mirror_rules.h"
#include "cli/ordered_batch.h"
#include "cli/output_format.h"
#include "cli/parse_result.h"
#include "cli/pasted_address.h"
#include "cli/terminal_text.h"
#include "http/cookie_store.h"
#include "kestrane/version.h"
#include "automation/component_library.h"
#include "net/curl_session.h"
#include "process/runtime_error.h"
#include "process/standard_streams.h"
#include "text/ascii.h"

namespace {

using namespace kestrane;

enum ExitStatus : int {
    kAllLinked = 0,
    kSkipped = 1,
    kWrongUsage = 2,
    kSomeWithoutLink = 3,
    kAria2Failed = 4,
    kOutputFailed = 5,
};

// What a report says of its subject: enough to find the line, never a
// megabyte of pasted text echoed back.
std::string Shortened(std::string text) {
    constexpr std::size_t kMost = 300;
    if (text.size() <= kMost) return text;
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    text.resize(cut);
    return text + "…";
}

void Report(const std::string& subject, const std::string& message) {
    std::fprintf(stderr, "kestrane-cli: %s: %s\n", Shortened(TerminalSafe(subject)).c_str(), TerminalSafe(message).c_str());
}

// A "[3/10] <address>" line on standard error, kept up to date while a batch
// runs; only on a terminal that can take it.
class ProgressLine {
public:
    ProgressLine(bool enabled, std::size_t total) : m_enabled(enabled), m_total(total) {}
    void Show(std::size_t index, const std::string& address) {
        if (!m_enabled) return;
        if (m_total == 0) {  // a stream: its length is not known
            std::fprintf(stderr, "\r\033[K[%zu] %s", index + 1, TerminalSafe(address).c_str());
        } else {
            std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index + 1, m_total, TerminalSafe(address).c_str());
        }
        std::fflush(stderr);
    }
    void Clear() {
        if (!m_enabled) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    bool m_enabled;
    std::size_t m_total;  // 0 for a stream
};

bool TerminalTakesProgress() {
    if (!isatty(STDERR_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// One address of the batch: the text as given, what was found in it, and the
// parse once a worker has done it. Until a parse fills it in, an entry counts
// as one without a link.
struct BatchEntry {
    std::string given;
    PastedAddress pasted;
    ParseResult result;
    MirrorVerdict mirrors;  // with --aria2 and --aria2-rpc: the mirrors that may be handed over
    std::string aria2Error;
};

BatchEntry MakeEntry(const InputLine& line) {
    BatchEntry entry;
    entry.given = line.text;
    if (line.tooLong) {
        entry.pasted.problem = "a line over " + std::to_string(kMaxInputLineBytes / 1024) + " KiB";
    } else {
        entry.pasted = ExtractShareAddress(line.text);
    }
    entry.result.share = entry.pasted.address;
    entry.result.failure = "the parse did not finish";
    return entry;
}

// The addresses of the batch, one at a time: those on the command line, then
// the lines of standard input as they come (blank lines are passed over).
class AddressSource {
public:
    AddressSource(std::vector<std::string> given, bool readStdin) : m_given(std::move(given)), m_readStdin(readStdin) {}
    std::optional<InputLine> Next() {
        if (m_nextGiven < m_given.size()) return InputLine{std::move(m_given[m_nextGiven++]), false};
        InputLine line;
        while (m_readStdin && ReadInputLine(stdin, line)) {
            if (!line.tooLong) line.text = std::string(TrimAsciiSpace(line.text));
            if (!line.text.empty() || line.tooLong) return line;
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> m_given;
    std::size_t m_nextGiven = 0;
    bool m_readStdin;
};

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    std::string error;
    auto options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kestrane-cli: %s\n%s", TerminalSafe(error).c_str(), kCliUsage);
        return kWrongUsage;
    }
    if (options->help) {
        std::fputs(kCliHelp, stdout);
        return kAllLinked;
    }
    if (options->version) {
        std::printf("kestrane-cli %s\n", kVersion);
        return kAllLinked;
    }
    if (!LoadAria2Secret(*options, std::getenv(kAria2SecretVariable), error)) {
        std::fprintf(stderr, "kestrane-cli: %s\n", TerminalSafe(error).c_str());
        return kWrongUsage;
    }

    const bool readStdin = options->readStdin || (options->addresses.empty() && !isatty(STDIN_FILENO));
    if (!readStdin && options->addresses.empty()) {
        std::fputs(kCliUsage, stderr);
        return kWrongUsage;
    }
    // Addresses are read as the batch goes, so a result is printed before
    // standard input ends, and each entry is dropped once it is printed: the
    // memory a batch holds does not grow with its length.
    const std::size_t givenCount = readStdin ? 0 : options->addresses.size();
    AddressSource source(options->addresses, readStdin);
    std::mutex entriesMutex;
    std::unordered_map<std::size_t, BatchEntry> entries;  // taken and not yet printed
    const auto entryAt = [&](std::size_t i) -> BatchEntry& {
        std::lock_guard lock(entriesMutex);
        return entries.at(i);  // references stay valid while others come and go
    };
    // Whether results are printed as a batch (with "share:") is known once a
    // second address or the end of the input is seen: the first address
    // waits for that, and the line read ahead is kept for the second.
    bool batch = givenCount > 1;
    std::optional<InputLine> readAhead;
    const auto takeAddress = [&](std::size_t i) {
        std::optional<InputLine> line;
        if (i == 0) {
            line = source.Next();
            if (line) readAhead = source.Next();
            batch = readAhead.has_value();
        } else if (readAhead) {
            line = std::move(readAhead);
            readAhead.reset();
        } else {
            line = source.Next();
        }
        if (!line) return false;
        BatchEntry entry = MakeEntry(*line);
        std::lock_guard lock(entriesMutex);
        entries.emplace(i, std::move(entry));
        return true;
    };

    InitializeComponentLibrary();
    GlobalCookieStore = std::make_unique<CookieStore>();
    RegisterExitStep([] { GlobalCookieStore.reset(); });
    (void)InitializeCurl();  // before any worker starts; a failure shows in each fetch

    const bool toAria2 = !options->aria2RpcUrl.empty();
    const Aria2RpcEndpoint endpoint{options->aria2RpcUrl, options->aria2Secret, options->headers};
    const bool forAria2 = toAria2 || options->format == OutputFormat::kAria2;
    const auto choicesFor = [&](const BatchEntry& entry) { return Aria2Choices{options->checksum, entry.mirrors.keep}; };

    // Each worker parses on its own in-memory window; nothing writable is shared.
    const auto makeWorker = [&]() -> BatchWork {
        InitializeComponentLibrary();
        auto window = std::make_shared<MemoryWindow>();
        return [&, window](std::size_t i) {
            BatchEntry& entry = entryAt(i);
            if (!entry.pasted.problem.empty()) return;
            try {
                entry.result = ParseShare(*window, entry.pasted.address);
            } catch (const std::exception& e) {
                entry.result.failure = std::string("the parse failed: ") + e.what();
                return;
            }
            if (forAria2) entry.mirrors = JudgeMirrors(entry.result, options->headers);
            if (!toAria2) return;
            if (const auto download = MakeAria2Download(entry.result, choicesFor(entry)); download && !download->uris.empty()) {
                Aria2RpcAnswer answer = Aria2AddUri(endpoint, *download, "kestrane-" + std::to_string(i + 1));
                if (answer.error.empty()) {
                    entry.result.gid = std::move(answer.gid);
                } else {
                    entry.aria2Error = std::move(answer.error);
                }
            }
        };
    };

    ProgressLine progress(TerminalTakesProgress(), givenCount);
    bool skipped = false, withoutLink = false, aria2Failed = false;
    std::size_t parsed = 0;
    const auto emit = [&](std::size_t i) {
        // Printed once and then dropped, with the page's name and all.
        const BatchEntry entry = [&] {
            std::lock_guard lock(entriesMutex);
            return std::move(entries.extract(i).mapped());
        }();
        progress.Clear();
        if (!entry.pasted.problem.empty()) {
            Report(entry.given, "skipped: " + entry.pasted.problem);
            skipped = true;
        } else {
            const ParseResult& result = entry.result;
            std::string out;
            switch (options->format) {
                case OutputFormat::kPlain: out = FormatPlain(result, batch, parsed); break;
                case OutputFormat::kJson: out = FormatJson(result, batch); break;
                case OutputFormat::kAria2: out = FormatAria2(result, options->headers, choicesFor(entry)); break;
            }
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
            ++parsed;
            if (!entry.pasted.extractionCode.empty()) {
                Report(entry.pasted.address, "extraction code \"" + entry.pasted.extractionCode +
                                                 "\" ignored: extraction codes are not supported");
            }
            for (const std::string& refusal : result.refusals) Report(entry.pasted.address, refusal);
            for (const std::string& refusal : entry.mirrors.refusals) Report(entry.pasted.address, refusal);
            if (!result.HasLink()) {
                Report(entry.pasted.address, result.failure);
                withoutLink = true;
            } else if (forAria2 && MakeAria2Download(result, choicesFor(entry))->uris.empty()) {
                Report(entry.pasted.address, "no mirror may be handed to aria2");
                withoutLink = true;
            }
            if (!entry.aria2Error.empty()) {
                Report(entry.pasted.address, entry.aria2Error);
                aria2Failed = true;
            }
        }
        if (!batch) return;
        std::lock_guard lock(entriesMutex);
        if (const auto next = entries.find(i + 1); next != entries.end()) progress.Show(i + 1, next->second.given);
    };

    if (readStdin) {
        // Items taken beyond the last printed: enough for the workers to run
        // past a slow address, bounded so that a batch's memory is too.
        RunOrderedStream(takeAddress, options->jobs, 2 * options->jobs + 16, makeWorker, emit);
    } else {
        for (std::size_t i = 0; i < givenCount; ++i) takeAddress(i);
        if (batch) progress.Show(0, entries.at(0).given);
        RunOrderedBatch(givenCount, options->jobs, makeWorker, emit);
    }
    progress.Clear();
    RunExitSteps();
    // Results that never reached their reader (a full disk, a closed file)
    // must not look like success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("standard output", errno != 0 ? std::strerror(errno) : "write failed");
        return kOutputFailed;
    }
    if (aria2Failed) return kAria2Failed;
    if (skipped) return kSkipped;
    if (withoutLink) return kSomeWithoutLink;
    return kAllLinked;
}
