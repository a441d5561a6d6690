// SPDX-License-Identifier: Apache-2.0
#include "site/cookie_jar.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "files/small_file.h"
#include "net/curl_session.h"
#include "net/curl_string.h"
#include "net/host_addresses.h"
#include "net/site_names.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Besides letters, digits, dots and hyphens, "_" is let through.
bool IsDomainByte(char c) { return IsAsciiAlnum(c) || c == '.' || c == '-' || c == '_'; }

// What a header value may carry of a cookie's name or value.
bool IsHeaderSafe(std::string_view s) { return !HasControlByte(s) && s.find(';') == std::string_view::npos; }

// A cookie's domain in CanonicalHost's spelling, without its leading dot;
// empty when `domain` is no host name (an empty label: "..com", "a..b", ".")
// nor IP address.
std::string CookieDomain(std::string_view domain) {
    if (domain.starts_with('.')) domain.remove_prefix(1);
    std::string_view address = domain;
    // The brackets of "[::1]" are dropped only for the IP test. The name test below still sees
    // them and fails, so a bracketed domain passes only as an IP address.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
    const bool name = std::all_of(domain.begin(), domain.end(), IsDomainByte);
    if (!name && CanonicalIpText(address).empty()) return {};
    std::string canonical = CanonicalHost(std::string(domain));
    // This catches the empty labels the byte test lets through. For example, "..com" loses one dot
    // above, leaves ".com", and is refused here; "a..b" is refused for its "..".
    if (canonical.starts_with('.') || canonical.find("..") != std::string::npos) return {};
    return canonical;
}

bool IsIpAddress(const std::string& host) { return !CanonicalIpText(host).empty(); }

// RFC 6265 5.1.3, with a host and domain in CanonicalHost's spelling.
bool DomainMatches(const std::string& host, const std::string& domain, bool hostOnly) {
    // For example, host "pan.example.com" matches domain "example.com" because the byte before the
    // suffix is "."; "badexample.com" fails on its "d". IP addresses never match by suffix.
    if (host == domain) return true;
    if (hostOnly || host.size() <= domain.size() || IsIpAddress(host) || IsIpAddress(domain)) return false;
    return host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 5.1.4.
bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) return false;
    // For example, cookie path "/a" matches "/a" and "/a/b" but not "/ab". Cookie path "/a/"
    // matches "/a/b" through its trailing slash.
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

struct RequestTarget {
    bool https = false;
    std::string host;  // CanonicalHost
    std::string path;  // begins "/"
};

std::optional<RequestTarget> ReadRequestTarget(std::string_view url) {
    const CurlUrl parsed(curl_url());
    const std::string raw(url);
    // A NUL would cut c_str short, so curl would parse a different address than the one given;
    // such input is refused outright.
    if (!parsed || raw.find('\0') != std::string::npos ||
        curl_url_set(parsed.get(), CURLUPART_URL, raw.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = UrlPart(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    RequestTarget target;
    target.https = *scheme == "https";
    target.host = CanonicalHost(*host);
    target.path = UrlPart(parsed.get(), CURLUPART_PATH).value_or("/");
    // A missing or relative path is taken as "/" so that PathMatches has something to compare.
    if (!target.path.starts_with('/')) target.path = "/";
    // A host that CanonicalHost reduces to nothing gives no target, so no cookie goes to it.
    if (target.host.empty()) return std::nullopt;
    return target;
}

std::optional<bool> ReadFlag(std::string_view field) {
    // The flags are matched without regard to case, so "true" and "True" both read as TRUE.
    if (EqualIgnoringAsciiCase(field, "TRUE")) return true;
    if (EqualIgnoringAsciiCase(field, "FALSE")) return false;
    return std::nullopt;
}

// Whole seconds: "-12", "1767225600" or, as some exporters write it,
// "1767225600.25"; a number past the range is the range's end.
std::optional<std::int64_t> ReadExpiry(std::string_view field) {
    const bool negative = field.starts_with('-');
    if (negative) field.remove_prefix(1);
    const std::size_t point = field.find('.');
    std::string_view whole = field.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view fraction = field.substr(point + 1);
        // The fraction is only checked to be digits, then dropped. "1767225600." is accepted too,
        // since an empty fraction passes all_of.
        if (!std::all_of(fraction.begin(), fraction.end(), IsAsciiDigit)) return std::nullopt;
    }
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsAsciiDigit)) return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char c : whole) {
        const int digit = c - '0';
        // This saturates instead of overflowing: once another digit would pass the int64 maximum,
        // value stays at kMax.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    // "-0" reads as 0, which the jar treats as a session cookie. Any other negative number is
    // already expired.
    return negative ? -value : value;
}

// The fields of a Netscape line, split at its first six TABs: the seventh
// field, the value, runs to the end of the line.
std::optional<JarCookie> ReadNetscapeLine(std::string_view line) {
    if (line.starts_with(kHttpOnlyPrefix)) line.remove_prefix(kHttpOnlyPrefix.size());
    std::string_view fields[7];
    std::size_t count = 0;
    // The first six fields end at TABs. Once six are split, the rest of the line, TABs included,
    // becomes the value.
    while (count < 6) {
        const std::size_t tab = line.find('\t');
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos) {
            line = {};
            break;
        }
        line.remove_prefix(tab + 1);
        if (count == 6) fields[count++] = line;
    }
    // For example, "d\tTRUE\t/\tFALSE\t0\tn" stops at field 6 with count 6 and an empty value.
    // Five fields or fewer give no cookie.
    if (count < 6) return std::nullopt;  // six fields: an exporter that writes no empty value
    const std::optional<bool> subdomains = ReadFlag(fields[1]);
    const std::optional<bool> secure = ReadFlag(fields[3]);
    const std::optional<std::int64_t> expires = ReadExpiry(fields[4]);
    if (!subdomains || !secure || !expires || CookieDomain(fields[0]).empty()) return std::nullopt;
    JarCookie cookie;
    // The domain is stored as written; TryAdd puts it into CookieDomain's spelling.
    cookie.domain = fields[0];
    // A leading dot makes a domain cookie even when field 2 says FALSE.
    cookie.hostOnly = !*subdomains && !fields[0].starts_with('.');
    cookie.path = fields[2];
    cookie.secure = *secure;
    cookie.expires = *expires;
    cookie.name = fields[5];
    cookie.value = fields[6];
    if (!IsJarCookie(cookie)) return std::nullopt;
    return cookie;
}

bool IsBlankLine(std::string_view line) { return TrimAsciiBlanks(line).empty(); }

// A Cookie header's pairs into `jar`; each pair that is no usable cookie
// counts in `skipped`. An empty pair ("a=1;;b=2", a final ";") is no cookie.
void ReadHeaderLine(std::string_view line, CookieJar& jar, std::size_t& skipped) {
    line = TrimAsciiBlanks(line);
    constexpr std::string_view kHeaderName = "cookie:";
    // Without the prefix, the line is read as pairs all the same.
    if (StartsWithIgnoringAsciiCase(line, kHeaderName)) line.remove_prefix(kHeaderName.size());
    while (!line.empty()) {
        const std::size_t semicolon = line.find(';');
        const std::string_view pair = TrimAsciiBlanks(line.substr(0, semicolon));
        line = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        JarCookie cookie;
        if (equals != std::string_view::npos) {
            cookie.name = TrimAsciiBlanks(pair.substr(0, equals));
            cookie.value = TrimAsciiBlanks(pair.substr(equals + 1));
        }
        // For example, "Cookie: a=1; b; c=2" adds a and c and counts b, which has no "=", as
        // skipped. A refused or overflowing cookie is counted the same way.
        if (equals == std::string_view::npos || !IsJarCookie(cookie) || !jar.TryAdd(std::move(cookie))) ++skipped;
    }
}

// The lines of `bytes`, split at LF, each without one CR at its end.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        // Only one CR is removed, so "a\r\r\n" keeps one CR and the cookie check later refuses it
        // as a control byte.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Stopping when the bytes run out means a final LF adds no empty line: "a\r\nb\n" gives
        // "a" and "b".
        if (lf == std::string_view::npos) break;
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

bool IsHeaderLineForm(std::string_view firstLine) {
    return !firstLine.starts_with('#') && firstLine.find('\t') == std::string_view::npos &&
           firstLine.find('=') != std::string_view::npos;
}

// This keeps strerror(0) text out of the message when no errno was recorded.
std::string ErrorText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// RFC 7230's token: what a cookie's name may be (RFC 6265 4.1.1). A name
// with a blank in it is a line of another shape taken apart wrongly.
bool IsTokenName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return IsAsciiAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

}  // namespace

bool IsJarCookie(const JarCookie& cookie) {
    return IsTokenName(cookie.name) && IsHeaderSafe(cookie.name) &&
           IsHeaderSafe(cookie.value) && cookie.name.size() + cookie.value.size() <= kMaxJarCookieBytes &&
           cookie.path.starts_with('/') && !HasControlByte(cookie.path) &&
           (cookie.domain.empty() || !CookieDomain(cookie.domain).empty());
}

void CookieJar::Add(JarCookie cookie) { TryAdd(std::move(cookie)); }

bool CookieJar::TryAdd(JarCookie cookie) {
    if (!IsJarCookie(cookie)) return false;
    // The leading dot is read before CookieDomain removes it; afterwards it could not be seen.
    if (cookie.domain.starts_with('.')) cookie.hostOnly = false;
    cookie.domain = CookieDomain(cookie.domain);
    // The comparison uses the canonical domain, so ".Example.com" and "example.com" with the same
    // path and name are the same cookie.
    const auto same = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const JarCookie& held) {
        return held.name == cookie.name && held.domain == cookie.domain && held.hostOnly == cookie.hostOnly &&
               held.path == cookie.path;
    });
    if (same != m_cookies.end()) {
        *same = std::move(cookie);
        return true;
    }
    // The cap is checked only for new cookies, so a replacement still succeeds in a full jar and
    // keeps the old cookie's place.
    if (m_cookies.size() >= kMaxJarCookies) return false;
    m_cookies.push_back(std::move(cookie));
    return true;
}

std::string CookieJar::HeaderFor(std::string_view url, std::string_view shareHost,
                                 std::chrono::system_clock::time_point now) const {
    const std::optional<RequestTarget> target = ReadRequestTarget(url);
    if (!target || m_cookies.empty()) return {};
    const std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();

    // Where header-line cookies go: the share's registrable domain, or the
    // share's host alone when it has none.
    const std::string share = CanonicalHost(std::string(shareHost));
    const std::string shareSite = share.empty() ? std::string() : SiteOf(share);
    // Header-line cookies go only to the exact share host when it is an IP address or its site is
    // a public suffix.
    const bool shareHostOnly = IsIpAddress(share) || IsPublicSuffix(shareSite);

    const auto goes = [&](const JarCookie& c) {
        if (c.secure && !target->https) return false;
        // A cookie whose expiry equals the present second counts as expired.
        if (c.expires != 0 && c.expires <= nowSeconds) return false;
        if (!PathMatches(target->path, c.path)) return false;
        if (c.domain.empty()) {
            // A header-line cookie matches against the share's site as a domain cookie, or against
            // the share host alone.
            return !share.empty() && DomainMatches(target->host, shareHostOnly ? share : shareSite, shareHostOnly);
        }
        // A domain cookie on a public suffix would reach every site under it.
        if (!c.hostOnly && IsPublicSuffix(c.domain)) return false;
        return DomainMatches(target->host, c.domain, c.hostOnly);
    };
    std::vector<const JarCookie*> sent;
    for (const JarCookie& c : m_cookies) {
        if (goes(c)) sent.push_back(&c);
    }
    // The sort is stable, so cookies with paths of equal length keep jar order, which is the order
    // they were added.
    std::stable_sort(sent.begin(), sent.end(),
                     [](const JarCookie* a, const JarCookie* b) { return a->path.size() > b->path.size(); });
    std::string header;
    for (const JarCookie* c : sent) {
        if (!header.empty()) header += "; ";
        header += c->name;
        header += '=';
        header += c->value;
    }
    return header;
}

CookieFileLoad ReadCookieText(std::string_view bytes) {
    // The BOM is stripped before the form is chosen, so it cannot hide the first line's shape.
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    const std::vector<std::string_view> lines = SplitLines(bytes);
    const auto first = std::find_if_not(lines.begin(), lines.end(), IsBlankLine);
    CookieJar jar;
    CookieFileLoad load;
    // The first non-blank line decides the form for the whole file.
    if (first != lines.end() && IsHeaderLineForm(*first)) {
        // One line only: what follows it is no part of the header.
        ReadHeaderLine(*first, jar, load.skippedLines);
        // Every non-blank line after the header line counts as skipped.
        load.skippedLines += static_cast<std::size_t>(std::count_if(std::next(first), lines.end(), std::not_fn(IsBlankLine)));
    } else {
        for (const std::string_view line : lines) {
            // "#HttpOnly_" lines are not comments: ReadNetscapeLine drops the prefix and reads the
            // cookie.
            if (IsBlankLine(line) || (line.starts_with('#') && !line.starts_with(kHttpOnlyPrefix))) continue;
            std::optional<JarCookie> cookie = ReadNetscapeLine(line);
            if (!cookie || !jar.TryAdd(std::move(*cookie))) ++load.skippedLines;
        }
    }
    // A file in which every line was skipped gives no jar, only the problem text.
    if (jar.Empty()) {
        load.problem = "holds no cookies";
    } else {
        load.jar = std::move(jar);
    }
    return load;
}

CookieFileLoad LoadCookieFile(const std::string& path) {
    const SmallFileRead read = ReadSmallRegularFile(path, kMaxSignInCookieFileBytes);
    CookieFileLoad load;
    // Each failure returns at once with its words and no jar. Only kNone goes on to read the
    // bytes.
    switch (read.problem) {
        case SmallFileProblem::kNone: break;
        case SmallFileProblem::kCannotOpen: load.problem = "cannot be opened: " + ErrorText(read.error); return load;
        case SmallFileProblem::kNotRegular: load.problem = "is not a regular file"; return load;
        case SmallFileProblem::kTooLarge: load.problem = "is over 1 MiB"; return load;
        case SmallFileProblem::kReadFailed: load.problem = "cannot be read: " + ErrorText(read.error); return load;
    }
    load = ReadCookieText(read.file->bytes);
    // The file's mode is tested for group and other read bits (040 | 004), and only after the text
    // gave a load.
    load.othersCanRead = (read.file->mode & (S_IRGRP | S_IROTH)) != 0;
    return load;
}

}  // namespace kestrane
