// SPDX-License-Identifier: Apache-2.0
// The one libcurl set-up: an option libcurl refuses fails the request with
// the option's name, and nothing goes on the wire.

#include "net/curl_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "automation/http_transfer.h"
#include "loopback/loopback_server.h"
#include "net/curl_session.h"
#include "net/network_limits.h"
#include "net/page_fetch.h"
#include "net/status_probe.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::LoopbackServer;
using loopback::ServedRequest;

// libcurl takes no string option longer than 8,000,000 bytes.
constexpr std::size_t kTooLong = 8'000'001;

// Values libcurl 7.88 refuses whatever the machine: each row is one option,
// set between good ones; the first refusal is the one reported.
TEST(CurlOptionsTest, NamesTheFirstOptionRefusedAndSetsNoMore) {
    const struct {
        std::function<void(CurlOptions&)> set;
        const char* want;  // the whole failure
    } cases[] = {
        {[](CurlOptions& o) { o.Set(CURLOPT_PROTOCOLS_STR, "http,nosuchprotocol"); },
         "could not set CURLOPT_PROTOCOLS_STR: Unsupported protocol"},
        {[](CurlOptions& o) { o.Set(CURLOPT_HTTP_VERSION, 99L); },
         "could not set CURLOPT_HTTP_VERSION: Unsupported protocol"},
        {[](CurlOptions& o) { o.Set(CURLOPT_MAXREDIRS, -2L); },
         "could not set CURLOPT_MAXREDIRS: A libcurl function was given a bad argument"},
        {[](CurlOptions& o) { o.Set(CURLOPT_CONNECTTIMEOUT, -1L); },
         "could not set CURLOPT_CONNECTTIMEOUT: A libcurl function was given a bad argument"},
        {[](CurlOptions& o) { o.Set(CURLOPT_USERAGENT, std::string(kTooLong, 'a').c_str()); },
         "could not set CURLOPT_USERAGENT: A libcurl function was given a bad argument"},
        // libcurl would take a negative time for about 49 days.
        {[](CurlOptions& o) { o.SetMillis(CURLOPT_CONNECTTIMEOUT_MS, Millis(-1)); },
         "could not set CURLOPT_CONNECTTIMEOUT_MS: a negative time"},
        // Caught before libcurl reads a long where it expects a pointer.
        {[](CurlOptions& o) { o.Set(CURLOPT_URL, 1L); }, "could not set CURLOPT_URL: a value of the wrong kind"},
        {[](CurlOptions& o) { o.Set(CURLOPT_NOSIGNAL, static_cast<void*>(nullptr)); },
         "could not set CURLOPT_NOSIGNAL: a value of the wrong kind"},
        // The shared set-up goes through the same check.
        {[](CurlOptions& o) { ApplyCurlSettings(o, {.protocols = "http,nosuchprotocol"}); },
         "could not set CURLOPT_PROTOCOLS_STR: Unsupported protocol"},
        {[](CurlOptions& o) { ApplyCurlSettings(o, {.redirectProtocols = "nosuchprotocol"}); },
         "could not set CURLOPT_REDIR_PROTOCOLS_STR: Unsupported protocol"},
        {[](CurlOptions& o) { ApplyCurlSettings(o, {.total = Millis(-1)}); }, "could not set CURLOPT_TIMEOUT_MS: a negative time"},
        {[](CurlOptions& o) { ApplyCurlSettings(o, {.stall = Millis(-1000)}); },
         "could not set CURLOPT_LOW_SPEED_TIME: a negative time"},
    };
    for (const auto& c : cases) {
        const CurlEasy easy = MakeCurlEasy();
        ASSERT_TRUE(easy);
        CurlOptions options(easy.get());
        options.Set(CURLOPT_NOSIGNAL, 1L);
        EXPECT_TRUE(options.Ok());
        EXPECT_EQ(options.Failure(), "");
        c.set(options);
        // Neither a later refusal nor a later good option is set.
        options.Set(CURLOPT_MAXREDIRS, -5L).Set(CURLOPT_USERAGENT, "later");
        EXPECT_FALSE(options.Ok()) << c.want;
        EXPECT_EQ(options.Failure(), c.want);
    }
}

TEST(CurlOptionsTest, TakesGoodValuesOfEveryKind) {
    const CurlEasy easy = MakeCurlEasy();
    ASSERT_TRUE(easy);
    char words[CURL_ERROR_SIZE];
    CurlOptions options(easy.get());
    ApplyCurlSettings(options, {.tls = CurlTls::kDoNotVerify,
                                .proxy = CurlProxy::kNamed,
                                .proxyServer = "http://127.0.0.1:9",
                                .noProxy = "localhost",
                                .connect = Millis(1500),
                                .total = Millis(0),
                                .stall = Millis(200),
                                .errorBuffer = words});
    options.Set(CURLOPT_URL, "http://127.0.0.1/")
        .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(3))
        .Set(CURLOPT_WRITEFUNCTION, +[](char*, std::size_t, std::size_t, void*) -> std::size_t { return 0; })
        .Set(CURLOPT_WRITEFUNCTION, nullptr);
    EXPECT_TRUE(options.Ok()) << options.Failure();
}

// Each client: a limit or input that libcurl refuses makes the request fail
// with the option's name, and the server never sees a connection.
TEST(CurlSetupTest, EachClientFailsWithTheOptionsNameAndSendsNothing) {
    // The status probe goes to port 80; this test has a network namespace of its own.
    LoopbackServer server([](const ServedRequest&) { return HttpReply(200, "OK", "the page"); }, "127.0.0.1", 80);
    const struct {
        const char* client;
        std::function<void(NetworkLimits&)> limit;
        std::function<std::string()> run;  // the failure as the client reports it
        const char* option;
    } cases[] = {
        {"page fetch", [](NetworkLimits& l) { l.pageConnect = Millis(-1); },
         [&] {
             PageFetcher fetcher;
             const PageFetchResult r = fetcher.Fetch(Text(server.Url("/s/1")));
             EXPECT_EQ(r.outcome.failure, PageFetchFailure::kTransferFailed);
             EXPECT_TRUE(r.body.IsEmpty());
             return r.outcome.curlMessage;
         },
         "CURLOPT_CONNECTTIMEOUT_MS"},
        {"page fetch", [](NetworkLimits& l) { l.pageMaxRedirects = -2; },
         [&] { return PageFetcher().Fetch(Text(server.Url("/s/1"))).outcome.curlMessage; }, "CURLOPT_MAXREDIRS"},
        {"status probe", [](NetworkLimits& l) { l.probeTotal = Millis(-1); },
         [&] {
             const StatusProbeResult r = ProbeStatus(Text("127.0.0.1"), Text("/f"));
             EXPECT_FALSE(r.statusText);
             return r.failure;
         },
         "CURLOPT_TIMEOUT_MS"},
        {"status probe", [](NetworkLimits&) {},
         [&] { return ProbeStatus(Text("127.0.0.1"), Text("/" + std::string(kTooLong, 'a'))).failure; },
         "CURLOPT_REQUEST_TARGET"},
        {"request component", [](NetworkLimits&) {},
         [&] {
             TransferInput in;
             in.url = server.Url("/f");
             in.method = "GET";
             in.maxRedirects = -2;
             const std::atomic<bool> abort{false};
             const TransferOutcome out = RunTransfer(in, abort);
             EXPECT_FALSE(out.ok);
             return out.error;
         },
         "CURLOPT_MAXREDIRS"},
    };
    for (const auto& c : cases) {
        NetworkLimits limits;
        c.limit(limits);
        SetNetworkLimits(limits);
        const std::string failure = c.run();
        SetNetworkLimits(NetworkLimits());
        EXPECT_NE(failure.find(std::string("could not set ") + c.option + ": "), std::string::npos)
            << c.client << ": " << failure;
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace kestrane
