// SPDX-License-Identifier: Apache-2.0
#include "site/todays_page.h"

#include <algorithm>
#include <array>
#include <limits>

#include "site/json_object_span.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

enum class LetterCase { kExact, kAnyCase };

// How a page wraps its data object: the words before it, a space between two
// words wherever the page may put white space (a script's or a tag's), the
// last word being the object's own "{".
struct Wrapper {
    std::string_view words;
    LetterCase letterCase;
    std::string_view requiredKey;  // a top-level key the object must hold to be the data, or empty
};

constexpr Wrapper kWrappers[] = {
    {"locals . mset ( {", LetterCase::kExact, {}},      // 2021 on
    {"yunData . setData ( {", LetterCase::kExact, {}},  // before 2021
    {"window . yunData = {", LetterCase::kExact, {}},   // older still
    {R"(<script id = "locals-data" type = "application/json" > {)", LetterCase::kAnyCase, {}},  // 2026
    // 2026 too: a bare object in a try block, where many another script
    // keeps objects of its own; only the one that knows the login state.
    {"try { {", LetterCase::kExact, "loginstate"},
};

constexpr std::size_t kWrapperCount = std::size(kWrappers);

// The work on candidates is bounded by a budget of bytes, a few times the
// page's size, so that the scan stays linear whatever the page holds. Each
// candidate is charged what may be read for it: one whose braces close, its
// span twice (matched, then parsed); one whose braces do not close, the whole
// window the matcher may have read, since it does not say where it stopped.
// Without the budget, a page of a million wrapper openings before a string
// that never ends would be read to the 4 MiB limit once per opening.
// Resuming the scan past a failed window would keep it linear too, but would
// pass over a real object that follows a broken one within 4 MiB. On an
// ordinary page the spans that close do not overlap and only a few fail, so
// the budget is never reached; a page that exhausts it gives nothing.
constexpr std::size_t kBudgetPerPageByte = 4;

bool IsWordByte(char c) { return IsAsciiAlnum(c) || c == '_' || c == '$'; }

bool SameWord(std::string_view text, std::string_view word, LetterCase letterCase) {
    return letterCase == LetterCase::kExact ? text.starts_with(word) : StartsWithIgnoringAsciiCase(text, word);
}

struct WordList {
    std::array<std::string_view, 16> words{};
    std::size_t count = 0;
};

WordList SplitWords(std::string_view words) {
    WordList list;
    while (!words.empty() && list.count < list.words.size()) {
        const std::size_t space = words.find(' ');
        list.words[list.count++] = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    return list;
}

// The next place at or after `from` where `word` starts, not in the middle
// of a longer word (so "retry" holds no "try").
std::size_t FindFirstWord(std::string_view page, std::string_view word, LetterCase letterCase, std::size_t from) {
    const char lower = AsciiLower(word.front()), upper = AsciiUpper(word.front());
    const auto next = [&](std::size_t at) {
        if (letterCase == LetterCase::kExact) return page.find(word, at);
        // One byte ("<" has no case) goes through memchr; two are compared byte by byte.
        if (lower == upper) return page.find(lower, at);
        const char anyCase[] = {lower, upper};
        return page.find_first_of(std::string_view(anyCase, 2), at);
    };
    for (std::size_t at = next(from); at != std::string_view::npos; at = next(at + 1)) {
        if (!SameWord(page.substr(at), word, letterCase)) continue;
        if (at > 0 && IsWordByte(word.front()) && IsWordByte(page[at - 1])) continue;
        return at;
    }
    return std::string_view::npos;
}

// Where the object's "{" stands when the wrapper's words follow each other
// from `at` (where the first one stands), or npos. Two words that would run
// into one (`<script` `id`) need white space between them.
std::size_t ObjectAfterWords(std::string_view page, std::size_t at, const WordList& list, LetterCase letterCase) {
    at += list.words[0].size();
    for (std::size_t k = 1; k < list.count; ++k) {
        const std::size_t before = at;
        while (at < page.size() && IsAsciiSpace(page[at])) ++at;
        const std::string_view word = list.words[k];
        const bool joined = IsWordByte(list.words[k - 1].back()) && IsWordByte(word.front());
        if (joined && at == before) return std::string_view::npos;
        if (!SameWord(page.substr(at), word, letterCase)) return std::string_view::npos;
        if (k + 1 == list.count) return at;
        at += word.size();
    }
    return std::string_view::npos;
}

// One wrapper's walk through the page: where its next object opens.
class WrapperScan {
public:
    WrapperScan() = default;
    explicit WrapperScan(const Wrapper& wrapper) : m_wrapper(&wrapper), m_words(SplitWords(wrapper.words)) {}

    const Wrapper& Rule() const { return *m_wrapper; }
    std::size_t Open() const { return m_open; }

    // Moves to the wrapper's next object in `page`; Open() is npos when there
    // is none. Each search starts past the last wrapper found, so the page
    // is read once per wrapper, plus the white space between its words.
    void Advance(std::string_view page) {
        while (true) {
            const std::size_t at = FindFirstWord(page, m_words.words[0], m_wrapper->letterCase, m_from);
            if (at == std::string_view::npos) {
                m_open = m_from = std::string_view::npos;
                return;
            }
            m_from = at + 1;
            m_open = ObjectAfterWords(page, at, m_words, m_wrapper->letterCase);
            if (m_open != std::string_view::npos) return;
        }
    }

private:
    const Wrapper* m_wrapper = nullptr;
    WordList m_words;
    std::size_t m_from = 0;
    std::size_t m_open = std::string_view::npos;
};

std::optional<ShareData> ScanPage(std::string_view page) {
    std::array<WrapperScan, kWrapperCount> scans;
    for (std::size_t k = 0; k < kWrapperCount; ++k) {
        scans[k] = WrapperScan(kWrappers[k]);
        scans[k].Advance(page);
    }
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    std::size_t budget = page.size() <= (most - kMaxShareObjectBytes) / kBudgetPerPageByte
                             ? kBudgetPerPageByte * page.size() + kMaxShareObjectBytes
                             : most;
    while (true) {
        // The wrappers' objects in the order they stand in the page.
        WrapperScan& scan = *std::min_element(scans.begin(), scans.end(),
                                              [](const WrapperScan& a, const WrapperScan& b) { return a.Open() < b.Open(); });
        const std::size_t open = scan.Open();
        if (open == std::string_view::npos) return std::nullopt;
        const std::size_t window = std::min(kMaxShareObjectBytes, page.size() - open);
        if (window > budget) return std::nullopt;
        const auto span = MatchJsonObject(page, open, {kMaxShareObjectBytes, kMaxShareObjectDepth});
        if (span) {
            budget -= std::min(budget, 2 * span->size());
            if (auto data = ReadShareObject(*span, scan.Rule().requiredKey)) return data;
        } else {
            budget -= window;
        }
        scan.Advance(page);
    }
}

}  // namespace

std::optional<ShareData> ReadShareData(std::string_view page) {
    // The matcher's stack and the parser can run out of memory: no data, as
    // for any other page that could not be read.
    try {
        return ScanPage(page);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kestrane
