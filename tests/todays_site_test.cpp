// SPDX-License-Identifier: Apache-2.0
// The stand-in for today's site, driven by plain libcurl: the signed-in calls
// (sign, link, the link's hops, the file) answer as the site's clients expect,
// and refuse what the site refuses.
#include "loopback/todays_site.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/curl_session.h"

namespace kestrane {
namespace {

using loopback::TodaysSite;

// Three cookies joined into one Cookie header value; the link-call cases show that dropping STOKEN
// or BAIDUID, or sending a changed BAIDUID, is refused, so all three are needed.
const std::string kSignedIn = std::string("BDUSS=") + TodaysSite::kBduss + "; STOKEN=" + TodaysSite::kStoken +
                              "; BAIDUID=" + TodaysSite::kBaiduid;
// A browser agent: the sign call refuses it with errno 2, while the link call is sent with it, as
// the site's page would send it.
constexpr const char* kBrowser = "Mozilla/5.0 (X11; Linux x86_64)";

// One request, built with designated initializers so each test sets only the fields it needs;
// empty strings mean "leave that option unset".
struct Call {
    std::string method = "GET";  // GET, HEAD or POST
    std::string url{};
    // Empty sends no User-Agent header at all, since libcurl adds none by default.
    std::string agent{};
    // The whole Cookie header value, e.g. "BDUSS=...; STOKEN=...", passed as-is.
    std::string cookie{};
    std::string referer{};
    std::string form{};   // the POST body
    std::string range{};  // "a-b" for Range: bytes=a-b
};

// What came back; status stays 0 when libcurl failed before any response, so a refused connection
// fails every status check.
struct Answer {
    long status = 0;
    // Includes the status line, which is why Header can require a preceding "\r\n" and so never
    // matches the status line itself.
    std::string headers{};  // every header line as received
    std::string body{};
    // The value of the header `name` (exact case, as the stand-in writes it), or "".
    std::string Header(const std::string& name) const {
        // Searching for "\r\nName: " anchors the name at a line start; e.g. asking for "Range"
        // cannot match inside "Content-Range". Only the first match counts.
        const std::size_t at = headers.find("\r\n" + name + ": ");
        if (at == std::string::npos) return {};
        // Skips the 2-byte "\r\n" before the name and the 2-byte ": " after it, e.g. at + 12 + 4
        // for "Content-Type".
        const std::size_t from = at + name.size() + 4;
        // If no line end follows, npos - from is huge and substr simply takes the rest.
        return headers.substr(from, headers.find("\r\n", from) - from);
    }
};

// The libcurl write and header callback: appends each chunk to the std::string passed as userdata;
// returning exactly size * count tells libcurl all bytes were taken, and any other count would
// abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One exchange, its redirects not followed; status 0 when none took place.
Answer Send(const Call& call) {
    Answer answer;
    // A fresh handle per call, so no cookies, options or connections carry over between exchanges.
    const CurlEasy curl = MakeCurlEasy();
    if (!curl) return answer;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
    if (!call.agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, call.agent.c_str());
    if (!call.cookie.empty()) curl_easy_setopt(h, CURLOPT_COOKIE, call.cookie.c_str());
    if (!call.referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, call.referer.c_str());
    if (!call.range.empty()) curl_easy_setopt(h, CURLOPT_RANGE, call.range.c_str());
    // NOBODY turns the request into a HEAD, so answer.body stays empty.
    if (call.method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    // libcurl keeps this pointer without copying, which holds here because `call` outlives
    // curl_easy_perform; setting POSTFIELDS also makes the request a POST.
    if (call.method == "POST") curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.form.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    // FOLLOWLOCATION is never set, so a 302 comes back as is and its Location can be read by the
    // caller.
    if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

// Lowercase hex of the MD5 digest, to compare with the site's published checksum.
std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    std::string hex;
    // Each of the n digest bytes (16 for MD5) becomes two characters, high nibble first: 0xa3
    // gives "a3".
    for (unsigned int i = 0; i < n; ++i) hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
    return hex;
}

// Percent-encodes everything but letters, digits and "-._~", e.g. "[1,2]" becomes "%5B1%2C2%5D";
// "" when libcurl returns null.
std::string Escaped(const std::string& s) {
    const CurlEasy curl = MakeCurlEasy();
    char* e = curl_easy_escape(curl.get(), s.data(), static_cast<int>(s.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

// The sign request as the site's client sends it; agent and cookie are parameters so the sign
// tests can swap in what the site refuses.
Answer AskSign(TodaysSite& site, const std::string& share, const std::string& agent = TodaysSite::kClientSignAgent,
               const std::string& cookie = kSignedIn) {
    return Send({.url = site.Server().Url("/share/tplconfig?surl=" + share +
                                          "&fields=sign,timestamp&channel=chunlei&web=1&app_id=250528&clienttype=0"),
                 .agent = agent,
                 .cookie = cookie});
}

// A new sign for `share`, or "" when the site gave none.
std::string NewSign(TodaysSite& site, const std::string& share) {
    // Parsing without exceptions yields a discarded value on bad JSON, for which contains() is
    // false, so a refused or garbled answer gives "".
    const auto answer = nlohmann::json::parse(AskSign(site, share).body, nullptr, false);
    return answer.contains("data") ? answer["data"].value("sign", "") : "";
}

// The link call's form for the files `fsIds`; `extra` as given, none when empty.
std::string LinkForm(const std::vector<std::string>& fsIds, const std::string& extra = "",
                     const std::string& primaryId = TodaysSite::kShareId) {
    std::string list;
    // Joins with commas and no leading one: {"7","9"} gives "7,9" and an empty list gives "".
    for (const std::string& id : fsIds) list += (list.empty() ? "" : ",") + id;
    return "encrypt=0" + (extra.empty() ? "" : "&extra=" + Escaped(extra)) + "&fid_list=" + Escaped("[" + list + "]") +
           "&primaryid=" + primaryId + "&uk=" + TodaysSite::kShareUk + "&product=share&type=nolimit";
}

// Sign and timestamp go in the query string and the file list in the form; the Referer is the
// site's own page, which the last link check shows is required.
Call LinkCall(TodaysSite& site, const std::string& sign, const std::string& form) {
    return {.method = "POST",
            .url = site.Server().Url("/api/sharedownload?app_id=250528&channel=chunlei&clienttype=12&sign=" + sign +
                                     "&timestamp=1700000000&web=1"),
            .agent = kBrowser,
            .cookie = kSignedIn,
            .referer = site.Server().Url("/disk/home"),
            .form = form};
}

// The direct link of the first file of `share`, as the link call gives it.
std::string DirectLink(TodaysSite& site, const std::string& share) {
    // Asks for a fresh sign, then links every file of the share; only the first link is returned.
    const Answer answer = Send(LinkCall(site, NewSign(site, share), LinkForm(TodaysSite::FsIds(share))));
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    // "" when the answer has no list or an empty one, e.g. when the call was refused.
    return json.contains("list") && !json["list"].empty() ? json["list"][0].value("dlink", "") : "";
}

TEST(TodaysSiteTest, ASignedInUserGetsTheFileHopByHop) {
    TodaysSite site;
    const std::string port = std::to_string(site.Port());
    const std::string fsId = TodaysSite::kFsId;
    // The query every hop carries unchanged; the two Location checks below compare it whole.
    const std::string query = "?fid=1100000000001-250528-" + fsId +
                              "&dstime=1700000000&rt=sh&sign=FDtAER-x&expires=8h&chkbd=0&chkv=2&dp-logid=1&dp-callid=0&r=1";

    const Answer sign = AskSign(site, "mset");
    EXPECT_EQ(sign.Header("Content-Type"), "application/json");
    // The first sign given for a share ends in ".1"; the sign test shows the next one for that
    // share ends in ".2".
    EXPECT_EQ(sign.body, R"({"errno":0,"request_id":1,"data":{"sign":"mset.1","timestamp":1700000000}})");

    const Answer link = Send(LinkCall(site, "mset.1", LinkForm({fsId})));
    EXPECT_EQ(link.Header("Content-Type"), "application/json");
    // The expected body escapes "/" as "\/"; parsing it on the next line turns it back into a
    // plain URL.
    EXPECT_EQ(link.body, R"({"errno":0,"request_id":2,"list":[{"fs_id":)" + fsId + R"(,"dlink":"http:\/\/127.0.0.1:)" +
                             port + R"(\/file\/)" + fsId + query + R"(","server_filename":"演示文件.txt","size":1310720,)" +
                             R"("md5":"88a3afcb88285f69f062e797dd317c8f","isdir":0}]})");
    const std::string dlink = nlohmann::json::parse(link.body)["list"][0]["dlink"];

    // The direct link wants the download agent and BDUSS; it answers with a redirect, not the
    // file.
    const Answer hop = Send({.method = "HEAD", .url = dlink, .agent = "LogStatistic", .cookie = "BDUSS=bduss-0123"});
    EXPECT_EQ(hop.status, 302);
    // Two redirect hops, each checked by its Location, lead from the link to the node that serves
    // the bytes.
    EXPECT_EQ(hop.Header("Location"), site.FileUrl("/pcs/" + fsId + query));
    const Answer pcs = Send({.method = "HEAD", .url = hop.Header("Location"), .agent = "LogStatistic"});
    EXPECT_EQ(pcs.status, 302);
    EXPECT_EQ(pcs.Header("Location"), site.FileUrl("/node/" + fsId + query));
    const std::string node = pcs.Header("Location");

    const Answer file = Send({.url = node, .agent = "LogStatistic"});
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(file.body.size(), TodaysSite::kFileSize);
    EXPECT_EQ(Md5Hex(file.body), TodaysSite::kFileMd5);

    const Answer head = Send({.method = "HEAD", .url = node, .agent = "LogStatistic"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(TodaysSite::kFileSize));
    EXPECT_EQ(head.body, "");

    // aria2 may ask for a part.
    const struct {
        std::string range;
        long status;
        std::string contentRange;
        // Used as substr(first, count) of the full body; for 416 that is substr(0, 0), an empty
        // body.
        std::size_t first, count;
    } parts[] = {
        {"1000-1999", 206, "bytes 1000-1999/1310720", 1000, 1000},
        {"1310000-", 206, "bytes 1310000-1310719/1310720", 1310000, 720},
        {"1310000-9999999", 206, "bytes 1310000-1310719/1310720", 1310000, 720},
        {"1310720-", 416, "bytes */1310720", 0, 0},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.range);
        const Answer part = Send({.url = node, .agent = "LogStatistic", .range = p.range});
        EXPECT_EQ(part.status, p.status);
        EXPECT_EQ(part.Header("Content-Range"), p.contentRange);
        EXPECT_EQ(part.body, file.body.substr(p.first, p.count));
    }

    // The only cookie sent in this test went to the direct link; no request to a file-server
    // address carried one.
    EXPECT_EQ(site.CookiesAtFileServer(), std::vector<std::string>{});
    // Each request is stamped as it arrives: the link's after the sign's.
    const auto requests = site.Server().Requests();
    ASSERT_GE(requests.size(), 2u);
    // A default time_point is the clock's zero, so inequality shows the request was stamped.
    EXPECT_NE(requests[0].received, std::chrono::steady_clock::time_point{});
    EXPECT_LE(requests[0].received, requests[1].received);
}

// A signed-in visitor sends the code's key among its other cookies.
TEST(TodaysSiteTest, ACodeSharesPageOpensForItsKeyAmongOtherCookies) {
    TodaysSite site;
    const std::string key = std::string("BDCLND=") + TodaysSite::kRandsk;
    const struct {
        std::string cookie;
        long status;
    } cases[] = {{key, 200}, {kSignedIn + "; " + key, 200}, {key + "; " + kSignedIn, 200}, {kSignedIn, 302}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookie);
        EXPECT_EQ(Send({.url = site.ShareUrl("code"), .agent = TodaysSite::kClientSignAgent, .cookie = c.cookie}).status,
                  c.status);
    }
}

TEST(TodaysSiteTest, TheSignCallWantsTheClientAndBduss) {
    TodaysSite site;
    const struct {
        const char* what;
        std::string share;
        // Every case below fills all fields anyway, so these defaults only document the usual
        // values.
        std::string agent = TodaysSite::kClientSignAgent;
        std::string cookie = kSignedIn;
        std::string want;
    } cases[] = {
        {"a browser agent", "mset", kBrowser, kSignedIn, R"({"errno":2})"},
        {"no BDUSS", "mset", TodaysSite::kClientSignAgent, "STOKEN=stoken-4567", R"({"errno":-6})"},
        {"a wrong BDUSS", "mset", TodaysSite::kClientSignAgent, "BDUSS=bduss-0124", R"({"errno":-6})"},
        {"a share whose sign call fails", "tplerrno-6", TodaysSite::kClientSignAgent, kSignedIn, R"({"errno":-6})"},
        {"another", "tplerrno9019", TodaysSite::kClientSignAgent, kSignedIn, R"({"errno":9019})"},
        {"the first sign", "folder", TodaysSite::kClientSignAgent, kSignedIn,
         R"({"errno":0,"request_id":1,"data":{"sign":"folder.1","timestamp":1700000000}})"},
        {"the second counts on", "folder", TodaysSite::kClientSignAgent, kSignedIn,
         R"({"errno":0,"request_id":1,"data":{"sign":"folder.2","timestamp":1700000000}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The site's sign counter is shared across cases, so "the second counts on" passes only
        // after the case before it.
        EXPECT_EQ(AskSign(site, c.share, c.agent, c.cookie).body, c.want);
    }
}

TEST(TodaysSiteTest, TheLinkCallAnswersAsTheSiteDoes) {
    TodaysSite site;
    const std::vector<std::string> many = TodaysSite::FsIds("many");
    // Sizes are asserted first so the iterator ranges used in the cases stay inside the vectors.
    ASSERT_EQ(many.size(), 201u);
    const std::vector<std::string> folder = TodaysSite::FsIds("folder");
    ASSERT_EQ(folder.size(), 3u);
    const std::vector<std::string> one{TodaysSite::kFsId};
    const struct {
        const char* what;
        std::string share;
        std::string form;
        std::optional<long> wantErrno{};  // nothing: a list of links
        std::vector<std::string> names{};  // the files linked, in order
        std::string cookie = kSignedIn;
        // One site serves every case, so sign counts and cases carry over; the signexpired cases
        // rely on this order.
        int signsFirst = 0;  // signs asked for and dropped before the one used
    } cases[] = {
        {"one file", "mset", LinkForm(one), {}, {TodaysSite::kFileName}},
        {"both files of a folder share, in the order asked", "folder", LinkForm({folder[2], folder[1]}), {}, {"b.zip", "a.txt"}},
        {"no BDUSS", "mset", LinkForm(one), -6, {}, "STOKEN=stoken-4567; BAIDUID=baiduid-89AB:FG=1"},
        {"BDUSS alone", "mset", LinkForm(one), 9019, {}, "BDUSS=bduss-0123"},
        {"a wrong BAIDUID", "mset", LinkForm(one), 9019, {}, "BDUSS=bduss-0123; STOKEN=stoken-4567; BAIDUID=baiduid-89AB"},
        {"the share's other id", "mset", LinkForm(one, "", "1"), 113},
        {"a code share without sekey", "code", LinkForm(one), 118},
        {"sekey still encoded", "code", LinkForm(one, R"({"sekey":"k%2Bey%2F0"})"), 118},
        {"sekey decoded once", "code", LinkForm(one, R"({"sekey":"k+ey/0"})"), {}, {TodaysSite::kFileName}},
        {"101 files", "many", LinkForm({many.begin(), many.begin() + 101}), 121},
        {"100 files", "many", LinkForm({many.begin() + 101, many.end()}), {}, {}},
        {"the first sign of signexpired", "signexpired", LinkForm(one), 112},
        {"its second sign", "signexpired", LinkForm(one), {}, {TodaysSite::kFileName}, kSignedIn, 1},
        {"a later sign of signexpired2", "signexpired2", LinkForm(one), 112, {}, kSignedIn, 1},
        {"a share that fails the link call", "errno-9", LinkForm(one), -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.signsFirst; ++i) NewSign(site, c.share);
        Call call = LinkCall(site, NewSign(site, c.share), c.form);
        // Only the link call gets the case's cookie; the sign was asked for with kSignedIn.
        call.cookie = c.cookie;
        const auto answer = nlohmann::json::parse(Send(call).body, nullptr, false);
        // Asserting here stops a non-JSON body from being compared as a discarded value below.
        ASSERT_TRUE(answer.is_object());
        if (c.wantErrno) {
            // The whole object must equal {"errno": n}: a refusal carries no other key.
            EXPECT_EQ(answer, nlohmann::json({{"errno", *c.wantErrno}}));
            continue;
        }
        // A missing errno counts as 1, so it fails rather than passing as 0.
        EXPECT_EQ(answer.value("errno", 1), 0);
        std::vector<std::string> names;
        for (const auto& link : answer.value("list", nlohmann::json::array())) names.push_back(link.value("server_filename", ""));
        // The 100-file case is checked by count and first name rather than by c.names, which is
        // empty.
        if (c.share == "many") {
            ASSERT_EQ(names.size(), 100u);
            EXPECT_EQ(names.front(), "f100.bin");
        } else {
            EXPECT_EQ(names, c.names);
        }
    }
    // A sign the site never gave, and a call that is not the page's own.
    EXPECT_EQ(Send(LinkCall(site, "mset.9", LinkForm(one))).body, R"({"errno":2})");
    Call noReferer = LinkCall(site, NewSign(site, "mset"), LinkForm(one));
    noReferer.referer.clear();
    EXPECT_EQ(Send(noReferer).body, R"({"errno":2})");
}

// The direct link and the file server refuse a client that is not the
// download agent, and say when a link is spoilt.
TEST(TodaysSiteTest, TheFileServersRefuseWhatTheSiteRefuses) {
    TodaysSite site;
    const std::string dlink = DirectLink(site, "mset");
    // The same two hops as in the first test, from the link to the node address.
    const std::string node = Send({.url = Send({.url = dlink, .agent = "LogStatistic", .cookie = "BDUSS=bduss-0123"})
                                              .Header("Location"),
                                   .agent = "LogStatistic"})
                                 .Header("Location");
    // Asserted so the file-server cases below never run with an empty URL.
    ASSERT_TRUE(node.starts_with(site.FileUrl("/node/")));
    const struct {
        const char* what;
        std::string url;
        std::string agent;
        std::string cookie;
        long status;
        std::string body;
        // Each case sets the download agent, so none inherits the one the case before left.
        std::string downloadAgent = TodaysSite::kDownloadAgent;
    } cases[] = {
        {"the link without BDUSS", dlink, "LogStatistic", "STOKEN=stoken-4567", 403,
         R"({"error_code":31326,"error_msg":"user is not authorized"})"},
        {"the link to a browser", dlink, kBrowser, kSignedIn, 403, R"({"error_code":31326,"error_msg":"user is not authorized"})"},
        {"an expired link", DirectLink(site, "expiredlink"), "LogStatistic", "BDUSS=bduss-0123", 403,
         R"({"error_code":31360,"error_msg":"url expired"})"},
        {"a link whose sign is wrong", DirectLink(site, "signerror"), "LogStatistic", "BDUSS=bduss-0123", 403,
         R"({"error_code":31362,"error_msg":"sign error"})"},
        {"the file to a browser", node, kBrowser, "", 403, R"({"error_code":31326,"error_msg":"user is not authorized"})"},
        {"the file to the agent no longer wanted", node, "LogStatistic", "", 403,
         R"({"error_code":31326,"error_msg":"user is not authorized"})", "netdisk;P2SP;3.0.20.13"},
        {"the file to the agent now wanted", node, "netdisk;P2SP;3.0.20.13", "", 200, "", "netdisk;P2SP;3.0.20.13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site.SetDownloadAgent(c.downloadAgent);
        // HEAD gives the status; a refusal's body is then read with a GET, because a HEAD answer
        // has no body.
        const Answer answer = Send({.method = "HEAD", .url = c.url, .agent = c.agent, .cookie = c.cookie});
        EXPECT_EQ(answer.status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(Send({.url = c.url, .agent = c.agent, .cookie = c.cookie}).body, c.body);
        }
    }
    EXPECT_EQ(site.CookiesAtFileServer(), std::vector<std::string>{});
    // A cookie that does reach the file server is kept, to be seen.
    Send({.url = node, .agent = "LogStatistic", .cookie = "BDUSS=bduss-0123"});
    EXPECT_EQ(site.CookiesAtFileServer(), std::vector<std::string>{"BDUSS=bduss-0123"});
}

}  // namespace
}  // namespace kestrane
