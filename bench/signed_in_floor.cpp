// SPDX-License-Identifier: Apache-2.0
// The floor of a signed-in parse of one share of today's site: the five HTTP
// exchanges that give a direct link and its two hops, made by one libcurl
// program and nothing else. It reads no page beyond the few fields the next
// request needs and makes no check of its own; kestrane-cli's whole
// signed-in parse is measured against it (bench/cli_signed_in_vs_curl.sh).
//
//   signed_in_floor [--browser-first] SHARE COOKIE_FILE
//
// SHARE is "<origin>/s/1<id>" of a share without an extraction code;
// COOKIE_FILE a Netscape cookie file. The exchanges, each on a fresh
// connection with HTTP/1.0 and the request heads kestrane-cli sends, no
// redirect followed:
//   1. the share page, as the site's own client, with the user's cookies;
//   2. the sign (GET /share/tplconfig);
//   3. the direct link (the form POST to /api/sharedownload);
//   4. the link's hop (GET address 1 with the download agent): address 2;
//   5. the file server's hop (GET address 2): address 3.
// Each cookie goes to the hosts it domain-matches only, so the file server
// gets none. --browser-first fetches the share page first as kestrane-cli's
// first fetch does (the browser agent, no cookie, redirects followed), to
// show what those extra exchanges cost. Exit status 0 when every exchange
// gave what the next one needs, 1 otherwise (with the step on stderr), 2 on
// wrong usage.

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The agents are kestrane-cli's own constants; these headers are included
// for them alone, and nothing of the libraries behind them is linked.
#include "net/curl_session.h"
#include "site/download_hop.h"
#include "site/signed_link.h"
#include "site/todays_share.h"

namespace {

using kestrane::CurlEasy;
using kestrane::CurlSlist;
using kestrane::CurlUrl;

// Larger than any answer of the stand-in; kestrane-cli's own caps are
// larger still for a page, smaller for a hop.
constexpr std::size_t kMaxAnswerBytes = 2u << 20;
constexpr long kTimeoutSeconds = 60;
constexpr long kMaxRedirects = 10;

struct Cookie {
    std::string domain{};  // lower case, no leading dot
    bool subdomains = false;
    std::string pair{};  // name=value
};

// The cookies of a Netscape cookie file; lines that are not seven TAB-separated
// fields are passed over.
std::vector<Cookie> ReadCookies(const char* path) {
    std::vector<Cookie> cookies;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        constexpr std::string_view kHttpOnly = "#HttpOnly_";
        if (line.starts_with(kHttpOnly)) {
            line.erase(0, kHttpOnly.size());
        } else if (line.empty() || line.starts_with('#')) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() != 7) continue;
        std::string domain = fields[0];
        if (domain.starts_with('.')) domain.erase(0, 1);
        cookies.push_back({domain, fields[1] == "TRUE", fields[5] + "=" + fields[6]});
    }
    return cookies;
}

// The host of `url`, or empty.
std::string HostOf(const std::string& url) {
    const CurlUrl parsed(curl_url());
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    std::string out = host;
    curl_free(host);
    return out;
}

// The Cookie header value for `url`: the cookies whose domain matches its host.
std::string CookiesFor(const std::vector<Cookie>& cookies, const std::string& url) {
    const std::string host = HostOf(url);
    std::string header;
    for (const Cookie& c : cookies) {
        const bool matches = host == c.domain || (c.subdomains && host.size() > c.domain.size() &&
                                                  host.ends_with("." + c.domain));
        if (matches) header += (header.empty() ? "" : "; ") + c.pair;
    }
    return header;
}

struct Exchange {
    std::string url{};
    const char* agent = "";
    std::string cookie{};
    std::string referer{};
    std::optional<std::string> form{};
    bool followRedirects = false;
};

struct Answer {
    long status = 0;
    std::string body{};
    std::string location{};  // where a redirect not followed points
};

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    if (body->size() + n > kMaxAnswerBytes) return 0;
    body->append(data, n);
    return n;
}

// One exchange on `h`; nothing when a option was refused or the transfer failed.
std::optional<Answer> Ask(CURL* h, const Exchange& e) {
    curl_easy_reset(h);
    Answer answer;
    CurlSlist headers;
    const auto add = [&headers](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(headers.get(), line.c_str())) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    add("Accept: */*");
    add("Cache-Control: no-cache");
    add("Pragma: no-cache");
    if (!e.cookie.empty()) add("Cookie: " + e.cookie);
    if (!e.referer.empty()) add("Referer: " + e.referer);
    bool ok = curl_easy_setopt(h, CURLOPT_URL, e.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_USERAGENT, e.agent) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, e.followRedirects ? 1L : 0L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Keep) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&answer.body)) == CURLE_OK;
    if (ok && e.form) {
        ok = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(e.form->size())) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_POSTFIELDS, e.form->c_str()) == CURLE_OK;
    }
    if (!ok || curl_easy_perform(h) != CURLE_OK) {
        curl_easy_reset(h);
        return std::nullopt;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    const char* next = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next != nullptr) answer.location = next;
    curl_easy_reset(h);  // the headers and the body die with this call
    return answer;
}

// The text after `key` up to the next `end`; empty when either is missing.
std::string Between(std::string_view body, std::string_view key, char end) {
    const std::size_t start = body.find(key);
    if (start == std::string_view::npos) return {};
    const std::size_t from = start + key.size();
    const std::size_t stop = body.find(end, from);
    if (stop == std::string_view::npos) return {};
    return std::string(body.substr(from, stop - from));
}

// The digits right after `key`; empty when there are none.
std::string DigitsAfter(std::string_view body, std::string_view key) {
    const std::size_t start = body.find(key);
    if (start == std::string_view::npos) return {};
    std::string digits;
    for (std::size_t i = start + key.size(); i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) digits += body[i];
    return digits;
}

// A JSON string's value after `key` (which ends at its opening quote), with
// "\/" and the other one-character escapes undone; empty when it has a \u
// escape or no end.
std::string JsonStringAfter(std::string_view body, std::string_view key) {
    const std::size_t start = body.find(key);
    if (start == std::string_view::npos) return {};
    std::string out;
    for (std::size_t i = start + key.size(); i < body.size(); ++i) {
        if (body[i] == '"') return out;
        if (body[i] != '\\') {
            out += body[i];
        } else if (i + 1 < body.size() && std::string_view("\"\\/").find(body[i + 1]) != std::string_view::npos) {
            out += body[++i];
        } else {
            return {};
        }
    }
    return {};
}

// `value` percent-encoded but for RFC 3986's unreserved characters.
std::string Escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                                b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

int Fail(const char* step) {
    std::fprintf(stderr, "signed_in_floor: %s\n", step);
    return 1;
}

int Run(CURL* h, const std::string& share, const std::vector<Cookie>& cookies, bool browserFirst) {
    const std::size_t mark = share.find("/s/1");
    if (mark == std::string::npos || share.find('?') != std::string::npos) return Fail("the share is no <origin>/s/1<id>");
    const std::string origin = share.substr(0, mark);
    const std::string surl = share.substr(mark + 4);

    if (browserFirst) {
        const auto page = Ask(h, {.url = share, .agent = kestrane::kBrowserAgent, .followRedirects = true});
        if (!page) return Fail("the page as a browser: no answer");
    }
    const auto page = Ask(h, {.url = share, .agent = kestrane::kSiteClientAgent, .cookie = CookiesFor(cookies, share)});
    if (!page || page->status != 200) return Fail("the share page: no page");
    const std::string shareId = DigitsAfter(page->body, "\"shareid\":\"");
    const std::string uk = DigitsAfter(page->body, "\"share_uk\":\"");
    const std::string fsId = DigitsAfter(page->body, "\"fs_id\":");
    if (shareId.empty() || uk.empty() || fsId.empty()) return Fail("the share page: no shareid, share_uk or fs_id");

    const std::string signUrl = origin + "/share/tplconfig?surl=" + surl +
                                "&fields=sign,timestamp&channel=chunlei&web=1&app_id=250528&clienttype=0";
    const auto sign = Ask(h, {.url = signUrl, .agent = kestrane::kSignAgent, .cookie = CookiesFor(cookies, signUrl)});
    if (!sign) return Fail("the sign: no answer");
    const std::string signText = Between(sign->body, "\"sign\":\"", '"');
    const std::string timestamp = DigitsAfter(sign->body, "\"timestamp\":");
    if (signText.empty() || timestamp.empty()) return Fail("the sign: no sign or timestamp");

    const std::string linkUrl = origin + "/api/sharedownload?app_id=250528&channel=chunlei&clienttype=12&sign=" +
                                Escape(signText) + "&timestamp=" + timestamp + "&web=1";
    const auto link = Ask(h, {.url = linkUrl,
                              .agent = kestrane::kLinkBrowserAgent,
                              .cookie = CookiesFor(cookies, linkUrl),
                              .referer = origin + "/disk/home",
                              .form = "encrypt=0&fid_list=%5B" + fsId + "%5D&primaryid=" + shareId + "&uk=" + uk +
                                      "&product=share&type=nolimit"});
    if (!link) return Fail("the link: no answer");
    const std::string address1 = JsonStringAfter(link->body, "\"dlink\":\"");
    if (address1.empty()) return Fail("the link: no dlink");

    const auto hop1 = Ask(h, {.url = address1, .agent = kestrane::kDownloadAgent, .cookie = CookiesFor(cookies, address1)});
    if (!hop1 || hop1->location.empty()) return Fail("the link's hop: no redirect");
    const std::string& address2 = hop1->location;
    const auto hop2 = Ask(h, {.url = address2, .agent = kestrane::kDownloadAgent, .cookie = CookiesFor(cookies, address2)});
    if (!hop2 || hop2->location.empty()) return Fail("the file server's hop: no redirect");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool browserFirst = argc > 1 && std::string_view(argv[1]) == "--browser-first";
    if (browserFirst) ++first;
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: signed_in_floor [--browser-first] SHARE COOKIE_FILE\n");
        return 2;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return Fail("libcurl did not start");
    int status = 1;
    {
        const CurlEasy easy(curl_easy_init());
        status = easy ? Run(easy.get(), argv[first], ReadCookies(argv[first + 1]), browserFirst) : Fail("no handle");
    }
    curl_global_cleanup();
    return status;
}
