// SPDX-License-Identifier: Apache-2.0
// kestrane-cli against a stand-in for today's share site on loopback: what it
// reads from each kind of page, why it gives no link, and where an extraction
// code goes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"
#include "loopback/todays_site.h"
#include "support/cli_runner.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::PageServer;
using loopback::TodaysSite;
using test::RunCli;
using RunResult = test::CliRun;

// Counts the newline characters in s, which is the number of complete lines.
std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Each share of the stand-in site: the reason, and whether the file's details come with it.
TEST(CliTodaysSiteTest, EachPageGivesItsDetailsAndItsReason) {
    // TodaysSite serves a share page for each id at ShareUrl(id).
    TodaysSite site;
    // An empty words field makes the prefix check below match any reason text after the address.
    // For example, "code" alone gives code-required, with the right --code it gives
    // login-required, and with a wrong code it gives code-wrong.
    const struct {
        std::vector<std::string> args;  // before the address
        std::string id;
        std::string reason;
        bool details;
        std::string words;  // the start of the reason on standard error
    } cases[] = {
        {{}, "mset", "login-required", true, "the share's details were read, but today's site gives a direct link only to a signed-in user"},
        {{}, "yundata", "login-required", true, ""},
        {{}, "localsdata", "login-required", true, ""},
        {{}, "bare", "login-required", true, ""},
        {{}, "decoy", "login-required", true, ""},
        {{}, "obfuscated", "login-required", true, ""},
        {{}, "expired", "share-gone", false, "the share was cancelled, deleted or has expired"},
        {{}, "gone", "share-gone", false, ""},
        {{}, "blocked", "share-blocked", false, "the site has blocked this share's content"},
        {{}, "busy", "rate-limited", false, "the site says there were too many visits"},
        {{}, "limited", "rate-limited", false, ""},
        {{}, "signin", "sign-in-page", false, "the site answered with a sign-in page"},
        {{}, "code", "code-required", false, "the share needs an extraction code"},
        {{"--code", "ab12"}, "code", "login-required", true, ""},
        {{"--code", "zz99"}, "code", "code-wrong", false, "the site refused the extraction code"},
        {{"--code", "ab12"}, "captcha", "captcha", false, "the site wants a captcha"},
        {{"--code", "ab12"}, "tired", "rate-limited", false, ""},
        {{}, "nothing", "http-status", false, "the page answered HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.id);
        const std::string share = site.ShareUrl(c.id);
        // Each run is --json, then the case's own arguments, then the address, so options always
        // come before it.
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(share);
        const RunResult r = RunCli(args);
        // Every case ends in exit 3, since no page gives a direct link.
        EXPECT_EQ(r.exitCode, 3);
        const auto object = nlohmann::json::parse(r.out);
        EXPECT_EQ(object.at("reason"), c.reason);
        EXPECT_EQ(object.at("address1"), "http://");
        // When details come, they match the site's fixed file, whose size shows as 1.25MB;
        // otherwise the name is empty.
        if (c.details) {
            EXPECT_EQ(object.at("name"), TodaysSite::kFileName);
            EXPECT_EQ(object.at("kind"), "文本文档   (txt)");
            EXPECT_EQ(object.at("size"), "1.25MB");
            EXPECT_EQ(object.at("md5"), TodaysSite::kFileMd5);
        } else {
            EXPECT_EQ(object.at("name"), "");
        }
        // Standard error starts with the program name, the address and the reason's words, and
        // holds exactly one line.
        EXPECT_EQ(r.err.rfind("kestrane-cli: " + share + ": " + c.words, 0), 0u) << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
}

// A browser is sent to sign in; the page is then fetched once more as the
// site's own client, and every request stays on the share's origin.
TEST(CliTodaysSiteTest, ASignInRedirectIsAskedAgainAsTheSiteClient) {
    TodaysSite site;
    const RunResult r = RunCli({"--json", site.ShareUrl("mset")});
    ASSERT_EQ(r.exitCode, 3);
    const auto requests = site.Server().Requests();
    ASSERT_GE(requests.size(), 3u);
    // The first request fetches the share page with a browser User-Agent containing "Mozilla".
    EXPECT_EQ(requests[0].target, "/s/1mset");
    EXPECT_NE(requests[0].Header("User-Agent").find("Mozilla"), std::string::npos);
    // The second follows the site's redirect to a path under /passport/login.
    EXPECT_EQ(requests[1].target.rfind("/passport/login", 0), 0u);
    // The third fetches the same page again with a User-Agent starting "netdisk;".
    EXPECT_EQ(requests[2].target, "/s/1mset");
    EXPECT_EQ(requests[2].Header("User-Agent").rfind("netdisk;", 0), 0u);

    // --user-agent replaces that client User-Agent, and the last request carries it unchanged.
    const RunResult custom = RunCli({"--user-agent", "netdisk;kestrane-test", "--json", site.ShareUrl("mset")});
    EXPECT_EQ(nlohmann::json::parse(custom.out).at("reason"), "login-required");
    EXPECT_EQ(site.Server().Requests().back().Header("User-Agent"), "netdisk;kestrane-test");
}

// The code from --code, the address's pwd= or the pasted text goes through the
// site's check to the page; it appears only in the check's form body, and
// never on standard output or error (pwd= stays in the address as given).
TEST(CliTodaysSiteTest, AnExtractionCodeGoesThroughTheCheckAndIsNeverShown) {
    TodaysSite site;
    const std::string share = site.ShareUrl("code");
    // Five ways to give the code: --code, pwd= in the address, and three pasted forms with
    // different separators, including full-width colons and trailing text.
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"--json", "--code", "ab12", share}, ""},
        {{"--json", share + "?pwd=ab12"}, ""},
        {{"--json", "-"}, "链接: " + share + " 提取码: ab12\n"},
        {{"--json", "-"}, "链接：" + share + "  提取码：ab12 --来自百度网盘超级会员v5的分享\n"},
        {{"--json", "-"}, share + " pwd: ab12\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + c.input);
        // The server keeps requests across runs, so the count before each run limits the search to
        // this run's own requests.
        const std::size_t before = site.Server().Requests().size();
        const RunResult r = RunCli(c.args, {.input = c.input});
        EXPECT_EQ(r.exitCode, 3);
        const auto object = nlohmann::json::parse(r.out);
        EXPECT_EQ(object.at("reason"), "login-required");
        EXPECT_EQ(object.at("md5"), TodaysSite::kFileMd5);
        const std::string shown = object.contains("share") ? std::string(object.at("share")) : std::string();
        // When the code sits in the address as pwd=, the echoed address may hold it, so the
        // never-shown check is made only for the other cases.
        if (c.args.back().find("pwd=") == std::string::npos) {
            EXPECT_EQ((r.out + r.err).find("ab12"), std::string::npos) << r.out << r.err;
        }
        const auto requests = site.Server().Requests();
        // Finds this run's first request to /share/verify.
        const auto check = std::find_if(requests.begin() + static_cast<long>(before), requests.end(),
                                        [](const auto& q) { return q.target.starts_with("/share/verify?"); });
        ASSERT_NE(check, requests.end());
        EXPECT_EQ(check->method, "POST");
        // The check is a POST whose query starts with the share id "code" as surl and a t
        // parameter, plus fixed fields found further on.
        EXPECT_EQ(check->target.rfind("/share/verify?surl=code&t=", 0), 0u);
        EXPECT_NE(check->target.find("&channel=chunlei&web=1&app_id=250528&clienttype=0"), std::string::npos);
        // The code travels only in the form body, followed by empty vcode fields.
        EXPECT_EQ(check->body, "pwd=ab12&vcode=&vcode_str=");
        // The check's Referer starts with the share address.
        EXPECT_EQ(check->Header("Referer").rfind(share, 0), 0u);
        // The last request, the page fetched after the check, carries the site's kRandsk as the
        // BDCLND cookie.
        EXPECT_EQ(requests.back().Header("Cookie"), std::string("BDCLND=") + TodaysSite::kRandsk);
        // Only the page fetched after the check carries the key.
        for (auto q = requests.begin() + static_cast<long>(before); q + 1 != requests.end(); ++q) {
            EXPECT_FALSE(q->HasHeader("Cookie")) << q->target;
        }
    }
}

TEST(CliTodaysSiteTest, AFolderShareListsEveryTopLevelEntry) {
    TodaysSite site;
    const RunResult r = RunCli({"--json", site.ShareUrl("folder")});
    // A folder share still gives exit 3, with reason folder-share.
    EXPECT_EQ(r.exitCode, 3);
    const auto object = nlohmann::json::parse(r.out);
    EXPECT_EQ(object.at("reason"), "folder-share");
    EXPECT_EQ(object.at("name"), "a.txt");  // the first file's details
    // files lists the top-level entries in page order, folders included, with size as a number and
    // isdir as a bool.
    EXPECT_EQ(object.at("files"), nlohmann::json::parse(R"([{"name":"资料","size":1310720,"isdir":true},
        {"name":"a.txt","size":1310720,"isdir":false},{"name":"b.zip","size":1310720,"isdir":false}])"));
}

// Every output form shows today's details; a name cannot add a line to any.
TEST(CliTodaysSiteTest, EveryOutputFormShowsTheDetailsSafely) {
    PageServer server;
    // The page embeds locals.mset data with loginstate 0 and no link. Its name holds a ../../
    // prefix, a JSON-escaped newline and an ESC sequence.
    const std::string data = R"({"errno":0,"loginstate":0,"file_list":[{"fs_id":1,"server_filename":)"
                             R"("..\/..\/x\nname: forged\u001b[2J.txt","size":5,"md5":"0123456789abcdef0123456789abcdef","isdir":0}]})";
    server.SetPage("/s/1evil", "<script>locals.mset(" + data + ");</script>");
    const std::string share = server.Url("/s/1evil");

    const RunResult plain = RunCli({share});
    EXPECT_EQ(plain.exitCode, 3);
    // In plain output the name stays on its own line, with its newline and ESC escaped as \n and
    // \x1b.
    EXPECT_NE(plain.out.find("\nname: ../../x\\nname: forged\\x1b[2J.txt\nkind: "), std::string::npos) << plain.out;
    // The plain result is still exactly seven lines.
    EXPECT_EQ(Lines(plain.out), 7u);

    const RunResult json = RunCli({"--json", share});
    // JSON gives the name back raw.
    EXPECT_EQ(nlohmann::json::parse(json.out).at("name"), "../../x\nname: forged\x1b[2J.txt");

    const RunResult aria2 = RunCli({"--aria2", share});
    // --aria2 writes no download entry, only two "#" comment lines: the address, then the reason
    // and details. The name is escaped as in plain output, and 5 bytes shows as 5B.
    EXPECT_EQ(aria2.out, "# no link: " + share + "\n# login-required name=../../x\\nname: forged\\x1b[2J.txt kind=文本文档   (txt) "
                         "size=5B md5=0123456789abcdef0123456789abcdef\n");
}

// A page of no known kind is named by its title, escaped on the terminal.
TEST(CliTodaysSiteTest, AnUnknownPageIsNamedByItsTitle) {
    TodaysSite site;
    const RunResult r = RunCli({"--json", site.ShareUrl("unknown")});
    EXPECT_EQ(r.exitCode, 3);
    const auto object = nlohmann::json::parse(r.out);
    EXPECT_EQ(object.at("reason"), "unknown-page");
    // The JSON title keeps the raw ESC, BEL and U+202E.
    EXPECT_EQ(object.at("title"), "Maintenance \x1b]0;owned\x07\u202e");
    EXPECT_EQ(r.err, "kestrane-cli: " + site.ShareUrl("unknown") +
                         ": no link on the page titled \"Maintenance \\x1b]0;owned\\x07\\u202e\"\n");
}

// Hostile data gives a reason, in bounded time and memory, never a crash.
TEST(CliTodaysSiteTest, HostileDataGivesAReason) {
    PageServer server;
    // 32u << 20 = 33554432 open braces hits the size cap. Nesting 10000 deep, a 400-digit size,
    // invalid UTF-8 bytes and raw control characters in a name all give unknown-page.
    const struct {
        std::string path, page, reason;
    } cases[] = {
        {"/s/1braces", "locals.mset(" + std::string(32u << 20, '{'), "cut-at-size-cap"},
        {"/s/1deep", "locals.mset(" + std::string(10000, '[') + std::string(10000, ']') + ");", "unknown-page"},
        {"/s/1bignum", R"(locals.mset({"errno":0,"file_list":[{"size":)" + std::string(400, '9') + "}]});", "unknown-page"},
        {"/s/1badutf8", "locals.mset({\"errno\":0,\"file_list\":[{\"server_filename\":\"a\xff\xfe.txt\"}]});", "unknown-page"},
        {"/s/1control", "locals.mset({\"errno\":0,\"file_list\":[{\"server_filename\":\"a\x01\x1b.txt\"}]});", "unknown-page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case adds its page to the one shared server before its run.
        server.SetPage(c.path, c.page);
        const RunResult r = RunCli({"--json", server.Url(c.path)});
        EXPECT_EQ(r.exitCode, 3);
        // Output stays a single parseable JSON object with the expected reason.
        EXPECT_EQ(nlohmann::json::parse(r.out).at("reason"), c.reason);
    }
}

}  // namespace
}  // namespace kestrane
