// SPDX-License-Identifier: Apache-2.0
// What kestrane-cli hands on, and to whom: the private-network rule for
// mirrors, credentials kept to the share's site, the checksum left out on
// request, and an aria2 client that believes no answer it should not.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/aria2_rpc.h"
#include "cli/aria2_secret.h"
#include "cli/cli_options.h"
#include "cli/mirror_rules.h"
#include "cli/output_format.h"
#include "loopback/loopback_server.h"
#include "net/network_limits.h"
#include "support/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::PageServer;
using loopback::Redirect;
using loopback::Reply;
using loopback::ServedRequest;

using test::RunCli;

std::string Page(const std::string& link, const std::string& rest = "") { return ";;_dlink=\"" + link + "\";if" + rest; }

using test::ScopedEnv;
using test::TempFile;

// The command line end to end: a public page whose link names an aria2 on
// loopback gets no probe there and no aria2 entry for it.
TEST(CliRulesTest, APublicPageGetsNoMirrorOnLoopback) {
    LoopbackServer aria2([](const ServedRequest&) { return HttpReply(200, "OK", "{}"); }, "127.0.0.1");
    PageServer share("203.0.113.10");
    const std::string link = aria2.Url("/jsonrpc?method=aria2.addUri&params=WyJ4Il0");
    share.SetPage("/s", Page(link));
    share.SetPage("/s2", Page(share.Url("/file")));
    share.Set("/file", Redirect(link));
    for (const char* path : {"/s", "/s2"}) {
        const test::CliRun r = RunCli({"--aria2", share.Url(path)});
        EXPECT_EQ(r.exitCode, 3) << path;
        EXPECT_EQ(r.out, "# no mirror allowed: " + share.Url(path) + "\n") << path;
        const std::string prefix = "kestrane-cli: " + share.Url(path) + ": ";
        EXPECT_NE(r.err.find(prefix + "refused a request to " + link + ": 127.0.0.1 port " + std::to_string(aria2.Port()) +
                             " is a loopback address, and the share page is on a public one\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(prefix + "mirror " + link + " left out: its host 127.0.0.1 is a loopback address"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(prefix + "no mirror may be handed to aria2\n"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(aria2.Requests().empty());
}

// aria2 follows redirects by itself: a mirror whose own redirect, which the
// parse never looks at, leads to a private host is left out, and so is every
// mirror whose chain passes through it; the private host hears nothing.
TEST(CliRulesTest, AMirrorWhoseChainLeadsToAPrivateHostIsLeftOut) {
    PageServer privateHost("10.77.0.10");
    privateHost.SetPage("/secret", "private");
    PageServer share("203.0.113.10");
    share.SetPage("/s", Page(share.Url("/file")));
    share.Set("/file", Redirect(share.Url("/hop")));
    share.Set("/hop", Redirect(share.Url("/end")));
    share.Set("/end", Redirect(privateHost.Url("/secret")));
    const test::CliRun r = RunCli({"--aria2", share.Url("/s")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "# no mirror allowed: " + share.Url("/s") + "\n");
    for (const char* mirror : {"/file", "/hop", "/end"}) {
        EXPECT_NE(r.err.find("mirror " + share.Url(mirror) + " left out: its redirects lead where the share may not reach: "),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(privateHost.Server().Requests().empty());

    // Its chain on public hosts to the end: all three go, as before.
    share.SetPage("/end", "the file");
    const test::CliRun kept = RunCli({"--aria2", share.Url("/s")});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, share.Url("/file") + "\t" + share.Url("/hop") + "\t" + share.Url("/end") + "\n");
}

TEST(CliRulesTest, NoChecksumLeavesTheMd5Out) {
    PageServer share("127.0.0.101");
    share.SetPage("/s", Page(share.Url("/f"), R"( filename=a.txt\" \"md5\":\"0123456789abcdef0123456789abcdef\")"));
    const test::CliRun with = RunCli({"--aria2", share.Url("/s")});
    EXPECT_NE(with.out.find(" checksum=md5=0123456789abcdef0123456789abcdef\n"), std::string::npos) << with.out;
    const test::CliRun without = RunCli({"--aria2", "--no-checksum", share.Url("/s")});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.out, share.Url("/f") + "\n out=a.txt\n");
    EXPECT_EQ(RunCli({"--no-checksum", share.Url("/s")}).exitCode, 2);  // nothing to leave it out of
}

// A fake aria2 that answers as the test says, and keeps what it was sent.
class FakeAria2 {
public:
    using Answer = std::function<Reply(const nlohmann::json& request)>;
    explicit FakeAria2(Answer answer)
        : m_server([answer](const ServedRequest& req) { return answer(nlohmann::json::parse(req.body, nullptr, false)); },
                   "127.0.0.102") {}
    std::string Url() const { return m_server.Url("/jsonrpc"); }
    std::vector<ServedRequest> Requests() const { return m_server.Requests(); }

private:
    LoopbackServer m_server;
};

Reply Json(int status, const nlohmann::json& body) {
    return HttpReply(status, status == 200 ? "OK" : "Whatever", body.dump(), {{"Content-Type", "application/json"}});
}

TEST(CliRulesTest, TheAria2AnswerMustBeASuccessToThisRequest) {
    PageServer share("127.0.0.103");
    share.SetPage("/s", Page(share.Url("/f")));
    const std::string huge = "\x1b[2J" + std::string(900'000, 'm');  // the answer stays under the 1 MiB cap
    const struct {
        const char* what;
        FakeAria2::Answer answer;
        std::string message;
    } cases[] = {
        {"500 with a result", [](const nlohmann::json& q) { return Json(500, {{"jsonrpc", "2.0"}, {"id", q["id"]}, {"result", "0123456789abcdef"}}); },
         "answered HTTP 500"},
        {"another id", [](const nlohmann::json&) { return Json(200, {{"jsonrpc", "2.0"}, {"id", "kestrane-9"}, {"result", "0123456789abcdef"}}); },
         "answered another request (id \"kestrane-9\", not kestrane-1)"},
        {"no id", [](const nlohmann::json&) { return Json(200, {{"jsonrpc", "2.0"}, {"result", "0123456789abcdef"}}); },
         "answered another request (id missing, not kestrane-1)"},
        {"a GID that is none", [](const nlohmann::json& q) { return Json(200, {{"jsonrpc", "2.0"}, {"id", q["id"]}, {"result", "\x1b]0;x\x07"}}); },
         "answered without a GID"},
        {"900 kB of error", [huge](const nlohmann::json& q) {
             return Json(400, {{"jsonrpc", "2.0"}, {"id", q["id"]}, {"error", {{"code", 1}, {"message", huge}}}});
         },
         "aria2 refused the download: \\x1b[2J" + std::string(296, 'm') + "… (HTTP 400)"},
    };
    for (const auto& c : cases) {
        FakeAria2 aria2(c.answer);
        const test::CliRun r = RunCli({"--aria2-rpc", aria2.Url(), share.Url("/s")});
        EXPECT_EQ(r.exitCode, 4) << c.what;
        EXPECT_EQ(r.out.find("gid:"), std::string::npos) << c.what;
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << c.what << ": " << r.err.substr(0, 1000);
        EXPECT_LT(r.err.size(), 1000u) << c.what;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.what;
    }
}

// A bound libcurl refuses fails the call with the option's name before
// anything is sent.
TEST(CliRulesTest, AnAria2CallThatCannotBeSetUpSendsNothing) {
    FakeAria2 aria2([](const nlohmann::json& q) { return Json(200, {{"jsonrpc", "2.0"}, {"id", q["id"]}, {"result", "0123456789abcdef"}}); });
    NetworkLimits limits;
    limits.aria2Connect = Millis(-1);
    SetNetworkLimits(limits);
    const Aria2RpcAnswer answer = Aria2AddUri({aria2.Url(), "", {}}, {{"http://a/f"}, "", ""}, "kestrane-1");
    SetNetworkLimits(NetworkLimits());
    EXPECT_EQ(answer.gid, "");
    EXPECT_EQ(answer.error, "could not set up the call to aria2 at " + aria2.Url() +
                                ": could not set CURLOPT_CONNECTTIMEOUT_MS: a negative time");
    EXPECT_TRUE(aria2.Requests().empty());
}

TEST(CliRulesTest, TheRpcAddressIsNamedWithoutItsUserInformation) {
    PageServer share("127.0.0.104");
    share.SetPage("/s", Page(share.Url("/f")));
    FakeAria2 aria2([](const nlohmann::json&) { return Json(503, {{"x", 1}}); });
    const std::string withUser = "http://admin:pw0rd@" + aria2.Url().substr(7);
    const test::CliRun r = RunCli({"--aria2-rpc", withUser, share.Url("/s")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("aria2 at " + aria2.Url() + " answered HTTP 503"), std::string::npos) << r.err;
    const test::CliRun closed = RunCli({"--aria2-rpc", "http://admin:pw0rd@127.0.0.104:1/jsonrpc", share.Url("/s")});
    EXPECT_EQ(closed.exitCode, 4);
    EXPECT_NE(closed.err.find("could not reach aria2 at http://127.0.0.104:1/jsonrpc: "), std::string::npos) << closed.err;
    for (const std::string& err : {r.err, closed.err}) {
        EXPECT_EQ(err.find("admin"), std::string::npos) << err;
        EXPECT_EQ(err.find("pw0rd"), std::string::npos) << err;
    }
    EXPECT_EQ(Aria2DisplayUrl("http://u:p@[::1]:6800/jsonrpc"), "http://[::1]:6800/jsonrpc");
}

// The secret from a file or the environment, never seen on the command line;
// and an aria2 on loopback is asked directly, even with a proxy set.
TEST(CliRulesTest, TheSecretComesFromAFileOrTheEnvironmentAndLoopbackTakesNoProxy) {
    PageServer share("127.0.0.105");
    share.SetPage("/s", Page(share.Url("/f")));
    FakeAria2 aria2([](const nlohmann::json& q) { return Json(200, {{"jsonrpc", "2.0"}, {"id", q["id"]}, {"result", "00000000000000a1"}}); });
    LoopbackServer proxy([](const ServedRequest&) { return HttpReply(502, "Bad Gateway", ""); }, "127.0.0.106");
    const ScopedEnv httpProxy("http_proxy", proxy.Url(""));
    const ScopedEnv noProxy("no_proxy", "127.0.0.105");  // the share page itself is fetched directly
    const TempFile file("from-file\nsecond line\n");
    const struct {
        std::vector<std::string> args;
        const char* environment;
        std::string token;
    } cases[] = {
        {{"--aria2-secret-file", file.Path()}, nullptr, "token:from-file"},
        {{"--aria2-secret-file=" + file.Path()}, "from-env", "token:from-file"},
        {{}, "from-env", "token:from-env"},
        {{"--aria2-secret", "on-line"}, "from-env", "token:on-line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::optional<ScopedEnv> environment;
        if (c.environment != nullptr) environment.emplace(kAria2SecretVariable, c.environment);
        const std::size_t before = aria2.Requests().size();
        std::vector<std::string> args{"--aria2-rpc", aria2.Url()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(share.Url("/s"));
        const test::CliRun r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("gid: 00000000000000a1\n"), std::string::npos);
        const auto requests = aria2.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(nlohmann::json::parse(requests.back().body).at("params").at(0), c.token);
    }
    EXPECT_TRUE(proxy.Requests().empty());

    const TempFile empty("\n");
    const test::CliRun bad = RunCli({"--aria2-rpc", aria2.Url(), "--aria2-secret-file", empty.Path(), share.Url("/s")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "kestrane-cli: --aria2-secret-file " + empty.Path() + ": the first line holds no secret\n");
    EXPECT_EQ(RunCli({"--aria2-rpc", aria2.Url(), "--aria2-secret-file", "/nonexistent/x", share.Url("/s")}).exitCode, 2);
    EXPECT_EQ(RunCli({"--aria2-rpc", aria2.Url(), "--aria2-secret-file", "/dev/zero", share.Url("/s")}).exitCode, 2);
    EXPECT_EQ(RunCli({"--aria2-rpc", aria2.Url(), "--aria2-secret", "a", "--aria2-secret-file", file.Path(), "x"}).exitCode, 2);
    EXPECT_EQ(RunCli({"--aria2-secret-file", file.Path(), "x"}).exitCode, 2);
}

}  // namespace
}  // namespace kestrane
