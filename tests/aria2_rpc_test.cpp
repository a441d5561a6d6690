// SPDX-License-Identifier: Apache-2.0
#include "cli/aria2_rpc.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loopback/loopback_server.h"
#include "net/curl_session.h"
#include "support/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::PageServer;
using loopback::Reply;
using loopback::ServedRequest;

// The aria2.addUri call as aria2 documents it: the secret first as
// "token:…", then the mirrors of one download, then its options.
TEST(Aria2RpcTest, AddUriRequestShape) {
    const Aria2Download download{{"http://a/f", "http://b/f"}, "中文.txt", "md5=0123456789abcdef0123456789abcdef"};
    const auto full = nlohmann::json::parse(
        Aria2AddUriRequest({"http://127.0.0.1:6800/jsonrpc", "s3cret", {"Referer: http://x/", "Cookie: a=b"}}, download, "kestrane-1"));
    EXPECT_EQ(full.at("jsonrpc"), "2.0");
    EXPECT_EQ(full.at("id"), "kestrane-1");
    EXPECT_EQ(full.at("method"), "aria2.addUri");
    EXPECT_EQ(full.at("params"), nlohmann::json::parse(R"(["token:s3cret", ["http://a/f", "http://b/f"],
        {"out": "中文.txt", "checksum": "md5=0123456789abcdef0123456789abcdef",
         "header": ["Referer: http://x/", "Cookie: a=b"]}])"));
    // No secret, no name, no checksum, no header: only what there is.
    const auto bare = nlohmann::json::parse(Aria2AddUriRequest({"http://h/jsonrpc", "", {}}, {{"http://a/f"}, "", ""}, "2"));
    EXPECT_EQ(bare.at("params"), nlohmann::json::parse(R"([["http://a/f"], {}])"));
}

constexpr const char* kSecret = "kestrane-rpc-secret";
constexpr const char* kGid = "0123456789abcdef";

// Answers an aria2.addUri as aria2 does: the request's id and a GID.
Reply AnswerAsAria2(const ServedRequest& request) {
    const auto call = nlohmann::json::parse(request.body, nullptr, false);
    const nlohmann::json id = call.is_object() ? call.value("id", nlohmann::json()) : nlohmann::json();
    return HttpReply(200, "OK", nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"result", kGid}}.dump(),
                     {{"Content-Type", "application/json"}});
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A forward HTTP proxy on loopback that keeps every request it is given and
// passes it on, directly, to the address in its request line.
class RecordingProxy {
public:
    RecordingProxy() : m_server(&Forward, "127.0.0.121") {}
    // For http_proxy.
    std::string Url() const { return m_server.Url(""); }
    std::vector<ServedRequest> Requests() const { return m_server.Requests(); }

private:
    static Reply Forward(const ServedRequest& request) {
        CurlEasy easy = MakeCurlEasy();
        std::string answer;
        CurlSlist headers;
        AppendHeader(headers, "Content-Type: application/json");
        curl_easy_setopt(easy.get(), CURLOPT_URL, request.target.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &answer);
        if (curl_easy_perform(easy.get()) != CURLE_OK) return HttpReply(502, "Bad Gateway", "");
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return HttpReply(static_cast<int>(status), "Passed On", answer, {{"Content-Type", "application/json"}});
    }

    LoopbackServer m_server;
};

bool HoldsSecret(const std::vector<ServedRequest>& requests) {
    for (const ServedRequest& r : requests) {
        if ((r.head + r.body).find(kSecret) != std::string::npos) return true;
    }
    return false;
}

// This machine's name and the first address it resolves to here, when that
// address is loopback (127.0.1.1 on Debian): an aria2 started as
// `--aria2-rpc http://$(hostname):6800/jsonrpc` is then on this machine.
struct HostName {
    std::string name;
    std::optional<std::string> loopbackAddress;
};

HostName ThisHostName() {
    HostName host;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return host;
    host.name = name;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0) return host;
    char text[INET_ADDRSTRLEN] = {};
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr && std::string(text).starts_with("127.")) {
        host.loopbackAddress = text;
    }
    ::freeaddrinfo(list);
    return host;
}

// An aria2 on this machine, however its host is written, is reached without
// the proxy the environment names, so the proxy never sees the secret; one
// elsewhere goes through the proxy, and so does one here when asked to.
TEST(Aria2RpcTest, AnAria2OnThisMachineIsReachedWithoutTheProxy) {
    RecordingProxy proxy;
    const test::ScopedEnv httpProxy("http_proxy", proxy.Url());
    const test::ScopedEnv noProxy("no_proxy", "");
    const HostName host = ThisHostName();
    ASSERT_FALSE(host.name.empty());
    struct Case {
        std::string what;
        std::string listen;  // where the fake aria2 is
        std::string host;    // the RPC address's host, as written
        Aria2RpcProxy proxy;
        bool proxied;
    };
    std::vector<Case> cases = {
        {"loopback", "127.0.0.1", "127.0.0.1", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"Debian's address for the machine's name", "127.0.1.1", "127.0.1.1", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"IPv6 loopback", "::1", "[::1]", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"the unspecified IPv4 address", "127.0.0.1", "0.0.0.0", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"the unspecified IPv6 address", "::1", "[::]", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"the unspecified IPv4 address, mapped", "127.0.0.1", "[::ffff:0.0.0.0]", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"localhost", "127.0.0.1", "localhost", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"a name under .localhost", "127.0.0.1", "aria2.localhost", Aria2RpcProxy::kDirectOnThisMachine, false},
        {"a public address", "203.0.113.10", "203.0.113.10", Aria2RpcProxy::kDirectOnThisMachine, true},
        {"loopback, through the proxy as asked", "127.0.0.1", "127.0.0.1", Aria2RpcProxy::kFromEnvironment, true},
        {"the unspecified address, through the proxy as asked", "127.0.0.1", "0.0.0.0", Aria2RpcProxy::kFromEnvironment, true},
    };
    // The machine's own name: direct where it resolves to loopback, as on
    // Debian; where it names an address of the network, through the proxy.
    if (host.loopbackAddress) {
        cases.push_back({"the machine's name", *host.loopbackAddress, host.name, Aria2RpcProxy::kDirectOnThisMachine, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ": " + c.host);
        LoopbackServer aria2(&AnswerAsAria2, c.listen);
        const std::string url = "http://" + c.host + ":" + std::to_string(aria2.Port()) + "/jsonrpc";
        const std::size_t before = proxy.Requests().size();
        const Aria2RpcAnswer answer =
            Aria2AddUri({url, kSecret, {}, c.proxy}, {{"http://203.0.113.10/f"}, "", ""}, "kestrane-1");
        EXPECT_EQ(answer.gid, kGid) << answer.error;
        const std::vector<ServedRequest> all = proxy.Requests();
        const std::vector<ServedRequest> seen(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(seen.size(), c.proxied ? 1u : 0u);
        EXPECT_EQ(HoldsSecret(seen), c.proxied);
        ASSERT_EQ(aria2.Requests().size(), 1u);
        EXPECT_TRUE(HoldsSecret(aria2.Requests()));
    }
}

TEST(Aria2RpcTest, TheHostIsJudgedByWhatItResolvesTo) {
    const struct {
        const char* host;
        bool thisMachine;
    } cases[] = {
        {"127.0.0.1", true},     {"127.255.255.254", true},  {"[::1]", true},           {"[::ffff:127.0.0.1]", true},
        {"0.0.0.0", true},       {"[::]", true},             {"[::ffff:0.0.0.0]", true}, {"localhost", true},
        {"LocalHost.", true},    {"a.b.localhost", true},    {"10.77.0.10", false},     {"203.0.113.10", false},
        // 0/8 and ::0.0.0.x count as this machine, as the private-network rule takes them.
        {"[fe80::1]", false},    {"0.0.0.1", true},          {"[::2]", true},           {"localhost.example", false},
        {"", false},             {"no-such-host.invalid", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RpcHostIsThisMachine(c.host), c.thisMachine) << c.host;
}

// kestrane-cli end to end: --aria2-rpc-proxy sends a call to an aria2 here
// through the environment's proxy, which otherwise sees nothing of it.
TEST(Aria2RpcTest, TheCommandLineOptsIntoTheProxyForAnAria2Here) {
    RecordingProxy proxy;
    PageServer share("127.0.0.122");
    share.SetPage("/s", ";;_dlink=\"" + share.Url("/f") + "\";if");
    LoopbackServer aria2(&AnswerAsAria2, "127.0.0.1");
    const test::ScopedEnv httpProxy("http_proxy", proxy.Url());
    const test::ScopedEnv noProxy("no_proxy", "127.0.0.122");  // the share page itself is fetched directly
    const test::TempFile secret(std::string(kSecret) + "\n");
    const std::string rpc = "http://0.0.0.0:" + std::to_string(aria2.Port()) + "/jsonrpc";
    const struct {
        std::vector<std::string> options;
        bool proxied;
    } cases[] = {
        {{}, false},
        {{"--aria2-rpc-proxy"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const std::size_t before = proxy.Requests().size();
        std::vector<std::string> args{"--aria2-rpc", rpc, "--aria2-secret-file", secret.Path()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(share.Url("/s"));
        const test::CliRun r = test::RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("gid: ") + kGid + "\n"), std::string::npos) << r.out;
        const std::vector<ServedRequest> all = proxy.Requests();
        EXPECT_EQ(HoldsSecret({all.begin() + static_cast<long>(before), all.end()}), c.proxied);
    }
}

}  // namespace
}  // namespace kestrane
