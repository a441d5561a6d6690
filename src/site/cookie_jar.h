// SPDX-License-Identifier: Apache-2.0
#pragma once

// The user's sign-in cookies for the share site, read from a file the user
// exported from a browser (--cookies FILE), and which of them go to a URL.
// The jar is read-only: nothing a server answers changes it, and it is never
// written back.
//
// Two file forms are read, as browser exporters, curl, wget and aria2 write
// them:
//   - Netscape cookies.txt: one cookie a line, seven TAB-separated fields
//     "domain  includeSubdomains  path  secure  expires  name  value" (the
//     value runs to the end of the line; a line of six fields has an empty
//     value). "#HttpOnly_" before the domain marks a cookie; any other line
//     beginning "#", and a blank line, is a comment. Lines end in LF or CR LF.
//   - One Cookie header line, "name=value; name2=value2", "Cookie:" before it
//     or not: a file whose first line that is not blank is no Netscape line
//     (it holds no TAB and does not begin "#") and holds a "=". Its cookies
//     belong to no domain of their own: see HeaderFor.
// The file is hostile as any input: a cookie that could break the header it
// goes into (a control byte in its name or value, ";" in either, "=" in its
// name, an empty name), or whose domain is no host name, is passed over.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The user's cookies for one request: the Cookie header value that goes to
// `url`, or empty when none does.
using CookiesFor = std::function<std::string(std::string_view url)>;

struct JarCookie {
    std::string domain{};   // lower case, no leading dot; for a header-line cookie: empty (see HeaderFor)
    bool hostOnly = false;  // true: only the exact host (Netscape field 2 "FALSE")
    std::string path = "/";
    bool secure = false;
    std::int64_t expires = 0;  // Unix seconds; 0: a session cookie, never expires
    std::string name{}, value{};
};

// A jar holds at most this many cookies; a cookie's name and value together
// hold at most kMaxJarCookieBytes.
inline constexpr std::size_t kMaxJarCookies = 3000;
inline constexpr std::size_t kMaxJarCookieBytes = 8 * 1024;

// True when `cookie` may go into a jar: a name that is a token (letters,
// digits and !#$%&'*+-.^_`|~; no blank, no "="), a value without a control
// byte (0x00-0x1F, 0x7F) or ";",
// together at most kMaxJarCookieBytes; a path that begins "/" and holds no
// control byte; a domain that is empty, an IP address, or labels of letters,
// digits, "-" and "_" between dots (a leading dot, a final dot and letter
// case aside).
bool IsJarCookie(const JarCookie& cookie);

// A value type: a copy is independent.
class CookieJar {
public:
    // The Cookie header value for a request to `url` ("a=1; b=2"), or empty when no cookie goes there.
    // A cookie goes when the url's host domain-matches it (RFC 6265 5.1.3: equal, or a name ending in
    // "." + domain that is no IP address; a host-only cookie only to the equal host), the path matches
    // (5.1.4), it is not expired at `now`, and, when secure, only if the url is https. Header-line cookies
    // (domain empty) go to the registrable domain of `shareHost` (SiteOf) and its subdomains; to exactly
    // `shareHost` when that is an IP address or has no registrable domain (a public suffix, "localhost").
    // Order: longer paths first, then file order. A cookie whose domain is a public suffix
    // (psl_is_public_suffix, e.g. "com", "co.uk") matches nothing, unless it is host-only: then it goes to
    // that exact host alone, as RFC 6265 5.3 lets a site on such a name have its own cookies.
    // Nothing goes to a url that is not http or https, or that cannot be parsed. The value holds no CR,
    // LF or NUL, whatever the jar holds.
    std::string HeaderFor(std::string_view url, std::string_view shareHost,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
    bool Empty() const { return m_cookies.empty(); }
    std::size_t Size() const { return m_cookies.size(); }
    // In the order they were added.
    const std::vector<JarCookie>& Cookies() const { return m_cookies; }
    // Adds `cookie` with its domain in one spelling (lower case, without a
    // leading dot: such a dot makes it a domain cookie). A cookie with the
    // same domain, host-only flag, path and name as one the jar holds takes
    // that one's place, as a later line of a file overrides an earlier one.
    // Nothing is added when the cookie is no IsJarCookie, or when it is new
    // and the jar already holds kMaxJarCookies.
    void Add(JarCookie cookie);
    // Add, saying whether the cookie went in (added or in another's place).
    bool TryAdd(JarCookie cookie);

private:
    std::vector<JarCookie> m_cookies;
};

struct CookieFileLoad {
    std::optional<CookieJar> jar;   // nothing when the file could not be used at all
    std::string problem;            // why not, in words for a person; never quotes a cookie value
    std::size_t skippedLines = 0;   // lines that were neither comments nor usable cookies
    bool othersCanRead = false;     // group or others may read the file (mode & 044)
};

inline constexpr std::size_t kMaxSignInCookieFileBytes = std::size_t{1} << 20;  // 1 MiB

// The cookies of the file at `path`, read through ReadSmallRegularFile: it
// never waits on a FIFO or device. A file that cannot be used gives no jar
// and a `problem` that reads after the file's name: "cannot be opened:
// <strerror>", "cannot be read: <strerror>", "is not a regular file", "is
// over 1 MiB", or "holds no cookies" when not one line of it is a usable
// cookie. In the header-line form each cookie passed over counts as a
// skipped line.
CookieFileLoad LoadCookieFile(const std::string& path);

// The same rules on bytes already read (for tests and fuzzing); `othersCanRead` is false.
CookieFileLoad ReadCookieText(std::string_view bytes);

}  // namespace kestrane
