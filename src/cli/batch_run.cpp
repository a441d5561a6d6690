// SPDX-License-Identifier: Apache-2.0
#include "cli/batch_run.h"

#include <exception>
#include <memory>
#include <utility>

#include "automation/component_library.h"
#include "cli/cli_report.h"
#include "cli/output_format.h"

namespace kestrane {

namespace {

// Items taken beyond the last printed, when reading a stream: enough for the
// workers to run past a slow address, bounded so that a batch's memory is too.
std::size_t StreamLookAhead(std::size_t jobs) { return 2 * jobs + 16; }

}  // namespace

BatchRun::BatchRun(const CliOptions& options, std::string aria2Secret, StandardInput input)
    : m_options(options),
      m_endpoint{options.aria2RpcUrl, std::move(aria2Secret), options.headers, options.aria2RpcProxy},
      m_input(input),
      m_givenCount(input == StandardInput::kRead ? 0 : options.addresses.size()),
      m_source(options.addresses, input),
      m_batch(m_givenCount > 1),
      m_progress(m_givenCount) {}

void BatchRun::Run() {
    // Addresses are read as the batch goes, so a result is printed before
    // standard input ends, and each entry is dropped once it is printed: the
    // memory a batch holds does not grow with its length.
    const auto take = [this](std::size_t i) { return TakeAddress(i); };
    const auto worker = [this] { return MakeWorker(); };
    const auto emit = [this](std::size_t i) { Emit(i); };
    if (m_input == StandardInput::kRead) {
        RunOrderedStream(take, m_options.jobs, StreamLookAhead(m_options.jobs), kMaxHeldResultBytes, worker, emit);
    } else {
        for (std::size_t i = 0; i < m_givenCount; ++i) TakeAddress(i);
        if (m_batch) m_progress.Show(0, m_entries.at(0).given);
        RunOrderedBatch(m_givenCount, m_options.jobs, kMaxHeldResultBytes, worker, emit);
    }
    m_progress.Clear();
}

CliExitStatus BatchRun::Outcome() const {
    if (m_aria2Failed) return kAria2Failed;
    if (m_skipped) return kSkipped;
    if (m_withoutLink) return kSomeWithoutLink;
    return kAllLinked;
}

std::optional<InputLine> BatchRun::NextLine(std::size_t index) {
    if (index == 0) {
        std::optional<InputLine> line = m_source.Next();
        if (line) m_readAhead = m_source.Next();
        m_batch = m_readAhead.has_value();
        return line;
    }
    if (m_readAhead) return std::exchange(m_readAhead, std::nullopt);
    return m_source.Next();
}

bool BatchRun::TakeAddress(std::size_t index) {
    std::optional<InputLine> line = NextLine(index);
    if (!line) return false;
    Entry entry;
    // Echoed on standard error (progress, a skipped line) without its code.
    entry.given = HideExtractionCodes(line->text);
    if (line->tooLong) {
        entry.pasted.problem = "a line over " + std::to_string(kMaxInputLineBytes / 1024) + " KiB";
    } else {
        entry.pasted = ExtractShareAddress(line->text);
    }
    entry.result.share = entry.pasted.address;
    entry.result.failure = "the parse did not finish";
    std::lock_guard lock(m_entriesMutex);
    m_entries.emplace(index, std::move(entry));
    return true;
}

BatchRun::Entry& BatchRun::EntryAt(std::size_t index) {
    std::lock_guard lock(m_entriesMutex);
    return m_entries.at(index);  // references stay valid while others come and go
}

Aria2Choices BatchRun::ChoicesFor(const Entry& entry) const { return Aria2Choices{m_options.checksum, entry.mirrors.keep}; }

BatchWork BatchRun::MakeWorker() {
    // Each worker parses on its own in-memory window; nothing writable is shared.
    InitializeComponentLibrary();
    auto window = std::make_shared<MemoryWindow>();
    return [this, window](std::size_t i) {
        Entry& entry = EntryAt(i);
        if (entry.pasted.problem.empty()) Parse(*window, entry, i);
        return HeldBytes(entry);
    };
}

std::size_t BatchRun::HeldBytes(const Entry& entry) {
    std::size_t bytes = entry.given.size() + entry.pasted.address.size() + entry.pasted.problem.size() +
                        entry.pasted.extractionCode.size() + entry.aria2Error.size() + StringBytes(entry.result);
    for (const std::string& refusal : entry.mirrors.refusals) bytes += refusal.size();
    return bytes;
}

void BatchRun::Parse(MemoryWindow& window, Entry& entry, std::size_t index) {
    try {
        ShareInput input{.address = entry.pasted.address, .code = ExtractionCodeFor(m_options.code, entry.pasted)};
        if (!m_options.userAgent.empty()) input.clientAgent = m_options.userAgent;
        entry.result = ParseShare(window, input);
    } catch (const std::exception& e) {
        entry.result.failure = std::string("the parse failed: ") + e.what();
        return;
    }
    if (HandsOverToAria2(m_options)) entry.mirrors = JudgeMirrors(entry.result, m_options.headers);
    if (!m_options.aria2RpcUrl.empty()) HandOverToAria2(entry, index);
}

void BatchRun::HandOverToAria2(Entry& entry, std::size_t index) {
    const auto download = MakeAria2Download(entry.result, ChoicesFor(entry));
    if (!download || download->uris.empty()) return;
    Aria2RpcAnswer answer = Aria2AddUri(m_endpoint, *download, "kestrane-" + std::to_string(index + 1));
    if (answer.error.empty()) {
        entry.result.gid = std::move(answer.gid);
    } else {
        entry.aria2Error = std::move(answer.error);
    }
}

void BatchRun::Emit(std::size_t index) {
    // Printed once and then dropped, with the page's name and all.
    const Entry entry = [&] {
        std::lock_guard lock(m_entriesMutex);
        return std::move(m_entries.extract(index).mapped());
    }();
    m_progress.Clear();
    if (entry.pasted.problem.empty()) {
        PrintResult(entry);
    } else {
        Report(entry.given, "skipped: " + entry.pasted.problem);
        m_skipped = true;
    }
    if (!m_batch) return;
    std::lock_guard lock(m_entriesMutex);
    if (const auto next = m_entries.find(index + 1); next != m_entries.end()) m_progress.Show(index + 1, next->second.given);
}

void BatchRun::PrintResult(const Entry& entry) {
    const ParseResult& result = entry.result;
    std::string out;
    switch (m_options.format) {
        case OutputFormat::kPlain: out = FormatPlain(result, m_batch, m_printed); break;
        case OutputFormat::kJson: out = FormatJson(result, m_batch); break;
        case OutputFormat::kAria2: out = FormatAria2(result, m_options.headers, ChoicesFor(entry)); break;
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    ++m_printed;

    const std::string& address = entry.pasted.address;
    for (const std::string& refusal : result.refusals) Report(address, refusal);
    for (const std::string& refusal : entry.mirrors.refusals) Report(address, refusal);
    if (!result.HasLink()) {
        Report(address, result.failure);
        m_withoutLink = true;
    } else if (HandsOverToAria2(m_options) && MakeAria2Download(result, ChoicesFor(entry))->uris.empty()) {
        Report(address, "no mirror may be handed to aria2");
        m_withoutLink = true;
    }
    if (!entry.aria2Error.empty()) {
        Report(address, entry.aria2Error);
        m_aria2Failed = true;
    }
}

}  // namespace kestrane
