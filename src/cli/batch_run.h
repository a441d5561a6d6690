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
#include <vector>

#include "cli/aria2_rpc.h"
#include "cli/cli_options.h"
#include "cli/input_lines.h"
#include "cli/mirror_rules.h"
#include "cli/ordered_batch.h"
#include "cli/parse_result.h"
#include "window/pasted_address.h"
#include "cli/progress_line.h"
#include "net/request_pace.h"
#include "site/cookie_jar.h"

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
    // `aria2Secret` goes with --aria2-rpc; `cookies` (none: not signed in)
    // with --cookies. `options` and `cookies` must outlive the run.
    BatchRun(const CliOptions& options, std::string aria2Secret, StandardInput input, const CookieJar* cookies = nullptr);

    // Parses every address and prints each result as soon as it and all
    // before it are done. Returns when the last one is printed.
    void Run();

    // What the results came to: aria2 failed, over an address skipped, over
    // an address without a link, over all linked.
    CliExitStatus Outcome() const;

private:
    // One file's result, and what became of it on its way to aria2.
    struct FileResult {
        ParseResult result{};
        MirrorVerdict mirrors{};  // when handed over to aria2: the mirrors that may go
        std::string aria2Error{};
    };
    // One address of the batch: the text as given, what was found in it, and
    // the parse once a worker has done it. Until a parse fills it in, an
    // entry counts as one without a link.
    struct Entry {
        std::string given;
        PastedAddress pasted;
        // One result for each file the share gives: one, unless a signed-in
        // parse found several (their moreFiles are taken apart into these).
        std::vector<FileResult> files;
    };

    bool TakeAddress(std::size_t index);
    std::optional<InputLine> NextLine(std::size_t index);
    Entry& EntryAt(std::size_t index);
    BatchWork MakeWorker();
    static std::size_t HeldBytes(const Entry& entry);
    void Parse(MemoryWindow& window, Entry& entry, std::size_t index);
    ParseResult ParseOrStop(MemoryWindow& window, const Entry& entry);
    void HandOverToAria2(FileResult& file, const std::string& id);
    void Emit(std::size_t index);
    void PrintResult(const Entry& entry);
    void PrintFile(const Entry& entry, const FileResult& file);
    Aria2Choices ChoicesFor(const FileResult& file) const;

    const CliOptions& m_options;
    const CookieJar* const m_cookies;
    const Aria2RpcEndpoint m_endpoint;
    // Every worker's requests to one site take turns here; a site that has
    // limited us, wants a captcha or banned us is asked nothing more, and
    // each address of it left is told why at once.
    RequestPace m_pace;
    std::mutex m_stopMutex;
    std::unordered_map<std::string, ParseResult> m_stopReasons;  // by site: the result that stopped it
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
