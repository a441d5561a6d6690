// SPDX-License-Identifier: Apache-2.0
#include "site/share_location.h"

#include "net/curl_session.h"
#include "net/curl_string.h"
#include "net/site_names.h"
#include "text/ascii.h"

namespace kestrane {

namespace {

// A part the parser reports as missing becomes an empty string, so an empty port means the URL
// named none.
struct UrlParts {
    std::string scheme, host, port, path, query;
};

// Nothing when no curl handle can be made, curl rejects the text, or the scheme is anything but
// http or https.
std::optional<UrlParts> SplitUrl(std::string_view url) {
    const CurlUrl parsed(curl_url());
    // The copy gives curl the NUL-terminated string it needs, which a string_view does not
    // promise.
    const std::string raw(url);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, raw.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UrlParts parts;
    parts.scheme = UrlPart(parsed.get(), CURLUPART_SCHEME).value_or("");
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    parts.host = UrlPart(parsed.get(), CURLUPART_HOST).value_or("");
    parts.port = UrlPart(parsed.get(), CURLUPART_PORT).value_or("");
    parts.path = UrlPart(parsed.get(), CURLUPART_PATH).value_or("");
    parts.query = UrlPart(parsed.get(), CURLUPART_QUERY).value_or("");
    return parts;
}

bool IsShareIdByte(char c) { return IsAsciiAlnum(c) || c == '_' || c == '-'; }

bool IsShareId(std::string_view id) {
    if (id.empty()) return false;
    for (const char c : id) {
        if (!IsShareIdByte(c)) return false;
    }
    return true;
}

// The value of `key` in a query "a=1&b=2", as written; nothing when absent.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key) {
    // The key matches exactly, case included. The value comes back still percent-encoded, and
    // "key=" yields an empty view rather than nothing. For "x=1&surl=abc", "x=1" fails, the prefix
    // up to the '&' is dropped, and "abc" is returned.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
            return pair.substr(key.size() + 1);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ShareLocation> LocateShare(std::string_view address) {
    const std::optional<UrlParts> parts = SplitUrl(address);
    if (!parts) return std::nullopt;
    ShareLocation share;
    share.origin = parts->scheme + "://" + parts->host;
    share.host = parts->host;
    if (!parts->port.empty()) share.origin += ":" + parts->port;
    // For "/s/1abc" the surl is "abc", with the leading 1 dropped. A path with more after the id,
    // such as "/s/1abc/x", fails IsShareId, and the query's surl is tried instead.
    constexpr std::string_view kSharePath = "/s/1";
    if (std::string_view path(parts->path); path.starts_with(kSharePath) && IsShareId(path.substr(kSharePath.size()))) {
        share.surl = path.substr(kSharePath.size());
    } else if (const auto surl = QueryValue(parts->query, "surl"); surl && IsShareId(*surl)) {
        share.surl = *surl;
    }
    // A pwd that is not exactly four ASCII letters or digits is passed over, leaving code as it
    // was.
    if (const auto pwd = QueryValue(parts->query, "pwd"); pwd && IsExtractionCode(*pwd)) share.code = *pwd;
    // Another site's URL, or one with no share id, still gives a location. Only a URL that does
    // not parse, or is not http or https, gives nothing.
    return share;
}

// An empty host is refused before SiteOf is asked.
bool IsTheSitesOwnHost(std::string_view host) { return !host.empty() && SiteOf(std::string(host)) == "baidu.com"; }

bool IsExtractionCode(std::string_view code) {
    // The length is counted in bytes, so any non-ASCII character fails.
    if (code.size() != 4) return false;
    for (const char c : code) {
        if (!IsAsciiAlnum(c)) return false;
    }
    return true;
}

bool IsCodeEntryAddress(std::string_view url) {
    const std::optional<UrlParts> parts = SplitUrl(url);
    // The path must match exactly: a trailing slash or a change of case does not count.
    return parts && parts->path == "/share/init";
}

bool IsSignInAddress(std::string_view url) {
    const std::optional<UrlParts> parts = SplitUrl(url);
    if (!parts) return false;
    // Any one of three is enough: the host starts with "passport." or the path with "/passport",
    // both in any case, or "/login" appears anywhere in the path, case-sensitive.
    return StartsWithIgnoringAsciiCase(parts->host, "passport.") || StartsWithIgnoringAsciiCase(parts->path, "/passport") ||
           parts->path.find("/login") != std::string::npos;
}

}  // namespace kestrane
