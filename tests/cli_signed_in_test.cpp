// SPDX-License-Identifier: Apache-2.0
// kestrane-cli with the user's sign-in cookies, against the stand-in for
// today's site on loopback and its file server: the direct link and its two
// mirrors, the reason for each answer of the site, where the cookies go (and
// never go), the hand-off to aria2, shares of several files and the pace of
// requests to one site.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "loopback/todays_site.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace kestrane {
namespace {

using loopback::ServedRequest;
using loopback::TodaysSite;
using test::CliRun;
using test::RunCli;

std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// The three cookies of a signed-in user, as a browser's exporter writes them.
std::string SignInLines(const std::string& host) {
    return host + "\tFALSE\t/\tFALSE\t0\tBDUSS\t" + TodaysSite::kBduss + "\n" +  //
           "#HttpOnly_" + host + "\tFALSE\t/\tFALSE\t0\tSTOKEN\t" + TodaysSite::kStoken + "\n" +
           host + "\tFALSE\t/\tFALSE\t0\tBAIDUID\t" + TodaysSite::kBaiduid + "\n";
}

// A cookies file readable by its owner alone, as the README tells users to keep it.
class CookiesFile {
public:
    explicit CookiesFile(const std::string& content) : m_path(m_dir.File("cookies.txt")) {
        std::ofstream(m_path, std::ios::binary) << content;
        ::chmod(m_path.c_str(), 0600);
    }
    const std::string& Path() const { return m_path; }

private:
    test::TempDir m_dir;
    std::string m_path;
};

// Nothing the cookies hold appears in `text`.
void ExpectNoCookieValue(const std::string& text) {
    for (const char* value : {TodaysSite::kBduss, TodaysSite::kStoken, TodaysSite::kBaiduid}) {
        EXPECT_EQ(text.find(value), std::string::npos) << value << " in:\n" << text;
    }
}

std::vector<ServedRequest> RequestsTo(const TodaysSite& site, const std::string& prefix) {
    std::vector<ServedRequest> out;
    for (ServedRequest& q : const_cast<TodaysSite&>(site).Server().Requests()) {
        if (q.target.starts_with(prefix)) out.push_back(std::move(q));
    }
    return out;
}

class CliSignedInTest : public ::testing::Test {
protected:
    TodaysSite site;
    CookiesFile cookies{"# Netscape HTTP Cookie File\n\n" + SignInLines("127.0.0.1")};

    CliRun Run(std::vector<std::string> args, const test::RunOptions& options = {}) {
        args.insert(args.begin(), {"--cookies", cookies.Path()});
        return RunCli(args, options);
    }
};

// The whole way: sign, link, the link's two hops; the details and the link's expiry.
TEST_F(CliSignedInTest, GivesTheDirectLinkItsMirrorsAndTheDetails) {
    const CliRun r = Run({"--json", site.ShareUrl("mset")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto object = nlohmann::json::parse(r.out);
    const std::string fsId = TodaysSite::kFsId;
    EXPECT_EQ(std::string(object.at("address1")).rfind(site.Server().Url("/file/" + fsId + "?"), 0), 0u) << object;
    EXPECT_EQ(std::string(object.at("address2")).rfind(site.FileUrl("/pcs/" + fsId + "?"), 0), 0u) << object;
    EXPECT_EQ(std::string(object.at("address3")).rfind(site.FileUrl("/node/" + fsId + "?"), 0), 0u) << object;
    EXPECT_EQ(object.at("name"), TodaysSite::kFileName);
    EXPECT_EQ(object.at("size"), "1.25MB");
    EXPECT_EQ(object.at("md5"), TodaysSite::kFileMd5);
    EXPECT_EQ(std::string(object.at("expires")).size(), std::string("2026-12-13T12:00:00Z").size()) << object;
    EXPECT_FALSE(object.contains("reason"));

    const auto signs = RequestsTo(site, "/share/tplconfig?");
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].target,
              "/share/tplconfig?surl=mset&fields=sign,timestamp&channel=chunlei&web=1&app_id=250528&clienttype=0");
    EXPECT_EQ(signs[0].Header("User-Agent"), TodaysSite::kClientSignAgent);
    const auto links = RequestsTo(site, "/api/sharedownload?");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].method, "POST");
    EXPECT_EQ(links[0].Header("Referer"), site.Server().Url("/disk/home"));
    EXPECT_EQ(links[0].body, "encrypt=0&fid_list=%5B" + fsId + "%5D&primaryid=" + TodaysSite::kShareId +
                                 "&uk=" + TodaysSite::kShareUk + "&product=share&type=nolimit");
    // The whole set goes to the site's own host, in the file's order.
    EXPECT_EQ(links[0].Header("Cookie"), std::string("BDUSS=") + TodaysSite::kBduss + "; STOKEN=" + TodaysSite::kStoken +
                                             "; BAIDUID=" + TodaysSite::kBaiduid);
    const auto hops = RequestsTo(site, "/file/");
    ASSERT_EQ(hops.size(), 1u);
    EXPECT_EQ(hops[0].Header("User-Agent"), TodaysSite::kDownloadAgent);
    // The file server's host matches no cookie: none reaches it.
    EXPECT_TRUE(site.CookiesAtFileServer().empty());

    // No output form shows a cookie value.
    ExpectNoCookieValue(r.out + r.err);
    const CliRun plain = Run({site.ShareUrl("mset"), site.ShareUrl("folder")});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    ExpectNoCookieValue(plain.out + plain.err);
}

// A share with an extraction code sends its key as the link's sekey.
TEST_F(CliSignedInTest, AShareWithACodeSendsItsKey) {
    const CliRun r = Run({"--json", "--code", TodaysSite::kCode, site.ShareUrl("code")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto links = RequestsTo(site, "/api/sharedownload?");
    ASSERT_EQ(links.size(), 1u);
    // {"sekey":"k+ey/0"}: the key decoded once, then escaped for the form.
    EXPECT_NE(links[0].body.find("&extra=%7B%22sekey%22%3A%22k%2Bey%2F0%22%7D&"), std::string::npos) << links[0].body;
}

// Each answer of the two calls and of the file servers, with its reason.
TEST_F(CliSignedInTest, EachAnswerOfTheSiteGivesItsReason) {
    const struct {
        std::string id;
        std::string reason;  // empty: a link
        std::optional<int> errorNumber;
        std::vector<std::string> args{};
    } cases[] = {
        {"errno-6", "cookies-stale", -6},
        {"tplerrno-6", "cookies-stale", -6},
        {"errno9019", "cookies-incomplete", 9019},
        {"errno-9", "share-gone", -9},
        {"errno116", "share-gone", 116},
        {"errno-20", "captcha", -20},
        {"errno110", "ip-banned", 110},
        {"errno8001", "account-restricted", 8001},
        {"errno9013", "account-restricted", 9013},
        {"errno118", "no-permission", 118},
        {"errno2", "site-error", 2},
        {"errno113", "site-error", 113},
        {"errno121", "site-error", 121},
        {"signexpired", "", std::nullopt},  // a new sign once, then the link
        {"signexpired2", "site-error", 112},
        {"expiredlink", "link-expired", 31360},
        {"signerror", "link-refused", 31362},
        {"mset", "link-refused", 31326, {"--download-agent", "Mozilla/5.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(site.ShareUrl(c.id));
        const CliRun r = Run(args);
        const auto object = nlohmann::json::parse(r.out);
        if (c.reason.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_FALSE(object.contains("reason")) << object;
            continue;
        }
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(object.value("reason", ""), c.reason) << object;
        EXPECT_EQ(object.contains("errno") ? std::optional<int>(object.at("errno")) : std::nullopt, c.errorNumber);
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        // The details were read all the same.
        EXPECT_EQ(object.at("md5"), TodaysSite::kFileMd5);
    }
    EXPECT_EQ(RequestsTo(site, "/share/tplconfig?surl=signexpired&").size(), 2u);
    EXPECT_EQ(RequestsTo(site, "/share/tplconfig?surl=signexpired2&").size(), 2u);
}

// Without --cookies the reason stays login-required and no call is made.
TEST_F(CliSignedInTest, WithoutCookiesTheLinkIsNotAskedFor) {
    const CliRun r = RunCli({"--json", site.ShareUrl("mset")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(nlohmann::json::parse(r.out).at("reason"), "login-required");
    EXPECT_NE(r.err.find("--cookies"), std::string::npos) << r.err;
    EXPECT_TRUE(RequestsTo(site, "/share/tplconfig").empty());
}

// Cookies go only where they match: not a cookie of another domain, not a
// secure cookie over http, not one whose value could add a header.
TEST_F(CliSignedInTest, CookiesGoOnlyWhereTheyMatch) {
    const CookiesFile mixed("127.0.0.1\tFALSE\t/\tTRUE\t0\tSECURE\tover-https-only\r\n"
                            ".other.example\tTRUE\t/\tFALSE\t0\tOTHER\tother-site\r\n"
                            "127.0.0.1\tFALSE\t/\tFALSE\t0\tBAD\tx\ry: z\r\n" +
                            SignInLines("127.0.0.1"));
    const CliRun r = RunCli({"--json", "--cookies", mixed.Path(), site.ShareUrl("mset")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("left out"), std::string::npos) << r.err;  // the line with a CR in its value
    ExpectNoCookieValue(r.out + r.err);
    for (const ServedRequest& q : site.Server().Requests()) {
        const std::string cookie = q.Header("Cookie");
        EXPECT_EQ(cookie.find("SECURE"), std::string::npos) << q.target;
        EXPECT_EQ(cookie.find("OTHER"), std::string::npos) << q.target;
        EXPECT_EQ(cookie.find("BAD"), std::string::npos) << q.target;
    }
}

// A cookies file that cannot be used stops the run before any request, at once.
TEST_F(CliSignedInTest, AnUnusableCookiesFileIsWrongUsage) {
    test::TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.File("large");
    std::ofstream(large) << std::string((1u << 20) + 1, '#');
    const std::string empty = dir.File("empty");
    std::ofstream(empty) << "# no cookies here\n";
    for (const std::string& path : {fifo, large, empty, dir.File("missing"), dir.Path().string()}) {
        SCOPED_TRACE(path);
        const CliRun r = RunCli({"--cookies", path, site.ShareUrl("mset")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind("kestrane-cli: --cookies " + path + ": ", 0), 0u) << r.err;
    }
    EXPECT_TRUE(site.Server().Requests().empty());
}

// A file others can read works, with a warning.
TEST_F(CliSignedInTest, AFileOthersCanReadIsWarnedOf) {
    ::chmod(cookies.Path().c_str(), 0644);
    const CliRun r = Run({"--json", site.ShareUrl("mset")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("other users of this machine can read your sign-in"), std::string::npos) << r.err;
}

// aria2 gets the file servers with the download agent, never the link
// itself nor a cookie; it downloads the file and checks its MD5.
TEST_F(CliSignedInTest, Aria2DownloadsFromTheFileServersWithoutCookies) {
    test::TempDir dir;
    const std::string list = dir.File("list.txt");
    const CliRun r = Run({"--aria2", site.ShareUrl("mset")}, {.outputPath = list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(list);
    const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectNoCookieValue(entry + r.err);
    EXPECT_EQ(entry.find("/file/"), std::string::npos) << entry;
    EXPECT_EQ(entry.rfind(site.FileUrl("/pcs/"), 0), 0u) << entry;
    EXPECT_NE(entry.find("\t" + site.FileUrl("/node/")), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string(" header=User-Agent: ") + TodaysSite::kDownloadAgent + "\n"), std::string::npos);
    EXPECT_NE(entry.find(std::string(" checksum=md5=") + TodaysSite::kFileMd5 + "\n"), std::string::npos);
    EXPECT_EQ(entry.find("Cookie"), std::string::npos);

    const CliRun download = test::RunCliBinary(
        KESTRANE_ARIA2C_PATH, {"--no-conf", "-i", list, "--dir=" + dir.Path().string(), "--console-log-level=warn",
                               "--summary-interval=0", "--disable-ipv6", "--max-tries=1", "--timeout=20"});
    ASSERT_EQ(download.exitCode, 0) << download.out << download.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.File(TodaysSite::kFileName).c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), TodaysSite::kFileSize);
    EXPECT_TRUE(site.CookiesAtFileServer().empty());
}

// A share of several files: one result per file, links asked for a hundred
// at a time; a folder is named on standard error and skipped.
TEST_F(CliSignedInTest, AShareOfManyFilesGivesOneResultEach) {
    const CliRun r = Run({"--json", site.ShareUrl("many")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out), 200u);
    std::size_t n = 0;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1, ++n) {
        const auto object = nlohmann::json::parse(r.out.substr(start, end - start));
        char name[16];
        std::snprintf(name, sizeof name, "f%03zu.bin", n);
        EXPECT_EQ(object.at("name"), name);
        EXPECT_EQ(object.at("share"), site.ShareUrl("many"));
        EXPECT_EQ(std::string(object.at("address1")).rfind(site.Server().Url("/file/"), 0), 0u);
    }
    EXPECT_EQ(RequestsTo(site, "/api/sharedownload?").size(), 2u);
    EXPECT_EQ(r.err, "kestrane-cli: " + site.ShareUrl("many") +
                         ": the folder \"dir\" is skipped: only the share's top-level files are given\n");
}

// Once the site limits the run, no further request goes to it: the rest of
// its addresses are told so at once.
TEST_F(CliSignedInTest, ABatchStopsAskingASiteThatLimitsIt) {
    const CliRun r = Run({"--json", "-j", "1", site.ShareUrl("mset"), site.ShareUrl("limited"), site.ShareUrl("yundata"),
                          site.ShareUrl("bare")});
    EXPECT_EQ(r.exitCode, 3);
    std::vector<std::string> reasons;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        reasons.push_back(nlohmann::json::parse(r.out.substr(start, end - start)).value("reason", ""));
    }
    EXPECT_EQ(reasons, (std::vector<std::string>{"", "rate-limited", "rate-limited", "rate-limited"}));
    for (const ServedRequest& q : site.Server().Requests()) {
        EXPECT_EQ(q.target.find("yundata"), std::string::npos);
        EXPECT_EQ(q.target.find("bare"), std::string::npos);
    }
}

// Under --jobs 16 too: once the site limits the run, the addresses whose
// turn had not come are told so without a request, and what was answered stands.
TEST_F(CliSignedInTest, ManyJobsStopAskingASiteThatLimitsIt) {
    std::vector<std::string> args{"--json", "-j", "16", "--rate", "50", site.ShareUrl("limited")};
    for (int i = 0; i < 40; ++i) args.push_back(site.ShareUrl("mset"));
    const CliRun r = Run(args);
    EXPECT_EQ(r.exitCode, 3);
    std::size_t limited = 0, linked = 0;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto object = nlohmann::json::parse(r.out.substr(start, end - start));
        const std::string reason = object.value("reason", "");
        EXPECT_TRUE(reason.empty() || reason == "rate-limited") << object;
        (reason.empty() ? linked : limited) += 1;
    }
    EXPECT_EQ(limited + linked, 41u);
    // Each worker may have been past its turn when the answer came; none asked
    // the site again after that. Without the stop, 40 parses would make some
    // 200 requests.
    const auto requests = site.Server().Requests();
    const auto answer = std::find_if(requests.begin(), requests.end(), [](const ServedRequest& q) {
        return q.target == "/s/1limited";
    });
    ASSERT_NE(answer, requests.end());
    EXPECT_LE(requests.end() - answer, 1 + 16 * 2);
}

// --rate holds across every job: the run cannot be faster than its turns.
TEST_F(CliSignedInTest, RequestsToOneSiteTakeTurnsAcrossJobs) {
    const std::vector<std::string> ids{"mset", "yundata", "bare", "localsdata"};
    std::vector<std::string> args{"--json", "-j", "16", "--rate", "20"};
    for (int round = 0; round < 2; ++round) {
        for (const std::string& id : ids) args.push_back(site.ShareUrl(id));
    }
    const auto start = std::chrono::steady_clock::now();
    const CliRun r = Run(args);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every request to the site's host, whatever its job, waited for its
    // turn; a redirect followed within one request (to sign in) takes none.
    const std::size_t turns = site.Server().Requests().size() - RequestsTo(site, "/passport").size();
    ASSERT_GE(turns, 8u * 4);
    EXPECT_GE(took, std::chrono::milliseconds(50) * static_cast<long>(turns - 1));
}

// A public share's link may not turn this machine's downloader against
// loopback: a hop that leads there is refused by the private-network rule,
// no request reaches it, and aria2 gets no mirror.
TEST(CliSignedInPublicShareTest, ALinkThatLeadsToLoopbackIsRefused) {
    loopback::PageServer inside("127.0.0.1");
    inside.SetPage("/file/1", "secret");
    const struct {
        std::string what;
        std::string fileAddress;
        bool linkInside;
    } cases[] = {
        {"the link itself on loopback", "10.77.0.11", true},
        {"the link's file server on loopback", "127.0.0.2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TodaysSite site("203.0.113.10", 0, c.fileAddress);
        if (c.linkInside) site.SetDirectLinkOrigin(inside.Url("/").substr(0, inside.Url("/").size() - 1));
        const CookiesFile cookies(SignInLines("203.0.113.10"));
        const CliRun r = RunCli({"--cookies", cookies.Path(), "--rate", "0", "--aria2", site.ShareUrl("mset")});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.out, "# no mirror allowed: " + site.ShareUrl("mset") + "\n");
        EXPECT_NE(r.err.find("is a loopback address"), std::string::npos) << r.err;
        EXPECT_TRUE(site.FileServer().Requests().empty() || !c.linkInside);
        for (const ServedRequest& q : site.FileServer().Requests()) EXPECT_FALSE(q.target.starts_with("/node/"));
    }
    EXPECT_TRUE(inside.Server().Requests().empty());
}

// A one-line Cookie header has no domain of its own: it goes to the share's
// site only when that is the share site's own or this machine's, never to a
// share on another public name (a look-alike of the site collecting sign-ins).
TEST(CliSignedInPublicShareTest, AOneLineCookieGoesNowhereElse) {
    const CookiesFile header(std::string("Cookie: BDUSS=") + TodaysSite::kBduss + "; STOKEN=" + TodaysSite::kStoken +
                             "; BAIDUID=" + TodaysSite::kBaiduid + "\n");
    TodaysSite lookalike("203.0.113.10");
    const CliRun away = RunCli({"--json", "--rate", "0", "--cookies", header.Path(), lookalike.ShareUrl("mset")});
    EXPECT_EQ(away.exitCode, 3);
    EXPECT_EQ(nlohmann::json::parse(away.out).at("reason"), "cookies-stale");
    for (const ServedRequest& q : lookalike.Server().Requests()) EXPECT_FALSE(q.HasHeader("Cookie")) << q.target;

    TodaysSite own;  // on loopback: the user's own mirror
    const CliRun here = RunCli({"--json", "--cookies", header.Path(), own.ShareUrl("mset")});
    EXPECT_EQ(here.exitCode, 0) << here.err;
    EXPECT_TRUE(own.CookiesAtFileServer().empty());
}

}  // namespace
}  // namespace kestrane
