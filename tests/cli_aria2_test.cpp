// SPDX-License-Identifier: Apache-2.0
// kestrane-cli handing downloads to a real aria2 (aria2c --enable-rpc) on
// loopback, with a demo-site parse.

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/aria2_secret.h"
#include "loopback/loopback_server.h"
#include "loopback/todays_site.h"
#include "net/curl_session.h"
#include "support/cli_runner.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kestrane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "kestrane-test-secret";
constexpr const char* kDemoMd5 = "767dbc044c255a5f0ffb61acac8c6c59";
constexpr std::size_t kDemoSize = 1310720;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One JSON-RPC call: the answer, or a discarded value when none came.
nlohmann::json Call(const std::string& url, const std::string& method, nlohmann::json params) {
    params.insert(params.begin(), std::string("token:") + kSecret);
    const std::string body = nlohmann::json{{"jsonrpc", "2.0"}, {"id", "t"}, {"method", method}, {"params", params}}.dump();
    CurlEasy easy = MakeCurlEasy();
    std::string reply;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reply);
    if (curl_easy_perform(easy.get()) != CURLE_OK) return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(reply, nullptr, false);
}

class CliAria2Test : public ::testing::Test {
protected:
    void SetUp() override {
        // scripts/install-deps.sh installs it: a missing aria2c is a broken set-up, not a reason to skip.
        ASSERT_TRUE(std::filesystem::exists(KESTRANE_ARIA2C_PATH)) << KESTRANE_ARIA2C_PATH << " is missing (apt-get install aria2)";
        ASSERT_FALSE(tmp.Path().empty()) << "mkdtemp failed";
        dir = tmp.Path();
        const std::uint16_t port = test::FreeLoopbackPort();
        rpc = "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc";
        aria2.emplace(std::vector<std::string>{
            KESTRANE_ARIA2C_PATH, "--no-conf", "--enable-rpc", "--rpc-listen-all=false",
            "--rpc-listen-port=" + std::to_string(port), std::string("--rpc-secret=") + kSecret,
            "--dir=" + dir.string(), "--allow-overwrite=true", "--auto-file-renaming=false", "--disable-ipv6",
            "--stop-with-process=" + std::to_string(getpid()), "--console-log-level=warn", "--summary-interval=0"});
        for (int i = 0; i < 250 && Call(rpc, "aria2.getVersion", nlohmann::json::array()).is_discarded(); ++i) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(Call(rpc, "aria2.getVersion", nlohmann::json::array()).is_discarded()) << aria2->Err();
        site.emplace(std::vector<std::string>{KESTRANE_DEMO_SITE_PATH});
        ASSERT_TRUE(site->ReadLine(share));
    }
    void TearDown() override {
        site.reset();
        aria2.reset();
    }

    // The download's status once aria2 is done with it (bounded wait).
    nlohmann::json WaitUntilDone(const std::string& gid) {
        nlohmann::json status;
        for (int i = 0; i < 600; ++i) {
            status = Call(rpc, "aria2.tellStatus", {gid, {"status", "errorCode", "errorMessage", "completedLength"}});
            if (status.is_discarded() || !status.contains("result")) break;
            const std::string state = status["result"]["status"];
            if (state == "complete" || state == "error" || state == "removed") break;
            std::this_thread::sleep_for(50ms);
        }
        return status.is_discarded() ? status : status.value("result", nlohmann::json::object());
    }

    test::TempDir tmp;  // aria2 downloads into it: made by mkdtemp, so nobody can have planted links there
    std::filesystem::path dir;
    std::string rpc;
    std::string share;
    std::optional<test::ChildProcess> aria2;
    std::optional<test::ChildProcess> site;
};

TEST_F(CliAria2Test, HandsTheParseToAria2WhichDownloadsAndVerifiesIt) {
    const test::CliRun r =
        test::RunCli({"--aria2-rpc", rpc, "--aria2-secret", kSecret, "--header", "X-Kestrane-Test: yes", share});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The seven lines, then the GID.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out;
    const auto gidAt = r.out.rfind("gid: ");
    ASSERT_NE(gidAt, std::string::npos) << r.out;
    const std::string gid = r.out.substr(gidAt + 5, r.out.size() - gidAt - 6);
    EXPECT_EQ(gid.size(), 16u) << gid;

    const nlohmann::json options = Call(rpc, "aria2.getOption", {gid}).value("result", nlohmann::json::object());
    EXPECT_EQ(options.value("checksum", ""), std::string("md5=") + kDemoMd5);
    EXPECT_EQ(options.value("out", ""), "演示文件.txt");
    EXPECT_NE(options.value("header", "").find("X-Kestrane-Test: yes"), std::string::npos) << options.dump();
    const nlohmann::json files = Call(rpc, "aria2.getFiles", {gid}).value("result", nlohmann::json::array());
    ASSERT_EQ(files.size(), 1u);
    // Every mirror of the parse, and nothing else. aria2 lists a URI again
    // (as "waiting" beside "used") once it has tried it and put it back, so
    // the list depends on how far it has got: compare the distinct URIs.
    std::set<std::string> mirrors;
    for (const char* key : {"address1: ", "address2: ", "address3: "}) {
        const auto at = r.out.find(key);
        ASSERT_NE(at, std::string::npos) << key << r.out;
        const auto from = at + std::string_view(key).size();
        mirrors.insert(r.out.substr(from, r.out.find('\n', from) - from));
    }
    std::set<std::string> held;
    for (const auto& u : files[0]["uris"]) held.insert(u.value("uri", ""));
    EXPECT_EQ(held, mirrors) << files.dump();

    const nlohmann::json done = WaitUntilDone(gid);
    EXPECT_EQ(done.value("status", ""), "complete") << done.dump();
    EXPECT_EQ(done.value("errorCode", ""), "0") << done.dump();
    EXPECT_EQ(std::filesystem::file_size(dir / "演示文件.txt"), kDemoSize);

    // aria2 checks the checksum it is given: the same mirrors with a wrong one fail.
    nlohmann::json uris = nlohmann::json::array();
    for (const std::string& u : mirrors) uris.push_back(u);
    const nlohmann::json wrong =
        Call(rpc, "aria2.addUri", {uris, {{"out", "wrong.txt"}, {"checksum", "md5=00000000000000000000000000000000"}}});
    ASSERT_TRUE(wrong.contains("result")) << wrong.dump();
    const nlohmann::json failed = WaitUntilDone(wrong["result"]);
    EXPECT_EQ(failed.value("status", ""), "error") << failed.dump();
    EXPECT_EQ(failed.value("errorCode", ""), "32") << failed.dump();  // checksum validation failed
}

// A signed-in parse goes to aria2 as the file servers want it: their two
// addresses and the download agent, never the direct link nor a cookie; aria2
// downloads the file and checks its MD5.
TEST_F(CliAria2Test, ASignedInParseGoesToAria2WithoutCookies) {
    loopback::TodaysSite today;
    const test::TempFile cookies(today.SignedInCookieFile());
    const test::CliRun r = test::RunCli({"--json", "--aria2-rpc", rpc, "--aria2-secret", kSecret, "--cookies",
                                         cookies.Path(), today.ShareUrl("mset")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto object = nlohmann::json::parse(r.out);
    const std::string gid = object.at("gid");
    const nlohmann::json options = Call(rpc, "aria2.getOption", {gid}).value("result", nlohmann::json::object());
    const nlohmann::json files = Call(rpc, "aria2.getFiles", {gid}).value("result", nlohmann::json::array());
    ASSERT_EQ(files.size(), 1u);
    std::set<std::string> held;
    for (const auto& u : files[0]["uris"]) held.insert(u.value("uri", ""));
    EXPECT_EQ(held, (std::set<std::string>{object.at("address2"), object.at("address3")})) << files.dump();
    EXPECT_NE(options.value("header", "").find(std::string("User-Agent: ") + loopback::TodaysSite::kDownloadAgent),
              std::string::npos)
        << options.dump();
    EXPECT_EQ(options.value("checksum", ""), std::string("md5=") + loopback::TodaysSite::kFileMd5);
    // Nothing the cookies hold reached aria2, the output or standard error.
    for (const char* value : {loopback::TodaysSite::kBduss, loopback::TodaysSite::kStoken, loopback::TodaysSite::kBaiduid}) {
        EXPECT_EQ((options.dump() + files.dump() + r.out + r.err).find(value), std::string::npos) << value;
    }
    const nlohmann::json done = WaitUntilDone(gid);
    EXPECT_EQ(done.value("status", ""), "complete") << done.dump();
    EXPECT_EQ(std::filesystem::file_size(dir / loopback::TodaysSite::kFileName), loopback::TodaysSite::kFileSize);
    EXPECT_TRUE(today.CookiesAtFileServer().empty());
}

TEST_F(CliAria2Test, JsonCarriesTheGid) {
    const test::CliRun r =
        test::RunCli({"--json", "--aria2-rpc=" + rpc, std::string("--aria2-secret=") + kSecret, share, share});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> gids;
    for (std::string line; std::getline(lines, line);) {
        const auto object = nlohmann::json::parse(line);
        EXPECT_EQ(object.size(), 9u);  // share, the seven, gid
        gids.push_back(object.at("gid"));
    }
    ASSERT_EQ(gids.size(), 2u);
    EXPECT_NE(gids[0], gids[1]);
    for (const std::string& gid : gids) {
        EXPECT_TRUE(Call(rpc, "aria2.tellStatus", {gid, {"status"}}).contains("result")) << gid;
    }
}

// aria2 unreachable, or refusing: each address says so, the exit status is 4,
// and the parse is still printed.
TEST_F(CliAria2Test, FailedHandOffExitsWithFour) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/jsonrpc";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--aria2-rpc", closed, share}, "could not reach aria2 at " + closed + ": "},
        {{"--aria2-rpc", rpc, "--aria2-secret", "wrong", share}, "aria2 refused the download: Unauthorized"},
        {{"--aria2-rpc", rpc, share}, "aria2 refused the download: Unauthorized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const test::CliRun r = test::RunCli(c.args);
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_EQ(r.err.rfind("kestrane-cli: " + share + ": " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out.find("gid:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.rfind("address1: http://127.0.0.1:", 0), 0u) << r.out;
    }
    // A page without a link is not handed over: no link (3), nothing to refuse.
    const test::CliRun none = test::RunCli({"--aria2-rpc", closed, "http://127.0.0.1:1/"});
    EXPECT_EQ(none.exitCode, 3);
}

// A share page on `server` naming `name` (percent-encoded as the pages do) and linking to `link`.
std::string NamedPage(const std::string& link, const std::string& encodedName) {
    return ";;_dlink=\"" + link + "\";if filename=" + encodedName + "\\\"";
}


const std::string kLongName = std::string(300, 'n') + ".txt";

// Names that would hide a file, become an option, be trimmed by aria2 or be
// too long for the file system reach aria2 made safe, over RPC and through
// an input file, and aria2 writes exactly those files.
TEST_F(CliAria2Test, NamesAreMadeSafeForAria2) {
    loopback::PageServer site("127.0.0.111");
    site.Set("/file", loopback::HttpReply(200, "OK", "payload"));
    const std::pair<std::string, std::string> names[] = {
        {".bash_aliases", "bash_aliases"},
        {"%20..%20", "download"},
        {"-rf%20.txt%E3%80%80", "rf .txt"},
        {kLongName, std::string(245, 'n') + ".txt"},
    };
    std::vector<std::string> shares;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        site.SetPage("/s/" + std::to_string(i), NamedPage(site.Url("/file"), names[i].first));
        shares.push_back(site.Url("/s/" + std::to_string(i)));
    }
    const test::TempFile secret(std::string(kSecret) + "\n");

    std::vector<std::string> args{"--json", "--aria2-rpc", rpc, "--aria2-secret-file", secret.Path()};
    args.insert(args.end(), shares.begin(), shares.end());
    const test::CliRun r = test::RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, std::size(names));
        const std::string gid = nlohmann::json::parse(line).at("gid");
        EXPECT_EQ(Call(rpc, "aria2.getOption", {gid}).value("result", nlohmann::json::object()).value("out", ""), names[i].second);
        const nlohmann::json done = WaitUntilDone(gid);
        EXPECT_EQ(done.value("status", ""), "complete") << names[i].second << done.dump();
    }
    EXPECT_EQ(i, std::size(names));

    // The same through an input file, in a folder of its own.
    const test::TempDir fileFolder;
    ASSERT_FALSE(fileFolder.Path().empty());
    const std::string folder = fileFolder.Path().string();
    std::vector<std::string> listArgs{"--aria2"};
    listArgs.insert(listArgs.end(), shares.begin(), shares.end());
    const test::CliRun list = test::RunCli(listArgs, {.outputPath = folder + "/list.txt"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    test::ChildProcess fileRun({KESTRANE_ARIA2C_PATH, "--no-conf", "--dir=" + folder, "--input-file=" + folder + "/list.txt",
                                "--allow-overwrite=true", "--auto-file-renaming=false", "--disable-ipv6",
                                "--console-log-level=warn", "--summary-interval=0"});
    EXPECT_EQ(fileRun.Wait(), 0) << fileRun.Err();
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) written.insert(entry.path().filename());
    std::set<std::string> expected{"list.txt"};
    for (const auto& [given, safe] : names) {
        expected.insert(safe);
        EXPECT_TRUE(std::filesystem::exists(dir / safe)) << safe;  // the RPC downloads
    }
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(std::filesystem::exists(dir / ".bash_aliases"));
}

// With a Cookie header, a mirror on another host is left out of the download
// aria2 gets, so aria2 never sends it the cookie.
TEST_F(CliAria2Test, ACookieGoesOnlyToTheSharesSite) {
    loopback::PageServer other("127.0.0.113");
    other.Set("/file", loopback::HttpReply(200, "OK", "payload"));
    // The parse's probe sees a redirect to the other host; aria2 gets the file.
    const std::string otherFile = other.Url("/file");
    loopback::LoopbackServer site(
        [otherFile](const loopback::ServedRequest& req) {
            if (req.target == "/file") {
                return req.Header("User-Agent").starts_with("aria2") ? loopback::HttpReply(200, "OK", "payload")
                                                                     : loopback::Redirect(otherFile);
            }
            return loopback::HttpReply(404, "Not Found", "");
        },
        "127.0.0.112");
    loopback::PageServer share("127.0.0.112");
    share.SetPage("/s", NamedPage(site.Url("/file"), "c.txt"));
    const test::TempFile secret(std::string(kSecret) + "\n");
    const test::CliRun r = test::RunCli(
        {"--aria2-rpc", rpc, "--aria2-secret-file", secret.Path(), "--header", "Cookie: BDUSS=secret", share.Url("/s")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "kestrane-cli: " + share.Url("/s") + ": mirror " + otherFile +
                         " left out: the Cookie header goes only to the share's site, 127.0.0.112\n");
    const std::string gid = r.out.substr(r.out.rfind("gid: ") + 5, 16);
    const nlohmann::json files = Call(rpc, "aria2.getFiles", {gid}).value("result", nlohmann::json::array());
    ASSERT_EQ(files.size(), 1u);
    std::set<std::string> uris;  // aria2 lists a URI once for each use of it
    for (const auto& u : files[0]["uris"]) uris.insert(u["uri"].get<std::string>());
    EXPECT_EQ(uris, std::set<std::string>{site.Url("/file")}) << files.dump();
    EXPECT_EQ(WaitUntilDone(gid).value("status", ""), "complete");
    for (const auto& req : other.Server().Requests()) EXPECT_FALSE(req.HasHeader("Cookie")) << req.head;
    // aria2's download took the cookie to the share's site; the walk of the
    // mirror's redirects before it, with aria2's agent, sends no credentials.
    const auto requests = site.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& req) {
        return req.Header("User-Agent").starts_with("aria2") && req.Header("Cookie") == "BDUSS=secret";
    }));
}

// A mirror on the share's own site that redirects elsewhere would take the
// cookie there through aria2, which sends a download's headers along its own
// redirects: its walked chain leaves the site, so it is left out.
TEST_F(CliAria2Test, ACookieDoesNotFollowARedirectOffTheSite) {
    loopback::PageServer other("127.0.0.115");
    other.Set("/file", loopback::HttpReply(200, "OK", "payload"));
    loopback::PageServer site("127.0.0.114");
    site.Set("/file", loopback::Redirect(site.Url("/again")));
    site.Set("/again", loopback::Redirect(other.Url("/file")));
    site.SetPage("/s", NamedPage(site.Url("/file"), "d.txt"));
    const test::TempFile secret(std::string(kSecret) + "\n");
    const test::CliRun r = test::RunCliBinary(KESTRANE_CLI_PATH, {"--aria2-rpc", rpc, "--aria2-secret-file", secret.Path(),
                                                                  "--header", "Cookie: BDUSS=secret", site.Url("/s")});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("mirror " + site.Url("/file") + " left out: the Cookie header goes only to the share's site"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("gid: "), std::string::npos);
    const nlohmann::json waiting = Call(rpc, "aria2.tellWaiting", {0, 10}).value("result", nlohmann::json::array());
    const nlohmann::json active = Call(rpc, "aria2.tellActive", nlohmann::json::array()).value("result", nlohmann::json::array());
    EXPECT_TRUE(waiting.empty() && active.empty()) << waiting.dump() << active.dump();
    for (const auto& req : other.Server().Requests()) EXPECT_FALSE(req.HasHeader("Cookie")) << req.head;

    // Without the cookie the same chain is handed over whole, and aria2 follows it to the file.
    const test::CliRun plain =
        test::RunCliBinary(KESTRANE_CLI_PATH, {"--aria2-rpc", rpc, "--aria2-secret-file", secret.Path(), site.Url("/s")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string gid = plain.out.substr(plain.out.rfind("gid: ") + 5, 16);
    EXPECT_EQ(WaitUntilDone(gid).value("status", ""), "complete");
    for (const auto& req : other.Server().Requests()) EXPECT_FALSE(req.HasHeader("Cookie")) << req.head;
}

// --no-checksum: aria2 gets no checksum to fail a good download on.
TEST_F(CliAria2Test, NoChecksumHandsNoChecksumOver) {
    const test::ScopedEnv secret(kAria2SecretVariable, kSecret);
    const test::CliRun r = test::RunCli({"--aria2-rpc", rpc, "--no-checksum", share});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string gid = r.out.substr(r.out.rfind("gid: ") + 5, 16);
    const nlohmann::json options = Call(rpc, "aria2.getOption", {gid}).value("result", nlohmann::json::object());
    EXPECT_EQ(options.value("out", ""), "演示文件.txt");
    EXPECT_FALSE(options.contains("checksum")) << options.dump();
    EXPECT_EQ(WaitUntilDone(gid).value("status", ""), "complete");
}

}  // namespace
}  // namespace kestrane
