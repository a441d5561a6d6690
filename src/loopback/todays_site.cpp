// SPDX-License-Identifier: Apache-2.0
#include "loopback/todays_site.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "text/ascii.h"

namespace kestrane::loopback {

namespace {

// What the signed-in calls hold fixed.
constexpr const char* kAppId = "250528";
// AnswerSign sends this value back, and AnswerLink and LinkQuery require it.
constexpr const char* kTimestamp = "1700000000";
// AnswerLink refuses with errno 121 a request for more fs_ids than this.
constexpr std::size_t kMostFilesPerLink = 100;
// Listed by share "expiredlink"; AnswerDirectLink refuses it with error 31360.
constexpr const char* kExpiredLinkFsId = "1099511627776301";
// Listed by share "signerror"; AnswerDirectLink always refuses it with a sign error.
constexpr const char* kSignErrorFsId = "1099511627776302";

// How the site tells its own client from a browser.
bool IsSiteClient(const ServedRequest& request) { return request.Header("User-Agent").starts_with("netdisk;"); }

// One entry of a share's file list.
struct Entry {
    // Decimal digits, written into JSON without quotes.
    std::string fsId{};
    std::string name{};
    bool isDir = false;
};

// `id` is "<prefix><N>" for a whole number N (a '-' allowed before it): N.
std::optional<long> NumberAfter(std::string_view id, std::string_view prefix) {
    // Example: "errno-7" with prefix "errno" gives -7; "errno" alone, "errno-" and "errno+3" give
    // nothing.
    if (!id.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = id.substr(prefix.size());
    const std::size_t first = digits.starts_with('-') ? 1 : 0;
    // A bare prefix, or a prefix followed only by '-', has no digits to read.
    if (digits.size() == first) return std::nullopt;
    long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

bool IsOneFileShare(const std::string& id) {
    static const std::set<std::string> kIds = {"mset",  "yundata", "localsdata", "bare",        "decoy",       "obfuscated",
                                               "code",  "captcha", "tired",      "signexpired", "signexpired2"};
    // Any "errno<N>" or "tplerrno<N>" id is also a one-file share.
    return kIds.contains(id) || NumberAfter(id, "errno") || NumberAfter(id, "tplerrno");
}

std::vector<Entry> ManyEntries() {
    // One directory, then 200 files f000.bin to f199.bin with fs_ids 2000000000000001 to
    // 2000000000000200: 201 entries, more than kMostFilesPerLink.
    std::vector<Entry> entries{{"2000000000000000", "dir", true}};
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.bin", i);
        entries.push_back({std::to_string(2000000000000001 + i), name});
    }
    return entries;
}

// The entries of share `id` in the order of its page; nothing for a share that lists none.
std::optional<std::vector<Entry>> Entries(const std::string& id) {
    // Shares with their own lists are checked before IsOneFileShare, which covers the rest.
    if (id == "folder") {
        return std::vector<Entry>{{"1099511627776200", "资料", true},
                                  {"1099511627776201", "a.txt"},
                                  {"1099511627776202", "b.zip"}};
    }
    if (id == "many") {
        static const std::vector<Entry> kMany = ManyEntries();
        return kMany;
    }
    if (id == "expiredlink") return std::vector<Entry>{{kExpiredLinkFsId, TodaysSite::kFileName}};
    if (id == "signerror") return std::vector<Entry>{{kSignErrorFsId, TodaysSite::kFileName}};
    if (IsOneFileShare(id)) return std::vector<Entry>{{TodaysSite::kFsId, TodaysSite::kFileName}};
    return std::nullopt;
}

// Whether any share holds `fsId`: the one-file shares all hold kFsId.
bool IsHeldFsId(const std::string& fsId) {
    // Built once. "mset" stands for every one-file share, since they all hold kFsId.
    static const std::set<std::string> kHeld = [] {
        std::set<std::string> held;
        for (const char* id : {"mset", "folder", "many", "expiredlink", "signerror"}) {
            const auto entries = Entries(id);  // kept: a range over *Entries(id) would outlive it
            for (const Entry& e : *entries) held.insert(e.fsId);
        }
        return held;
    }();
    return kHeld.contains(fsId);
}

// The bytes the file server serves for every fs_id: byte i is (7i + i/251) mod 256.
const std::string& FileBytes() {
    // Built once, kFileSize bytes. Example: byte 1 is 7; byte 251 is (1757 + 1) mod 256 = 222.
    static const std::string kBytes = [] {
        std::string bytes(TodaysSite::kFileSize, '\0');
        for (std::uint64_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
        return bytes;
    }();
    return kBytes;
}

// `s` as a JSON string, with '/' written "\/" as the site writes it.
std::string JsonText(std::string_view s) {
    // Bytes of 0x80 and up pass through unchanged, so UTF-8 names stay as they are. Example: a/b
    // is written "a\/b".
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\' || c == '/') {
            out += '\\';
            out += c;
        } else if (IsAsciiControl(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// size is kFileSize for every entry, directories included. A directory has an empty md5 and isdir
// 1. The name goes in as it is.
std::string FileEntry(const Entry& entry, const std::string& md5) {
    return "{\"fs_id\":" + entry.fsId + ",\"server_filename\":\"" + entry.name + "\",\"size\":\"" +
           std::to_string(TodaysSite::kFileSize) + "\",\"md5\":\"" + (entry.isDir ? "" : md5) + "\",\"path\":\"/" +
           entry.name + "\",\"isdir\":" + (entry.isDir ? "1" : "0") + ",\"server_ctime\":1700000000}";
}

std::string FileList(const std::vector<Entry>& entries, const std::string& md5 = TodaysSite::kFileMd5) {
    std::string list = "[";
    // Every entry but the first gets a comma before it; the list is longer than "[" once one is
    // in.
    for (const Entry& e : entries) list += (list.size() > 1 ? "," : "") + FileEntry(e, md5);
    return list + "]";
}

std::string Data(const std::string& fileList) {
    return std::string("{\"loginstate\":0,\"shareid\":\"") + TodaysSite::kShareId + "\",\"share_uk\":\"" +
           TodaysSite::kShareUk + "\",\"bdstoken\":\"\",\"title\":\"演示分享\",\"errno\":0,\"file_list\":" + fileList + "}";
}

std::string Page(const std::string& script) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>百度网盘 请输入提取码</title></head>\n"
           "<body><div id=\"app\"></div>\n<script>\n" + script + "\n</script></body></html>\n";
}

// Hidden inputs are added until the page is at least 10000 bytes long.
std::string SignInPage() {
    std::string page = "<!DOCTYPE html><html><head><title>百度网盘-登录</title></head><body><form action=\"/passport\">";
    while (page.size() < 10000) page += "<input type=\"hidden\" name=\"x\" value=\"sign in to continue\">";
    return page + "</form></body></html>";
}

// The error shares answer whatever Entries says. Every other share gets the same data, wrapped the
// way its id names. An id without entries gives the empty text, which Answer turns into 404.
std::string SharePage(const std::string& id) {
    if (id == "expired") return Page("locals.mset({\"errno\":117,\"loginstate\":0,\"title\":\"\"});");
    if (id == "gone") return Page("document.title='百度网盘'; /* 啊哦，你来晚了，分享的文件已经被删除了 */");
    if (id == "blocked") return Page("/* 此链接分享内容可能因为涉及侵权、色情、反动、低俗等信息，无法访问！ */");
    if (id == "busy") return Page("/* 访问过于频繁，请稍后再试 */");
    if (id == "unknown") return "<html><head><title>Maintenance \x1b]0;owned\x07\xe2\x80\xae</title></head><body></body></html>";
    const auto entries = Entries(id);
    if (!entries) return {};
    const std::string data = Data(FileList(*entries));
    if (id == "yundata") return Page("yunData.setData(" + data + ");");
    if (id == "localsdata") {
        return "<html><head><title>x</title></head><body><script id=\"locals-data\" type=\"application/json\">" + data +
               "</script></body></html>";
    }
    if (id == "bare") return Page("try { " + data + "; } catch(ex){}");
    if (id == "decoy") return Page("window.yunData = {'file_list': 'not json'};\nlocals.mset(" + data + ");");
    if (id == "obfuscated") return Page("locals.mset(" + Data(FileList(*entries, ObfuscateMd5(TodaysSite::kFileMd5))) + ");");
    // Here the list of files sits under "list" inside file_list.
    if (id == "folder") return Page("locals.mset(" + Data("{\"list\":" + FileList(*entries) + "}") + ");");
    return Page("locals.mset(" + data + ");");
}

// A target's path and its query (without the '?').
std::pair<std::string_view, std::string_view> SplitTarget(std::string_view target) {
    // Only the first '?' splits. Example: "/a?b=1" gives "/a" and "b=1".
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return {target, {}};
    return {target.substr(0, mark), target.substr(mark + 1)};
}

// A form or query value decoded: %XX as its byte, '+' as a space; nothing
// when an escape is broken.
std::optional<std::string> FormDecode(std::string_view s) {
    std::string out;
    // Example: "a%2Fb+c" gives "a/b c". "%2" at the end has only one digit after it, so it is
    // broken.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] != '%') {
            out += s[i];
        } else if (i + 2 < s.size() && IsAsciiHexDigit(s[i + 1]) && IsAsciiHexDigit(s[i + 2])) {
            out += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The fields of "a=1&b=2", names and values decoded; nothing when one is broken.
std::optional<Fields> ParseFields(std::string_view s) {
    Fields fields;
    // Empty fields, as in "a=1&&b=2", are skipped. A field without '=' gets an empty value.
    // Repeated names are kept in order.
    while (!s.empty()) {
        const std::size_t amp = s.find('&');
        const std::string_view field = s.substr(0, amp);
        s = amp == std::string_view::npos ? std::string_view() : s.substr(amp + 1);
        if (field.empty()) continue;
        const std::size_t eq = field.find('=');
        auto name = FormDecode(field.substr(0, eq));
        auto value = FormDecode(eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

// The first field named `name`.
std::optional<std::string> Field(const Fields& fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return std::nullopt;
}

bool HasFields(const Fields& fields, std::initializer_list<std::pair<std::string_view, std::string_view>> wanted) {
    for (const auto& [name, value] : wanted) {
        // A missing field compares unequal, so every wanted field must be present with exactly
        // that value.
        if (Field(fields, name) != value) return false;
    }
    return true;
}

// The first cookie named `name` in the request's Cookie headers.
std::optional<std::string> CookieValue(const ServedRequest& request, std::string_view name) {
    // Only headers named Cookie (any letter case) are searched, in order. Each pair is trimmed,
    // and the cookie name must match exactly.
    for (const auto& [header, value] : request.headers) {
        if (!EqualIgnoringAsciiCase(header, "Cookie")) continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            const std::string_view pair = TrimAsciiBlanks(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            const std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
        }
    }
    return std::nullopt;
}

// A share id as the site spells them; anything else is never one.
bool IsShareIdText(std::string_view id) {
    // 1 to 64 characters, each a letter, digit, '_' or '-'.
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        if (!IsAsciiAlnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

Reply Json(int status, const std::string& reason, const std::string& body) {
    return HttpReply(status, reason, body, {{"Content-Type", "application/json"}});
}

// Site errors come with status 200; the number is in the body.
Reply Errno(long n) { return Json(200, "OK", "{\"errno\":" + std::to_string(n) + "}"); }

// A file server's refusal, as the site's file servers word theirs.
Reply PcsError(int status, const std::string& reason, int code, const std::string& message) {
    return Json(status, reason, "{\"error_code\":" + std::to_string(code) + ",\"error_msg\":\"" + message + "\"}");
}

Reply NotAuthorized() { return PcsError(403, "Forbidden", 31326, "user is not authorized"); }
Reply SignError() { return PcsError(403, "Forbidden", 31362, "sign error"); }
Reply NoSuchFile() { return PcsError(404, "Not Found", 31066, "file does not exist"); }

// The query of the direct link of `fsId`; every hop behind it carries the same.
std::string LinkQuery(const std::string& fsId) {
    // AnswerDirectLink and AnswerFileServer compare a request's query with this text byte for
    // byte, so field order matters.
    return std::string("fid=") + TodaysSite::kShareUk + "-" + kAppId + "-" + fsId + "&dstime=" + kTimestamp +
           "&rt=sh&sign=FDtAER-x&expires=8h&chkbd=0&chkv=2&dp-logid=1&dp-callid=0&r=1";
}

// A HEAD request gets the status and headers of the GET, without the body.
Reply HeadOnlyFor(const ServedRequest& request, Reply reply) {
    // Only the body is cut: the head ends at the first blank line, and Content-Length stays as the
    // GET would send it.
    if (request.method != "HEAD") return reply;
    if (const std::size_t end = reply.bytes.find("\r\n\r\n"); end != std::string::npos) reply.bytes.resize(end + 4);
    return reply;
}

// The bytes a Range header asks for. A header that is absent, names several
// ranges or cannot be read asks for the whole file; a range that starts past
// its end cannot be served.
struct ByteRange {
    enum class Kind { kWhole, kPart, kUnsatisfiable };
    Kind kind = Kind::kWhole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

ByteRange RangeAsked(std::string_view header, std::uint64_t size) {
    // Digits only: an empty text, a sign or trailing bytes give nothing.
    const auto number = [](std::string_view s) -> std::optional<std::uint64_t> {
        std::uint64_t n = 0;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
        return n;
    };
    header = TrimAsciiBlanks(header);
    // Examples for size 1000: "bytes=0-99" gives 0..99, "bytes=-100" and "bytes=900-" give
    // 900..999, "bytes=950-2000" gives 950..999, "bytes=1000-" cannot be served, and "bytes=5-3"
    // or "bytes=0-1,5-9" ask for the whole file.
    if (!StartsWithIgnoringAsciiCase(header, "bytes=")) return {};
    const std::string_view asked = TrimAsciiBlanks(header.substr(6));
    const std::size_t dash = asked.find('-');
    if (dash == std::string_view::npos || asked.find(',') != std::string_view::npos) return {};
    const auto from = number(asked.substr(0, dash));
    const auto to = number(asked.substr(dash + 1));
    if (!from) {  // "-n": the last n bytes
        if (dash != 0 || !to) return {};
        // "-0" asks for no bytes, and an empty file has no last bytes, so neither can be served.
        if (*to == 0 || size == 0) return {ByteRange::Kind::kUnsatisfiable};
        return {ByteRange::Kind::kPart, size - std::min(*to, size), size - 1};
    }
    // A text after the dash that is not a number, or is below `from`, makes the header unreadable,
    // so the whole file is sent.
    if (dash + 1 < asked.size() && (!to || *to < *from)) return {};
    if (*from >= size) return {ByteRange::Kind::kUnsatisfiable};
    return {ByteRange::Kind::kPart, *from, to ? std::min(*to, size - 1) : size - 1};
}

Reply FileReply(const ServedRequest& request) {
    const std::string& file = FileBytes();
    const std::vector<std::pair<std::string, std::string>> kind = {{"Content-Type", "application/octet-stream"},
                                                                   {"Accept-Ranges", "bytes"}};
    const ByteRange range = RangeAsked(request.Header("Range"), file.size());
    if (range.kind == ByteRange::Kind::kWhole) return HttpReply(200, "OK", file, kind);
    const std::string size = std::to_string(file.size());
    if (range.kind == ByteRange::Kind::kUnsatisfiable) {
        return HttpReply(416, "Range Not Satisfiable", "", {{"Content-Range", "bytes */" + size}});
    }
    auto headers = kind;
    headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + size);
    return HttpReply(206, "Partial Content", file.substr(range.first, range.last - range.first + 1), headers);
}

}  // namespace

std::string ObfuscateMd5(const std::string& md5) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    // Expects 32 lower-case hex digits. The four 8-digit blocks go in the order 2, 1, 4, 3.
    std::string s = md5.substr(8, 8) + md5.substr(0, 8) + md5.substr(24, 8) + md5.substr(16, 8);
    // Each digit is XORed with its position mod 16. Example: an 'a' (10) at position 1 becomes 'b'
    // (11).
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = kHex[value(s[i]) ^ static_cast<int>(i % 16)];
    // The tenth character is moved past the hex letters, so its value v becomes 'g' + v, e.g. 0
    // gives 'g' and 15 gives 'v'.
    s[9] = static_cast<char>('g' + value(s[9]));
    return s;
}

TodaysSite::TodaysSite(std::string address, std::uint16_t port, std::string fileAddress)
    : m_fileServer([this](const ServedRequest& request) { return HeadOnlyFor(request, AnswerFileServer(request)); },
                   std::move(fileAddress)),
      m_server([this](const ServedRequest& request) { return HeadOnlyFor(request, Answer(request)); }, std::move(address),
               port) {}

void TodaysSite::SetDownloadAgent(std::string agent) {
    std::lock_guard lock(m_mutex);
    m_downloadAgent = std::move(agent);
}

void TodaysSite::SetDirectLinkOrigin(std::string origin) {
    std::lock_guard lock(m_mutex);
    m_directLinkOrigin = std::move(origin);
}

std::string TodaysSite::DirectLinkOrigin() const {
    std::lock_guard lock(m_mutex);
    if (!m_directLinkOrigin.empty()) return m_directLinkOrigin;
    std::string origin = m_server.Url("/");
    origin.pop_back();
    return origin;
}

std::vector<std::string> TodaysSite::CookiesAtFileServer() const {
    std::lock_guard lock(m_mutex);
    return m_cookiesAtFileServer;
}

std::string TodaysSite::SignedInCookieFile() const {
    std::string file = "# Netscape HTTP Cookie File\n";
    const std::pair<const char*, const char*> cookies[] = {{"BDUSS", kBduss}, {"STOKEN", kStoken}, {"BAIDUID", kBaiduid}};
    for (const auto& [name, value] : cookies) {
        // Fields are tab-separated: domain (the server address), subdomains FALSE, path /, secure
        // FALSE, expiry 0, name and value.
        file += m_server.Address() + "\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value + "\n";
    }
    return file;
}

std::vector<std::string> TodaysSite::FsIds(const std::string& id) {
    std::vector<std::string> ids;
    // A share without entries gives an empty list.
    if (const auto entries = Entries(id)) {
        for (const Entry& e : *entries) ids.push_back(e.fsId);
    }
    return ids;
}

bool TodaysSite::IsDownloadAgent(const ServedRequest& request) const {
    std::lock_guard lock(m_mutex);
    // Only an exact match of the whole User-Agent counts.
    return request.Header("User-Agent") == m_downloadAgent;
}

Reply TodaysSite::Answer(const ServedRequest& request) {
    const std::string& target = request.target;
    // The API paths are matched without their query. The remaining routes test prefixes of the
    // whole target.
    const std::string_view path = SplitTarget(target).first;
    if (path == "/share/tplconfig") return AnswerSign(request);
    if (path == "/api/sharedownload") return AnswerLink(request);
    if (path.starts_with("/file/")) return AnswerDirectLink(request);
    if (target.starts_with("/passport")) return HttpReply(200, "OK", SignInPage(), {{"Content-Type", "text/html"}});
    if (target.starts_with("/share/init")) return HttpReply(200, "OK", Page("/* 请输入提取码 */"));
    if (target.starts_with("/share/verify")) {
        // The text between "surl=" and the first '&', or to the end when there is no '&'. Example:
        // "/share/verify?surl=code&t=1" gives "code".
        const std::string surl = target.substr(target.find("surl=") + 5, target.find('&') - target.find("surl=") - 5);
        if (request.method != "POST" || !IsSiteClient(request)) return HttpReply(403, "Forbidden", "{\"errno\":2}");
        if (surl == "captcha") return HttpReply(200, "OK", "{\"errno\":-62,\"err_msg\":\"\"}");
        if (surl == "tired") return HttpReply(200, "OK", "{\"errno\":-65,\"err_msg\":\"\"}");
        // The body must be exactly this text, field order included.
        if (request.body == std::string("pwd=") + kCode + "&vcode=&vcode_str=") {
            return HttpReply(200, "OK", std::string("{\"errno\":0,\"err_msg\":\"\",\"randsk\":\"") + kRandsk + "\"}");
        }
        return HttpReply(200, "OK", "{\"errno\":-9,\"err_msg\":\"\"}");
    }
    if (!target.starts_with("/s/1")) return HttpReply(404, "Not Found", "");
    // The id follows "/s/1". Example: "/s/1folder?x=1" gives "folder".
    std::string id = target.substr(4);
    if (const auto query = id.find('?'); query != std::string::npos) id.resize(query);
    if (id == "limited") return HttpReply(429, "Too Many Requests", "");
    // Browsers, and everyone asking for "signin", are sent to the sign-in page.
    if (id == "signin" || !IsSiteClient(request)) return Redirect(m_server.Url("/passport/login?tpl=netdisk"));
    const bool needsCode = id == "code" || id == "captcha" || id == "tired";
    // A signed-in visitor sends the key among the sign-in cookies.
    if (needsCode && CookieValue(request, "BDCLND") != kRandsk) {
        // Without the key cookie, shares that need a code send the visitor to the code page.
        return Redirect(m_server.Url("/share/init?surl=" + id));
    }
    const std::string page = SharePage(id);
    if (page.empty()) return HttpReply(404, "Not Found", "");
    return HttpReply(200, "OK", page, {{"Content-Type", "text/html; charset=utf-8"}});
}

// The sign for a share: the site's own client agent and BDUSS are wanted.
Reply TodaysSite::AnswerSign(const ServedRequest& request) {
    const auto query = ParseFields(SplitTarget(request.target).second);
    // Each fixed field must be present with exactly this value.
    const bool asked = (request.method == "GET" || request.method == "HEAD") && query &&
                       HasFields(*query, {{"fields", "sign,timestamp"},
                                          {"channel", "chunlei"},
                                          {"web", "1"},
                                          {"app_id", kAppId},
                                          {"clienttype", "0"}});
    const auto surl = query ? Field(*query, "surl") : std::nullopt;
    // A malformed request gives errno 2, a missing or wrong BDUSS gives -6, and a "tplerrno<N>"
    // share gives N.
    if (!asked || !surl || !IsShareIdText(*surl) || request.Header("User-Agent") != kClientSignAgent) return Errno(2);
    if (CookieValue(request, "BDUSS") != kBduss) return Errno(-6);
    if (const auto n = NumberAfter(*surl, "tplerrno")) return Errno(*n);
    unsigned issued = 0;
    {
        std::lock_guard lock(m_mutex);
        // Signs are counted per share, so the sign names the share and its count. Example: the
        // first two signs for "mset" are "mset.1" and "mset.2".
        issued = ++m_signsIssued[*surl];
    }
    return Json(200, "OK",
                "{\"errno\":0,\"request_id\":1,\"data\":{\"sign\":" + JsonText(*surl + "." + std::to_string(issued)) +
                    ",\"timestamp\":" + kTimestamp + "}}");
}

// The direct links of some of a share's files, for a sign issued for it.
Reply TodaysSite::AnswerLink(const ServedRequest& request) {
    const auto query = ParseFields(SplitTarget(request.target).second);
    // This call wants a browser agent with the home page as Referer, not the site client's agent.
    if (request.method != "POST" || request.Header("Referer") != m_server.Url("/disk/home") ||
        request.Header("User-Agent").find("Mozilla/") == std::string::npos) {
        return Errno(2);
    }
    const auto sign = query ? Field(*query, "sign") : std::nullopt;
    if (!sign || !HasFields(*query, {{"app_id", kAppId},
                                     {"channel", "chunlei"},
                                     {"clienttype", "12"},
                                     {"timestamp", kTimestamp},
                                     {"web", "1"}})) {
        return Errno(2);
    }
    if (CookieValue(request, "BDUSS") != kBduss) return Errno(-6);
    // STOKEN and BAIDUID are checked only after BDUSS passes; either one wrong gives 9019.
    if (CookieValue(request, "STOKEN") != kStoken || CookieValue(request, "BAIDUID") != kBaiduid) return Errno(9019);

    // The sign is "<share id>.<n>", the share's n-th sign.
    const std::size_t dot = sign->rfind('.');
    const std::string id = sign->substr(0, dot);
    // Without a dot, id is the whole sign and n is 0, which is refused. Example: "mset.2" is
    // accepted only once at least two signs were issued for "mset".
    const long n = dot == std::string::npos ? 0 : NumberAfter(*sign, id + ".").value_or(0);
    {
        std::lock_guard lock(m_mutex);
        const auto issued = m_signsIssued.find(id);
        if (n < 1 || issued == m_signsIssued.end() || n > static_cast<long>(issued->second)) return Errno(2);
    }
    // For "signexpired" only its first sign is refused; "signexpired2" refuses every sign.
    if ((id == "signexpired" && n == 1) || id == "signexpired2") return Errno(112);
    if (const auto answer = NumberAfter(id, "errno")) return Errno(*answer);
    const auto entries = Entries(id);
    if (!entries) return Errno(116);

    // The form must be urlencoded and carry these fixed fields exactly, or the answer is 113.
    const auto form = ParseFields(request.body);
    if (!StartsWithIgnoringAsciiCase(request.Header("Content-Type"), "application/x-www-form-urlencoded") || !form ||
        !HasFields(*form, {{"encrypt", "0"}, {"product", "share"}, {"type", "nolimit"}, {"primaryid", kShareId}, {"uk", kShareUk}})) {
        return Errno(113);
    }
    // With exceptions off, a text that is not JSON parses to a discarded value, which is not an
    // array and so gives 113.
    const auto fidList = nlohmann::json::parse(Field(*form, "fid_list").value_or(""), nullptr, false);
    if (!fidList.is_array() || fidList.empty()) return Errno(113);
    std::vector<std::string> asked;
    for (const auto& fsId : fidList) {
        if (!fsId.is_number_unsigned()) return Errno(113);
        asked.push_back(std::to_string(fsId.get<std::uint64_t>()));
    }
    // Shares that need a code also want the decoded key as extra.sekey, or the answer is 118.
    if (id == "code" || id == "captcha" || id == "tired") {
        const auto extra = nlohmann::json::parse(Field(*form, "extra").value_or(""), nullptr, false);
        const auto sekey = FormDecode(kRandsk);
        if (!extra.is_object() || !extra.contains("sekey") || !extra["sekey"].is_string() ||
            extra["sekey"].get<std::string>() != sekey) {
            return Errno(118);
        }
    }
    // The count is checked after the form and key checks, so a long list with a bad form gives 113
    // first.
    if (asked.size() > kMostFilesPerLink) return Errno(121);

    std::string list;
    // Links follow the order of fid_list. Ids the share does not hold are left out, and an id
    // asked twice is listed twice.
    for (const std::string& fsId : asked) {
        for (const Entry& e : *entries) {
            if (e.fsId != fsId) continue;
            list += std::string(list.empty() ? "" : ",") + "{\"fs_id\":" + e.fsId +
                    ",\"dlink\":" + JsonText(DirectLinkOrigin() + "/file/" + e.fsId + "?" + LinkQuery(e.fsId)) +
                    ",\"server_filename\":" + JsonText(e.name) + ",\"size\":" + std::to_string(kFileSize) +
                    ",\"md5\":\"" + (e.isDir ? "" : kFileMd5) + "\",\"isdir\":" + (e.isDir ? "1" : "0") + "}";
        }
    }
    return Json(200, "OK", "{\"errno\":0,\"request_id\":2,\"list\":[" + list + "]}");
}

// The direct link: BDUSS and the download agent are wanted; it sends them on
// to the file server.
Reply TodaysSite::AnswerDirectLink(const ServedRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return HttpReply(405, "Method Not Allowed", "");
    // The cookie and the agent are checked before the fs_id, so an unsigned request learns nothing
    // about which files exist.
    if (CookieValue(request, "BDUSS") != kBduss || !IsDownloadAgent(request)) return NotAuthorized();
    const auto [path, query] = SplitTarget(request.target);
    const std::string fsId(path.substr(std::string_view("/file/").size()));
    if (!IsHeldFsId(fsId)) return NoSuchFile();
    if (fsId == kExpiredLinkFsId) return PcsError(403, "Forbidden", 31360, "url expired");
    // The query must be exactly the one LinkQuery gives for this fs_id.
    if (fsId == kSignErrorFsId || query != LinkQuery(fsId)) return SignError();
    // The redirect carries the query on to the file server unchanged.
    return Redirect(m_fileServer.Url("/pcs/" + fsId + "?" + std::string(query)));
}

// The file server: /pcs/ sends on to /node/, which serves the file to the
// download agent. Every cookie that arrives is kept: none should.
Reply TodaysSite::AnswerFileServer(const ServedRequest& request) {
    {
        // Cookies are recorded before any check, so refused requests are recorded too.
        std::lock_guard lock(m_mutex);
        for (const auto& [name, value] : request.headers) {
            if (EqualIgnoringAsciiCase(name, "Cookie")) m_cookiesAtFileServer.push_back(value);
        }
    }
    if (request.method != "GET" && request.method != "HEAD") return HttpReply(405, "Method Not Allowed", "");
    const auto [path, query] = SplitTarget(request.target);
    const bool toNode = path.starts_with("/node/");
    if (!toNode && !path.starts_with("/pcs/")) return HttpReply(404, "Not Found", "");
    // /pcs/ accepts any agent; only /node/, which serves the bytes, wants the download agent.
    if (toNode && !IsDownloadAgent(request)) return NotAuthorized();
    // The fs_id is everything after the second '/'. Example: "/node/123" gives "123".
    const std::string fsId(path.substr(path.find('/', 1) + 1));
    if (!IsHeldFsId(fsId)) return NoSuchFile();
    if (query != LinkQuery(fsId)) return SignError();
    if (!toNode) return Redirect(m_fileServer.Url("/node/" + fsId + "?" + std::string(query)));
    // The query was checked, so /node/ serves the same bytes for every held fs_id, honouring a
    // Range header.
    return FileReply(request);
}

}  // namespace kestrane::loopback
