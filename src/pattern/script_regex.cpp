// SPDX-License-Identifier: Apache-2.0
#include "pattern/script_regex.h"

#include "automation/component_library.h"
#include "automation/dispatch.h"
#include "automation/script_regexp_names.h"

namespace kestrane {

namespace {
constexpr CallKind kGet = CallKind::kGet;
constexpr CallKind kPut = CallKind::kPut;
constexpr CallKind kMethod = CallKind::kMethod;
}  // namespace

// The match collection of an earlier search is released before a new instance replaces the old
// one, so no count or match can outlive the instance it came from; the count is reset only once
// creation has succeeded.
bool ScriptRegex::Create(const Text& pattern, std::optional<bool> ignoreCase, std::optional<bool> multiline,
                         std::optional<bool> global) {
    m_matchCollection.Release();
    m_regexObject = CreateComponent(kScriptRegExpProgId);
    if (!m_regexObject) return false;
    m_matchCount = 0;
    // Each setter's result is ignored: a flag or pattern the component refuses shows up later only
    // as 0 matches from Execute.
    CallMember(m_regexObject, regexp_member::kIgnoreCase, kPut, {Variant(ignoreCase.value_or(true))});
    CallMember(m_regexObject, regexp_member::kMultiline, kPut, {Variant(multiline.value_or(true))});
    CallMember(m_regexObject, regexp_member::kGlobal, kPut, {Variant(global.value_or(true))});
    CallMember(m_regexObject, regexp_member::kPattern, kPut, {TextArg(pattern)});
    return true;
}

// Without an instance, the empty text is returned here rather than a call being made on a null
// reference.
Text ScriptRegex::GetPattern() {
    if (!m_regexObject) return {};
    return CallForText(m_regexObject, regexp_member::kPattern, kGet);
}

Text ScriptRegex::Replace(const Text& source, const Text& replacement) {
    return CallForText(m_regexObject, regexp_member::kReplace, kMethod, {TextArg(source), TextArg(replacement)});
}

std::int32_t ScriptRegex::Execute(const Text& source) {
    // Each search replaces the kept collection, so later MatchText and SubmatchText calls read
    // this search's matches only.
    m_matchCollection = CallForObject(m_regexObject, regexp_member::kExecute, kMethod, {TextArg(source)});
    m_matchCount = CallForInt(m_matchCollection, collection_member::kCount, kGet);
    return m_matchCount;
}

Text ScriptRegex::MatchText(std::int32_t matchIndex) {
    // The caller's 1-based index becomes the component's 0-based Item: matchIndex 1 asks for
    // Item(0).
    ObjectRef match = CallForObject(m_matchCollection, collection_member::kItem, kGet, {Variant(matchIndex - 1)});
    return CallForText(match, match_member::kValue, kGet);
}

Text ScriptRegex::SubmatchText(std::int32_t matchIndex, std::int32_t submatchIndex) {
    ObjectRef match = CallForObject(m_matchCollection, collection_member::kItem, kGet, {Variant(matchIndex - 1)});
    ObjectRef subMatches = CallForObject(match, match_member::kSubMatches, kGet);
    // The group index is 1-based as well: submatchIndex 2 reads Item(1) of the match's SubMatches.
    return CallForText(subMatches, collection_member::kItem, kGet, {Variant(submatchIndex - 1)});
}

std::int32_t ScriptRegex::SubmatchCount() {
    // The guard keeps Item(0) from being asked of an empty collection; the count comes from the
    // first match's SubMatches.
    if (m_matchCount == 0) return 0;
    ObjectRef match = CallForObject(m_matchCollection, collection_member::kItem, kGet, {Variant(std::int32_t{0})});
    ObjectRef subMatches = CallForObject(match, match_member::kSubMatches, kGet);
    return CallForInt(subMatches, collection_member::kCount, kGet);
}

}  // namespace kestrane
