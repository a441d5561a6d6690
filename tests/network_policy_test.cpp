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
#include <string>

#include "window/parse_command.h"
#include "http/mirror_probes.h"
#include "loopback/loopback_server.h"
#include "net/network_policy.h"
#include "net/page_fetch.h"
#include "support/recording_window.h"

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
    const std::pair<const char*, AddressClass> cases[] = {
        {"127.0.0.1", kLoopback},     {"127.255.1.2", kLoopback},  {"::1", kLoopback},
        {"[::1]", kLoopback},         {"::ffff:127.0.0.1", kLoopback}, {"::ffff:7f00:2", kLoopback},
        {"10.1.2.3", kPrivate},       {"172.16.0.1", kPrivate},    {"172.31.255.255", kPrivate},
        {"192.168.1.1", kPrivate},    {"100.64.0.1", kPrivate},    {"100.127.255.254", kPrivate},
        {"169.254.169.254", kPrivate}, {"0.0.0.0", kPrivate},      {"0.1.2.3", kPrivate},
        {"fc00::1", kPrivate},        {"fdff::1", kPrivate},       {"fe80::1", kPrivate},
        {"fe80::1%lo", kPrivate},     {"febf::1", kPrivate},       {"::", kPrivate},
        {"::ffff:10.0.0.1", kPrivate}, {"::ffff:192.168.0.1", kPrivate},
        {"172.15.255.255", kPublic},  {"172.32.0.0", kPublic},     {"100.63.255.255", kPublic},
        {"100.128.0.0", kPublic},     {"11.0.0.1", kPublic},       {"203.0.113.10", kPublic},
        {"8.8.8.8", kPublic},         {"fec0::1", kPublic},        {"2001:db8::1", kPublic},
        {"::ffff:8.8.8.8", kPublic},  {"1.0.0.0", kPublic},        {"128.0.0.1", kPublic},
    };
    for (const auto& [text, want] : cases) {
        const auto got = ClassifyIpText(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, want) << text;
    }
    for (const char* text : {"", "localhost", "1.2.3", "[1.2.3.4]x", "::g"}) EXPECT_FALSE(ClassifyIpText(text)) << text;
    // A name counts as the most private of its addresses.
    EXPECT_EQ(ClassifyHost("localhost"), AddressClass::kLoopback);
    EXPECT_EQ(ClassifyHost("127.1"), AddressClass::kLoopback);  // the resolver's short form
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    const unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    std::memcpy(&mapped.sin6_addr, bytes, 16);
    EXPECT_EQ(ClassifyAddress(reinterpret_cast<const sockaddr*>(&mapped)), AddressClass::kLoopback);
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

}  // namespace
}  // namespace kestrane
