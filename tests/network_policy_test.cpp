// SPDX-License-Identifier: Apache-2.0
// The private-network rule: a page on a public (or private) address cannot
// lead the parse's requests to a more private one. The "public" and private
// hosts are addresses that tests/private_network.sh puts on the namespace's
// own lo, so nothing here can reach another machine.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/parse_command.h"
#include "http/mirror_probes.h"
#include "loopback/loopback_server.h"
#include "net/host_addresses.h"
#include "net/network_policy.h"
#include "net/page_fetch.h"
#include "support/forward_proxy.h"
#include "support/recording_window.h"
#include "support/scoped_env.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::PageServer;
using loopback::Redirect;
using loopback::Reply;
using loopback::ServedRequest;

constexpr const char* kPublic = "203.0.113.10";
constexpr const char* kPrivate = "10.77.0.10";
constexpr const char* kPrivate2 = "10.77.0.11";

TEST(AddressClassTest, Table) {
    using enum AddressClass;
    const struct {
        const char* text;
        AddressClass want;
        const char* why;
    } cases[] = {
        {"127.0.0.1", kLoopback, "127/8"},
        {"127.255.1.2", kLoopback, "127/8"},
        {"::1", kLoopback, "::1"},
        {"[::1]", kLoopback, "::1 in brackets"},
        {"::ffff:127.0.0.1", kLoopback, "IPv4-mapped 127/8"},
        {"::ffff:7f00:2", kLoopback, "IPv4-mapped 127/8, in hex"},
        {"::127.0.0.1", kLoopback, "IPv4-compatible 127/8"},
        {"0.0.0.0", kLoopback, "Linux connects it to the machine itself"},
        {"0.1.2.3", kLoopback, "0/8: never a host elsewhere"},
        {"::", kLoopback, "Linux connects it to the machine itself"},
        {"::ffff:0.0.0.0", kLoopback, "IPv4-mapped 0.0.0.0"},
        {"64:ff9b::7f00:1", kLoopback, "NAT64 of 127.0.0.1"},
        {"2002:7f00:1::", kLoopback, "6to4 of 127.0.0.1"},
        {"10.1.2.3", kPrivate, "10/8"},
        {"172.16.0.1", kPrivate, "172.16/12"},
        {"172.31.255.255", kPrivate, "172.16/12"},
        {"192.168.1.1", kPrivate, "192.168/16"},
        {"100.64.0.1", kPrivate, "100.64/10"},
        {"100.127.255.254", kPrivate, "100.64/10"},
        {"169.254.169.254", kPrivate, "169.254/16, link-local"},
        {"fc00::1", kPrivate, "fc00::/7, unique local"},
        {"fdff::1", kPrivate, "fc00::/7, unique local"},
        {"fe80::1", kPrivate, "fe80::/10, link-local"},
        {"fe80::1%lo", kPrivate, "link-local with a zone"},
        {"febf::1", kPrivate, "fe80::/10, its last"},
        {"::ffff:10.0.0.1", kPrivate, "IPv4-mapped 10/8"},
        {"::ffff:192.168.0.1", kPrivate, "IPv4-mapped 192.168/16"},
        {"64:ff9b::10.1.2.3", kPrivate, "NAT64 of 10/8"},
        {"64:ff9b::a9fe:a9fe", kPrivate, "NAT64 of 169.254.169.254"},
        {"2002:a00:1::1", kPrivate, "6to4 of 10.0.0.1"},
        {"2002:c0a8:101:1::", kPrivate, "6to4 of 192.168.1.1"},
        {"224.0.0.1", kSpecialPurpose, "multicast"},
        {"239.255.255.255", kSpecialPurpose, "multicast"},
        {"255.255.255.255", kSpecialPurpose, "the broadcast address"},
        {"198.18.0.1", kSpecialPurpose, "198.18/15, benchmarking"},
        {"198.19.255.255", kSpecialPurpose, "198.18/15, benchmarking"},
        {"192.0.0.1", kSpecialPurpose, "192.0.0/24, protocol assignments"},
        {"ff02::1", kSpecialPurpose, "IPv6 multicast"},
        {"fec0::1", kSpecialPurpose, "fec0::/10, site-local"},
        {"feff::1", kSpecialPurpose, "fec0::/10, its last"},
        {"::ffff:0:10.0.0.1", kSpecialPurpose, "SIIT: translated past our sight"},
        {"::ffff:0:8.8.8.8", kSpecialPurpose, "SIIT, even of a public address"},
        {"::ffff:224.0.0.1", kSpecialPurpose, "IPv4-mapped multicast"},
        {"64:ff9b::e000:1", kSpecialPurpose, "NAT64 of multicast"},
        {"172.15.255.255", kPublic, "just below 172.16/12"},
        {"172.32.0.0", kPublic, "just above 172.16/12"},
        {"100.63.255.255", kPublic, "just below 100.64/10"},
        {"100.128.0.0", kPublic, "just above 100.64/10"},
        {"198.17.255.255", kPublic, "just below 198.18/15"},
        {"198.20.0.0", kPublic, "just above 198.18/15"},
        {"192.0.1.0", kPublic, "just above 192.0.0/24"},
        {"223.255.255.255", kPublic, "just below multicast"},
        {"11.0.0.1", kPublic, "a public address"},
        {"203.0.113.10", kPublic, "the tests' public host"},
        {"8.8.8.8", kPublic, "a public address"},
        {"1.0.0.0", kPublic, "just above 0/8"},
        {"128.0.0.1", kPublic, "just above 127/8"},
        {"2001:db8::1", kPublic, "a global IPv6 address"},
        {"::ffff:8.8.8.8", kPublic, "IPv4-mapped public"},
        {"64:ff9b::8.8.8.8", kPublic, "NAT64 of a public address"},
        {"64:ff9b:1::7f00:1", kPublic, "beside NAT64's /96: no IPv4 address where the /96 has it"},
        {"2002:808:808::", kPublic, "6to4 of a public address"},
        {"2003:7f00:1::", kPublic, "beside 6to4's /16"},
    };
    for (const auto& c : cases) {
        const auto got = ClassifyIpText(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.want) << c.text << ": " << c.why;
    }
    for (const char* text : {"", "localhost", "1.2.3", "[1.2.3.4]x", "::g"}) EXPECT_FALSE(ClassifyIpText(text)) << text;
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    const unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    std::memcpy(&mapped.sin6_addr, bytes, 16);
    EXPECT_EQ(ClassifyAddress(reinterpret_cast<const sockaddr*>(&mapped)), AddressClass::kLoopback);
}

// A name's records, as a resolver would give them, for the names below.
std::vector<std::string> TestNames(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> names = {
        {"public-and-private.test", {"203.0.113.10", "10.77.0.10"}},
        {"public-and-loopback.test", {"203.0.113.10", "127.0.0.1"}},
        {"private-and-loopback.test", {"10.77.0.10", "::1"}},
        {"public-and-multicast.test", {"224.0.0.1", "203.0.113.10"}},
        {"multicast.test", {"ff02::1"}},
        {"localhost.test", {"203.0.113.10"}},
    };
    const auto found = names.find(name);
    return found != names.end() ? found->second : std::vector<std::string>{};
}

// A name is as private as its most private address where a request may go,
// and as its least private one where it says where a share is; localhost and
// the names under it are loopback whatever a resolver says.
TEST(AddressClassTest, NamesByTheirAddresses) {
    using enum AddressClass;
    const ScopedNameResolver resolver(&TestNames);
    const struct {
        const char* host;
        std::optional<AddressClass> most;
        std::optional<AddressClass> least;
    } cases[] = {
        {"public-and-private.test", kPrivate, kPublic},
        {"public-and-loopback.test", kLoopback, kPublic},
        {"private-and-loopback.test", kLoopback, kPrivate},
        {"public-and-multicast.test", kSpecialPurpose, kPublic},
        {"multicast.test", kSpecialPurpose, kSpecialPurpose},
        {"10.77.0.10", kPrivate, kPrivate},  // an address keeps its own class
        {"[::1]", kLoopback, kLoopback},
        {"localhost", kLoopback, kLoopback},
        {"a.localhost", kLoopback, kLoopback},
        {"b.a.LocalHost.", kLoopback, kLoopback},
        {"localhost.test", kPublic, kPublic},  // not under localhost
        {"notlocalhost", std::nullopt, std::nullopt},
        {"nowhere.test", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyHost(c.host), c.most) << c.host;
        EXPECT_EQ(ClassifyHost(c.host, HostClassRule::kLeastPrivate), c.least) << c.host;
    }
}

// The machine's own resolver, with no test's in its place.
TEST(AddressClassTest, TheSystemResolverClassesNames) {
    EXPECT_EQ(ClassifyHost("localhost"), AddressClass::kLoopback);
    EXPECT_EQ(ClassifyHost("127.1"), AddressClass::kLoopback);  // the resolver's short form
    EXPECT_EQ(ClassifyHost("x.localhost"), AddressClass::kLoopback);  // which glibc does not resolve
}

class NetworkPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The public and private hosts must be this namespace's own: lo is its one interface.
        std::ifstream devices("/proc/self/net/dev");
        std::string line;
        std::getline(devices, line);
        std::getline(devices, line);  // two lines of titles
        while (std::getline(devices, line)) {
            const std::string name = line.substr(line.find_first_not_of(' '), line.find(':') - line.find_first_not_of(' '));
            ASSERT_EQ(name, "lo") << "not inside tests/private_network.sh's namespace";
        }
    }

    // A server on `address` that answers every request with `reply`.
    static std::unique_ptr<LoopbackServer> Serving(const std::string& address, Reply reply, std::uint16_t port = 0) {
        return std::make_unique<LoopbackServer>([reply](const ServedRequest&) { return reply; }, address, port);
    }

    // Parses `share` the way the window does; the window afterwards.
    static test::RecordingWindow Parse(const std::string& share) {
        test::RecordingWindow window;
        window.SetText(Control::编辑框_百度, Text(share));
        OnParseClicked(window);
        return window;
    }

    static std::string Page(const std::string& link) { return ";;_dlink=\"" + link + "\";if"; }
};

// The reproduction: a public page's link names an aria2 that takes JSON-RPC
// over GET on loopback. The redirect probe must not reach it.
TEST_F(NetworkPolicyTest, APublicPageCannotSendTheProbeToLoopback) {
    auto aria2 = Serving("127.0.0.1", HttpReply(200, "OK", R"({"id":"x","jsonrpc":"2.0","result":"0123456789abcdef"})"));
    const std::string link = aria2->Url("/jsonrpc?method=aria2.addUri&params=WyJodHRwOi8veCJd");
    PageServer share(kPublic);
    share.SetPage("/s", Page(link));
    test::RecordingWindow window = Parse(share.Url("/s"));
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址), Text(link));  // shown, as the page gives it
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址2), Text());
    EXPECT_TRUE(aria2->Requests().empty());
}

// The same when only the link's Location points there.
TEST_F(NetworkPolicyTest, APublicRedirectCannotSendTheSecondProbeToLoopback) {
    auto aria2 = Serving("127.0.0.1", HttpReply(200, "OK", "{}"));
    const std::string target = aria2->Url("/jsonrpc?method=aria2.addUri");
    PageServer share(kPublic);
    share.SetPage("/s", Page(share.Url("/file")));
    share.Set("/file", Redirect(target));
    test::RecordingWindow window = Parse(share.Url("/s"));
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址2), Text(target));
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址3), Text());
    EXPECT_TRUE(aria2->Requests().empty());
    EXPECT_EQ(share.Server().Requests().size(), 2u);  // the page and the first probe
}

// The status probe goes to port 80 of the last host named in address 2.
TEST_F(NetworkPolicyTest, APublicRedirectCannotSendTheStatusProbeToLoopback) {
    auto port80 = Serving("127.0.0.90", HttpReply(400, "Bad Request", ""), 80);
    PageServer share(kPublic);
    const std::string hop = share.Url("/hop?next=http://127.0.0.90/jsonrpc");
    share.SetPage("/s", Page(share.Url("/file")));
    share.Set("/file", Redirect(hop));
    share.Set("/hop?next=http://127.0.0.90/jsonrpc", Redirect(share.Url("/end")));
    ASSERT_EQ(SplitProbeUrl(Text(hop)).serverName, Text("127.0.0.90"));
    test::RecordingWindow window = Parse(share.Url("/s"));
    EXPECT_TRUE(port80->Requests().empty());
    // A refused status probe is a failed one: the second redirect probe runs.
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址3), Text(share.Url("/end")));
}

// The page's own redirects keep to the share's class as well.
TEST_F(NetworkPolicyTest, APublicPageCannotRedirectItsFetchToLoopback) {
    PageServer inner("127.0.0.91");
    inner.SetPage("/page", Page("http://127.0.0.91/file"));
    PageServer share(kPublic);
    share.Set("/s", Redirect(inner.Url("/page")));
    PageFetchRecorder recorder;
    test::RecordingWindow window = Parse(share.Url("/s"));
    EXPECT_TRUE(inner.Server().Requests().empty());
    EXPECT_EQ(window.GetText(Control::编辑框_下载地址), Text("http://"));
    EXPECT_EQ(recorder.Last().failure, PageFetchFailure::kRefused);
    EXPECT_NE(recorder.Last().curlMessage.find("127.0.0.91 port "), std::string::npos) << recorder.Last().curlMessage;
}

// Share class against target class: public < private < loopback.
TEST_F(NetworkPolicyTest, EachShareClassReachesTheLessPrivateOnly) {
    const struct {
        const char* share;
        const char* link;
        bool reached;
    } cases[] = {
        {kPublic, kPublic, true},       {kPublic, kPrivate2, false},   {kPublic, "127.0.0.92", false},
        {kPrivate, kPublic, true},      {kPrivate, kPrivate2, true},   {kPrivate, "127.0.0.92", false},
        {"127.0.0.93", kPublic, true},  {"127.0.0.93", kPrivate2, true}, {"127.0.0.93", "127.0.0.92", true},
    };
    for (const auto& c : cases) {
        PageServer link(c.link);
        link.Set("/file", Redirect(link.Url("/end")));
        PageServer share(c.share);
        share.SetPage("/s", Page(link.Url("/file")));
        test::RecordingWindow window = Parse(share.Url("/s"));
        EXPECT_EQ(link.Server().Requests().empty(), !c.reached) << c.share << " -> " << c.link;
        EXPECT_EQ(window.GetText(Control::编辑框_下载地址2), Text(c.reached ? link.Url("/end") : ""))
            << c.share << " -> " << c.link;
    }
}

// The refusals are kept in the parse's policy, for the command line to name.
TEST_F(NetworkPolicyTest, ARefusalIsNotedInThePolicy) {
    auto closed = Serving("127.0.0.94", HttpReply(200, "OK", ""));
    PageServer share(kPublic);
    share.SetPage("/s", Page(closed->Url("/x")));
    const NetworkPolicy policy;
    {
        const NetworkPolicyScope scope(policy);
        (void)Parse(share.Url("/s"));
    }
    EXPECT_EQ(policy.ShareClass(), AddressClass::kPublic);
    ASSERT_EQ(policy.Refusals().size(), 1u);
    EXPECT_NE(policy.Refusals()[0].find("127.0.0.94 port " + std::to_string(closed->Port()) + " is a loopback address"),
              std::string::npos)
        << policy.Refusals()[0];
    // Outside a parse nothing is refused: the probes on their own go anywhere.
    EXPECT_EQ(CurrentNetworkPolicy(), nullptr);
    EXPECT_EQ(GetRedirectTarget(Text(closed->Url("/x"))).location, Text());
    EXPECT_EQ(closed->Requests().size(), 1u);
}

// No request goes to a special-purpose address, whatever the share's class;
// nor does the share page's own fetch.
TEST_F(NetworkPolicyTest, NoRequestReachesASpecialPurposeAddress) {
    PageServer share("127.0.0.95");
    for (const char* link : {"http://198.18.0.1:8080/f", "http://224.0.0.1/f", "http://255.255.255.255/f",
                             "http://[ff02::1]/f", "http://[::ffff:0:10.77.0.10]/f"}) {
        share.SetPage("/s", Page(link));
        const NetworkPolicy policy;
        {
            const NetworkPolicyScope scope(policy);
            (void)Parse(share.Url("/s"));
        }
        EXPECT_EQ(policy.ShareClass(), AddressClass::kLoopback) << link;
        ASSERT_FALSE(policy.Refusals().empty()) << link;
        EXPECT_NE(policy.Refusals()[0].find("is a special-purpose address, which no request may reach"), std::string::npos)
            << policy.Refusals()[0];
    }
    for (const char* address : {"198.18.0.1", "224.0.0.1"}) {
        const NetworkPolicy policy;
        PageFetchRecorder recorder;
        {
            const NetworkPolicyScope scope(policy);
            (void)Parse(std::string("http://") + address + ":8080/s");
        }
        EXPECT_EQ(recorder.Last().failure, PageFetchFailure::kRefused) << address;
        EXPECT_EQ(policy.ShareClass(), std::nullopt) << address;
    }
}

// Through a proxy the peer is the proxy: the share is where the least private
// of its name's addresses is, and an address written as such keeps its class.
TEST_F(NetworkPolicyTest, AProxiedShareIsItsNamesLeastPrivateAddress) {
    const ScopedNameResolver resolver(&TestNames);
    test::ForwardProxy proxy(std::map<std::string, std::string>{{"public-and-private.test", kPublic}, {"public-and-loopback.test", kPublic}});
    const test::ScopedEnv httpProxy("http_proxy", proxy.Url());
    const struct {
        const char* shareName;  // as the share address names it
        const char* shareAddress;  // where it is served
        const char* link;
        bool reached;
    } cases[] = {
        {"public-and-private.test", kPublic, kPrivate2, false},
        {"public-and-loopback.test", kPublic, "127.0.0.92", false},
        {"public-and-private.test", kPublic, kPublic, true},
        {kPrivate, kPrivate, kPrivate2, true},
        {kPrivate, kPrivate, "127.0.0.92", false},
    };
    for (const auto& c : cases) {
        PageServer link(c.link);
        link.Set("/file", Redirect(link.Url("/end")));
        PageServer share(c.shareAddress);
        share.SetPage("/s", Page(link.Url("/file")));
        const std::string shareUrl = "http://" + std::string(c.shareName) + ":" + std::to_string(share.Server().Port()) + "/s";
        test::RecordingWindow window = Parse(shareUrl);
        const std::string what = std::string(c.shareName) + " -> " + c.link;
        ASSERT_EQ(share.Server().Requests().size(), 1u) << what;  // through the proxy
        EXPECT_EQ(link.Server().Requests().empty(), !c.reached) << what;
        EXPECT_EQ(window.GetText(Control::编辑框_下载地址2), Text(c.reached ? link.Url("/end") : "")) << what;
    }
    EXPECT_FALSE(proxy.Targets().empty());
}

// The share page's fetch may go through a proxy, and still makes direct
// connections: to a host in no_proxy, or to an http address when only
// https_proxy is set. Those are judged by the peer they reach, as without a
// proxy. libcurl takes the names under localhost for loopback, which no
// resolver here does: they are loopback through the proxy as well.
TEST_F(NetworkPolicyTest, ADirectHopBesideAProxyIsJudgedByItsPeer) {
    constexpr const char* kHopName = "hop.localhost";
    PageServer loopbackHop("127.0.0.1");
    PageServer publicHop(kPublic);
    const std::string link = "http://" + std::string(kPublic) + "/file";
    loopbackHop.SetPage("/page", Page(link));
    publicHop.SetPage("/page", Page(link));
    test::ForwardProxy proxy(std::map<std::string, std::string>{{kHopName, "127.0.0.1"}});
    const std::string loopbackPage = "http://" + std::string(kHopName) + ":" +
                                     std::to_string(loopbackHop.Server().Port()) + "/page";
    const struct {
        const char* variable;
        const char* noProxy;
        std::string hop;
        PageServer* server;
        bool reached;
    } cases[] = {
        {"http_proxy", kHopName, loopbackPage, &loopbackHop, false},
        {"https_proxy", "", loopbackPage, &loopbackHop, false},
        {"http_proxy", "", loopbackPage, &loopbackHop, false},
        {"http_proxy", kPublic, publicHop.Url("/page"), &publicHop, true},
        {"https_proxy", "", publicHop.Url("/page"), &publicHop, true},
    };
    for (const auto& c : cases) {
        PageServer share(kPublic);
        share.Set("/s", Redirect(c.hop));
        const test::ScopedEnv proxyVariable(c.variable, proxy.Url());
        const test::ScopedEnv noProxy("no_proxy", c.noProxy);
        const std::size_t before = c.server->Server().Requests().size();
        test::RecordingWindow window = Parse(share.Url("/s"));
        const std::string what = std::string(c.variable) + ", no_proxy=" + c.noProxy + ": " + c.hop;
        EXPECT_EQ(c.server->Server().Requests().size(), before + (c.reached ? 1 : 0)) << what;
        EXPECT_EQ(window.GetText(Control::编辑框_下载地址), Text(c.reached ? link : "http://")) << what;
    }
}

}  // namespace
}  // namespace kestrane
