// SPDX-License-Identifier: Apache-2.0
#include "http/cookie_exchange.h"

#include <vector>

#include "http/cookie_store.h"
#include "http/text_between.h"
#include "pattern/script_regex.h"
#include "text/ascii.h"
#include "automation/dispatch.h"
#include "automation/http_request_names.h"

namespace kestrane {

namespace {

// Group 1 takes the text up to the first "=", group 2 the text from there to the next ";"; the
// space after the colon is optional. "Set-Cookie: sid=ab12; Path=/" gives sid and ab12.
constexpr const char* kSetCookiePattern = "Set-Cookie: ?(.*?)=(.*?);";

Text AllResponseHeaders(const ObjectRef& requestObject) {
    return CallForText(requestObject, http_member::kGetAllResponseHeaders, CallKind::kMethod);
}

// A name or value with a control byte (a tab, CR, LF, ...) would break the
// Cookie header or be refused with it: such a cookie is neither stored nor sent.
bool IsCleanCookieText(const Text& t) { return !HasControlByte(t.View()); }

}  // namespace

// Builds "a=1; b=2; " from the stored cookies in the order they were added, with a trailing
// separator; cookies with a blank value are skipped.
bool AttachStoredCookies(const ObjectRef& requestObject, const Text& host) {
    if (!requestObject || !GlobalCookieStore) return false;
    std::vector<Text> names;
    GlobalCookieStore->GetCookieNames(host, names);
    Text header;
    for (const Text& name : names) {
        const Text value = GlobalCookieStore->GetCookie(host, name);
        if (value.IsBlank() || !IsCleanCookieText(name) || !IsCleanCookieText(value)) continue;
        header += name + "=" + value + "; ";
    }
    // When nothing qualifies, no Cookie header is set, so a header set earlier by hand stays as it
    // was.
    if (header.IsBlank()) return false;
    CallMember(requestObject, http_member::kSetRequestHeader, CallKind::kMethod, {TextArg(Text("Cookie")), TextArg(header)});
    return true;
}

bool StoreResponseCookies(const ObjectRef& requestObject, const Text& host) {
    ScriptRegex regex;
    if (!requestObject) return false;
    regex.Create(Text(kSetCookiePattern));
    regex.Execute(AllResponseHeaders(requestObject));
    const int count = regex.MatchCount();
    // True as soon as one header matched, even when every cookie is then skipped or no store
    // exists.
    if (count == 0) return false;
    // Matches are counted from 1, so the loop runs from 1 to count.
    for (int i = 1; i <= count; ++i) {
        const Text name = regex.SubmatchText(i, 1);
        const Text value = regex.SubmatchText(i, 2);
        if (!IsCleanCookieText(name) || !IsCleanCookieText(value)) continue;
        // Without a store the cookies are parsed but dropped.
        if (GlobalCookieStore) GlobalCookieStore->SetCookie(host, name, value);
    }
    return true;
}

Text ResponseCookieValue(const ObjectRef& requestObject, const Text& name) {
    // The first try expects a space after the colon; an empty result tries again without it,
    // fetching the headers a second time.
    Text value = TextBetween(AllResponseHeaders(requestObject), Text("Set-Cookie: ") + name + "=", Text(";"));
    if (value.IsEmpty()) value = TextBetween(AllResponseHeaders(requestObject), Text("Set-Cookie:") + name + "=", Text(";"));
    return value;
}

Text SetCookieLines(const ObjectRef& requestObject) {
    Text lines;
    // Only lines beginning exactly with "Set-Cookie:", in that letter case, are kept.
    for (const Text& line : AllResponseHeaders(requestObject).Split("\r\n")) {
        if (line.StartsWith("Set-Cookie:")) lines += line + "\r\n";
    }
    return lines;
}

}  // namespace kestrane
