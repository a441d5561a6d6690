// SPDX-License-Identifier: Apache-2.0
#pragma once

// kestrane-cli's batch: the addresses taken as they come, parsed by up to
// --jobs workers, each on an in-memory window of its own, and printed in
// input order; with --aria2-rpc each file is handed to aria2 as it is parsed.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "cli/aria2_rpc.h"
#include "cli/cli_options.h"
#include "cli/input_lines.h"
#include "cli/mirror_rules.h"
#include "cli/ordered_batch.h"
#include "cli/parse_result.h"
#include "window/pasted_address.h"
#include "cli/progress_line.h"

namespace kestrane {

// kestrane-cli's exit statuses; the README and --help explain each.
enum CliExitStatus : int {
    kAllLinked = 0,
    kSkipped = 1,
    kWrongUsage = 2,
    kSomeWithoutLink = 3,
    kAria2Failed = 4,
    kOutputFailed = 5,
};

// The results waiting to be printed behind one not yet parsed are bounded in
// bytes (their strings' lengths) as well as in number: from this much on, no
// worker takes another address until the one holding them back is printed.
// It is eight results with a page cap's worth of file name each.
inline constexpr std::size_t kMaxHeldResultBytes = std::size_t{256} << 20;

class BatchRun {
public:
    // `aria2Secret` goes with --aria2-rpc. `options` must outlive the run.
    BatchRun(const CliOptions& options, std::string aria2Secret, StandardInput input);

    // Parses every address and prints each result as soon as it and all
    // before it are done. Returns when the last one is printed.
    void Run();

    // What the results came to: aria2 failed, over an address skipped, over
    // an address without a link, over all linked.
    CliExitStatus Outcome() const;

private:
    // One address of the batch: the text as given, what was found in it, and
    // the parse once a worker has done it. Until a parse fills it in, an
    // entry counts as one without a link.
    struct Entry {
        std::string given;
        PastedAddress pasted;
        ParseResult result;
        MirrorVerdict mirrors;  // when handed over to aria2: the mirrors that may go
        std::string aria2Error;
    };

    bool TakeAddress(std::size_t index);
    std::optional<InputLine> NextLine(std::size_t index);
    Entry& EntryAt(std::size_t index);
    BatchWork MakeWorker();
    static std::size_t HeldBytes(const Entry& entry);
    void Parse(MemoryWindow& window, Entry& entry, std::size_t index);
    void HandOverToAria2(Entry& entry, std::size_t index);
    void Emit(std::size_t index);
    void PrintResult(const Entry& entry);
    Aria2Choices ChoicesFor(const Entry& entry) const;

    const CliOptions& m_options;
    const Aria2RpcEndpoint m_endpoint;
    const StandardInput m_input;
    const std::size_t m_givenCount;  // addresses on the command line; 0 when reading a stream
    AddressSource m_source;

    std::mutex m_entriesMutex;
    std::unordered_map<std::size_t, Entry> m_entries;  // taken and not yet printed
    // Whether results are printed as a batch (with "share:") is known once a
    // second address or the end of the input is seen: the first address
    // waits for that, and the line read ahead is kept for the second.
    bool m_batch;
    std::optional<InputLine> m_readAhead;

    ProgressLine m_progress;
    std::size_t m_printed = 0;
    bool m_skipped = false;
    bool m_withoutLink = false;
    bool m_aria2Failed = false;
};

}  // namespace kestrane
