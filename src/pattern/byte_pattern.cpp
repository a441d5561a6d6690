// SPDX-License-Identifier: Apache-2.0
#include "pattern/byte_pattern.h"

#include <boost/regex.hpp>

#include "pattern/lazy_span_plan.h"
#include "pattern/word_run_plan.h"

#include <new>
#include <stdexcept>
#include <string>

namespace kestrane {

// Null when the pattern failed to compile; otherwise plan, wordRun or regex does the matching,
// tried in that order by ForEachMatch, and the regex stays empty when a plan is set.
struct BytePattern::Compiled {
    std::optional<LazySpanPlan> plan;
    std::optional<WordRunPlan> wordRun;
    boost::regex regex;  // compiled only when there is no plan
};

// kBoostRegex skips both planners; under kFastest the lazy-span shape is tried before the word
// run, and only a pattern neither accepts is compiled by Boost.
BytePattern::BytePattern(std::string_view pattern, Engine engine) {
    if (engine == Engine::kFastest) {
        // Every pattern the planner accepts is valid Perl syntax: no need to compile it twice.
        if (auto plan = PlanLazySpan(pattern)) {
            m_compiled = std::make_unique<Compiled>(Compiled{std::move(plan), std::nullopt, boost::regex()});
            return;
        }
        if (auto wordRun = PlanWordRun(pattern)) {
            m_compiled = std::make_unique<Compiled>(Compiled{std::nullopt, std::move(wordRun), boost::regex()});
            return;
        }
    }
    try {
        // perl with mod_s gives Perl syntax with "." matching CR and LF; a compile error leaves
        // m_compiled null, so IsValid is false and ForEachMatch visits nothing.
        m_compiled = std::make_unique<Compiled>(
            Compiled{std::nullopt, std::nullopt, boost::regex(pattern.begin(), pattern.end(), boost::regex::perl | boost::regex::mod_s)});
    } catch (const std::exception&) {
        m_compiled.reset();
    }
}

BytePattern::~BytePattern() = default;
BytePattern::BytePattern(BytePattern&&) noexcept = default;
BytePattern& BytePattern::operator=(BytePattern&&) noexcept = default;

bool BytePattern::IsValid() const { return m_compiled != nullptr; }

// False for a word-run plan, though that matcher is linear too.
bool BytePattern::IsLinear() const { return m_compiled && m_compiled->plan; }

void BytePattern::ForEachMatch(std::string_view subject,
                               const std::function<void(const PatternMatch&)>& visit) const {
    if (!m_compiled) return;
    if (m_compiled->plan) {
        PatternMatch match;
        for (std::size_t from = 0; from <= subject.size();) {
            if (!FindLazySpanMatch(*m_compiled->plan, subject, from, match)) return;
            visit(match);
            // A match at 10 of 5 bytes sends the next search to 15, so matches never overlap.
            from = match.begin + match.groups[0].size();  // never empty: the head has a byte
        }
        return;
    }
    if (m_compiled->wordRun) {
        PatternMatch match;
        for (std::size_t from = 0; from <= subject.size();) {
            if (!FindWordRunMatch(*m_compiled->wordRun, subject, from, match)) return;
            visit(match);
            from = match.begin + match.groups[0].size();  // never empty: the literal has a byte
        }
        return;
    }
    const char* const first = subject.data();
    const char* const last = first + subject.size();
    const char* from = first;
    PatternMatch match;
    boost::cmatch found;
    for (;;) {
        auto flags = boost::match_default;
        // match_prev_avail lets anchors and word boundaries see the byte before `from`, so a later
        // search is not treated as the start of the text.
        if (from != first) flags |= boost::match_prev_avail;
        try {
            if (!boost::regex_search(from, last, found, m_compiled->regex, flags)) return;
        } catch (const std::runtime_error&) {
            return;  // complexity or stack bound reached: no further match
        } catch (const std::bad_alloc&) {
            return;
        }
        // Groups that took no part in the match stay as empty views.
        match.groups.assign(found.size(), std::string_view());
        for (std::size_t g = 0; g < found.size(); ++g) {
            if (found[g].matched) {
                match.groups[g] = std::string_view(found[g].first, static_cast<std::size_t>(found[g].length()));
            }
        }
        // The offset counts from the start of `subject`, not from `from`.
        match.begin = static_cast<std::size_t>(found[0].first - first);
        visit(match);
        // An empty match would find itself again: step over one byte, or stop at the end.
        if (found[0].second != found[0].first) {
            from = found[0].second;
        } else if (found[0].second != last) {
            // An empty match at 7 resumes the search at 8; one at the end of the text ends the
            // walk.
            from = found[0].second + 1;
        } else {
            return;
        }
    }
}

}  // namespace kestrane
