// SPDX-License-Identifier: Apache-2.0
#include "cli/batch_run.h"

#include <exception>
#include <memory>
#include <utility>

#include "automation/component_library.h"
#include "cli/cli_report.h"
#include "cli/output_format.h"
#include "net/network_policy.h"
#include "net/curl_network_guard.h"
#include "net/site_names.h"
#include "window/signed_in_links.h"

namespace kestrane {

namespace {

// Items taken beyond the last printed, when reading a stream: enough for the
// workers to run past a slow address, bounded so that a batch's memory is too.
std::size_t StreamLookAhead(std::size_t jobs) { return 2 * jobs + 16; }

}  // namespace

BatchRun::BatchRun(const CliOptions& options, std::string aria2Secret, StandardInput input, const CookieJar* cookies)
    : m_options(options),
      m_cookies(cookies),
      m_endpoint{options.aria2RpcUrl, std::move(aria2Secret), options.headers, options.aria2RpcProxy},
      m_pace(options.rate.value_or(kDefaultPublicRate)),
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
    FileResult& file = entry.files.emplace_back();
    file.result.share = entry.pasted.address;
    file.result.failure = "the parse did not finish";
    std::lock_guard lock(m_entriesMutex);
    m_entries.emplace(index, std::move(entry));
    return true;
}

BatchRun::Entry& BatchRun::EntryAt(std::size_t index) {
    std::lock_guard lock(m_entriesMutex);
    return m_entries.at(index);  // references stay valid while others come and go
}

Aria2Choices BatchRun::ChoicesFor(const FileResult& file) const { return Aria2Choices{m_options.checksum, file.mirrors.keep}; }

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
                        entry.pasted.extractionCode.size();
    for (const FileResult& file : entry.files) {
        bytes += file.aria2Error.size() + StringBytes(file.result);
        for (const std::string& refusal : file.mirrors.refusals) bytes += refusal.size();
    }
    return bytes;
}

ParseResult BatchRun::ParseOrStop(MemoryWindow& window, const Entry& entry) {
    const std::optional<std::string> host = UrlHost(entry.pasted.address);
    // The share's site, found only once a site is stopped or stops: the
    // Public Suffix List is not loaded for a run the site never limits.
    std::optional<std::string> siteOfShare;
    const auto site = [&]() -> const std::string& {
        if (!siteOfShare) siteOfShare = host ? SiteOf(*host) : std::string();
        return *siteOfShare;
    };
    const auto stoppedBy = [&]() -> std::optional<ParseResult> {
        if (!m_pace.AnyStopped()) return std::nullopt;
        std::lock_guard lock(m_stopMutex);
        const auto it = m_stopReasons.find(site());
        if (it == m_stopReasons.end()) return std::nullopt;
        return it->second;
    };
    const auto toldAsStopped = [&](const ParseResult& stopper) {
        ParseResult r;
        r.share = entry.pasted.address;
        r.failure = stopper.failure + " (this run asks that site nothing more)";
        r.reasonCode = stopper.reasonCode;
        r.errorNumber = stopper.errorNumber;
        return r;
    };
    if (const auto stopper = stoppedBy()) return toldAsStopped(*stopper);

    ShareInput input{.address = entry.pasted.address,
                     .code = ExtractionCodeFor(m_options.code, entry.pasted),
                     .cookies = m_cookies,
                     .pace = &m_pace};
    if (!m_options.userAgent.empty()) input.clientAgent = m_options.userAgent;
    if (!m_options.downloadAgent.empty()) input.downloadAgent = m_options.downloadAgent;
    // Sites that ban accounts for going too fast are public ones; a share on
    // this machine or the local network is the user's own, and goes at full
    // speed unless --rate says otherwise. A name is judged by the least
    // private of its addresses, as a share reached through a proxy is.
    input.paced = m_options.rate ? *m_options.rate > 0
                                 : !host || ClassifyHost(*host, HostClassRule::kLeastPrivate).value_or(AddressClass::kPublic) ==
                                                AddressClass::kPublic;
    ParseResult r = ParseShare(window, input);

    const auto stops = [](const ParseResult& file) {
        return file.reasonCode == "rate-limited" || file.reasonCode == "captcha" || file.reasonCode == "ip-banned";
    };
    const ParseResult* stopper = stops(r) ? &r : nullptr;
    for (const ParseResult& more : r.moreFiles) {
        if (stopper == nullptr && stops(more)) stopper = &more;
    }
    if (stopper != nullptr && !site().empty()) {
        std::lock_guard lock(m_stopMutex);
        m_stopReasons.emplace(site(), *stopper);
        m_pace.Stop(site());
    } else if (const auto other = stoppedBy()) {
        // Another worker stopped the site while this parse ran: a file whose
        // request was not sent for that is told so, with that reason; what
        // the site did answer stands.
        const auto relabel = [&](ParseResult& file) {
            if (file.failure.find(kNotAskedWords) == std::string::npos) return;
            ParseResult told = toldAsStopped(*other);
            file.failure = std::move(told.failure);
            file.reasonCode = std::move(told.reasonCode);
            file.errorNumber = told.errorNumber;
        };
        relabel(r);
        for (ParseResult& more : r.moreFiles) relabel(more);
    }
    return r;
}

void BatchRun::Parse(MemoryWindow& window, Entry& entry, std::size_t index) {
    ParseResult result;
    try {
        result = ParseOrStop(window, entry);
    } catch (const std::exception& e) {
        entry.files.front().result.failure = std::string("the parse failed: ") + e.what();
        return;
    }
    std::vector<ParseResult> more = std::move(result.moreFiles);
    result.moreFiles.clear();
    entry.files.clear();
    entry.files.push_back({.result = std::move(result)});
    for (ParseResult& file : more) entry.files.push_back({.result = std::move(file)});
    for (std::size_t f = 0; f < entry.files.size(); ++f) {
        FileResult& file = entry.files[f];
        if (HandsOverToAria2(m_options)) file.mirrors = JudgeMirrors(file.result, m_options.headers);
        if (!m_options.aria2RpcUrl.empty()) {
            std::string id = "kestrane-" + std::to_string(index + 1);
            if (entry.files.size() > 1) id += "-" + std::to_string(f + 1);
            HandOverToAria2(file, id);
        }
    }
}

void BatchRun::HandOverToAria2(FileResult& file, const std::string& id) {
    const auto download = MakeAria2Download(file.result, ChoicesFor(file));
    if (!download || download->uris.empty()) return;
    Aria2RpcAnswer answer = Aria2AddUri(m_endpoint, *download, id);
    if (answer.error.empty()) {
        file.result.gid = std::move(answer.gid);
    } else {
        file.aria2Error = std::move(answer.error);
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
    const std::string& address = entry.pasted.address;
    for (const std::string& folder : entry.files.front().result.skippedFolders) {
        Report(address, "the folder \"" + folder + "\" is skipped: only the share's top-level files are given");
    }
    if (const std::size_t more = entry.files.front().result.filesNotAskedFor; more > 0) {
        Report(address, std::to_string(more) + " more file(s) were not asked for: at most " +
                            std::to_string(kMaxLinkedFilesPerShare) + " files of a share get their links");
    }
    for (const std::string& refusal : entry.files.front().result.refusals) Report(address, refusal);
    for (const FileResult& file : entry.files) PrintFile(entry, file);
}

void BatchRun::PrintFile(const Entry& entry, const FileResult& file) {
    const ParseResult& result = file.result;
    // The files of one share are told apart like the shares of a batch.
    const bool blocks = m_batch || entry.files.size() > 1;
    std::string out;
    switch (m_options.format) {
        case OutputFormat::kPlain: out = FormatPlain(result, blocks, m_printed); break;
        case OutputFormat::kJson: out = FormatJson(result, blocks); break;
        case OutputFormat::kAria2: out = FormatAria2(result, m_options.headers, ChoicesFor(file)); break;
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    ++m_printed;

    // Several files of one share are told by their names.
    const std::string subject = entry.files.size() > 1 ? entry.pasted.address + " " + result.name : entry.pasted.address;
    for (const std::string& refusal : file.mirrors.refusals) Report(subject, refusal);
    if (!result.HasLink()) {
        Report(subject, result.failure);
        m_withoutLink = true;
    } else if (const auto download = MakeAria2Download(result, ChoicesFor(file));
               HandsOverToAria2(m_options) && (!download || download->uris.empty())) {
        Report(subject, "no mirror may be handed to aria2");
        m_withoutLink = true;
    }
    if (!file.aria2Error.empty()) {
        Report(subject, file.aria2Error);
        m_aria2Failed = true;
    }
}

}  // namespace kestrane
