// SPDX-License-Identifier: Apache-2.0
#include "net/page_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "loopback/loopback_server.h"
#include "net/network_limits.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::PageServer;
using loopback::Redirect;
using loopback::Reply;

TEST(FetchPageBytesTest, SendsTheBrowserRequestWithoutTheFragment) {
    PageServer server;
    server.SetPage("/s/1abc?x=1", "the page");
    EXPECT_EQ(FetchPageBytes(Text(server.Url("/s/1abc?x=1#top"))).Str(), "the page");

    const auto requests = server.Server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/s/1abc?x=1");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_FALSE(r.HasHeader("Referer"));
}

TEST(FetchPageBytesTest, ReturnsBodiesWhateverTheStatusOrFraming) {
    PageServer server;
    server.Set("/moved", Redirect("/here"));
    server.SetPage("/here", "arrived");
    server.Set("/error", HttpReply(500, "Internal Server Error", "error page"));
    server.Set("/nolength", HttpReply(200, "OK", "read to the end", {}, false));
    server.Set("/binary", HttpReply(200, "OK", std::string("a\0b", 3)));
    // Content-Length promises more than arrives before the server resets.
    Reply cut = HttpReply(200, "OK", "partial");
    cut.bytes.replace(cut.bytes.find("Content-Length: 7"), 17, "Content-Length: 9999");
    cut.resetAfterBytes = true;
    server.Set("/cut", cut);

    struct Case {
        const char* path;
        std::string want;
    } cases[] = {
        {"/moved", "arrived"},
        {"/error", "error page"},
        {"/nolength", "read to the end"},
        {"/binary", std::string("a\0b", 3)},
        {"/cut", "partial"},
    };
    for (const Case& c : cases) EXPECT_EQ(FetchPageBytes(Text(server.Url(c.path))).Str(), c.want) << c.path;
}

TEST(FetchPageBytesTest, UrlsThatCannotGiveAPageFetchNothing) {
    PageServer server;
    server.SetPage("/", "never");
    const std::string hostPort = server.Url("/").substr(7);
    for (const std::string& url : {std::string(), hostPort, "ftp://" + hostPort, "#" + server.Url("/"),
                                  std::string("http://")}) {
        EXPECT_TRUE(FetchPageBytes(Text(url)).IsEmpty()) << url;
    }
    EXPECT_TRUE(server.Server().Requests().empty());
}

TEST(FetchPageBytesTest, RefusedConnectionGivesNothing) {
    std::string url;
    {
        PageServer gone;
        url = gone.Url("/");
    }
    EXPECT_TRUE(FetchPageBytes(Text(url)).IsEmpty());
}

// What became of a fetch, for each way a server can answer; the body is
// still what FetchPageBytes returns.
TEST(PageFetcherTest, TellsWhatBecameOfTheFetch) {
    NetworkLimits limits;
    limits.pageMaxBytes = 64;
    limits.pageTotal = std::chrono::milliseconds(400);
    SetNetworkLimits(limits);

    PageServer server;
    server.SetPage("/ok", "the page");
    server.Set("/moved", Redirect("/missing"));
    server.Set("/missing", HttpReply(404, "Not Found", "gone"));
    server.Set("/empty", HttpReply(200, "OK", ""));
    server.SetPage("/big", std::string(100, 'x'));
    server.SetPage("/exact", std::string(63, 'x'));
    Reply hang;
    hang.hang = true;
    server.Set("/hang", hang);
    Reply cut = HttpReply(200, "OK", "partial");
    cut.bytes.replace(cut.bytes.find("Content-Length: 7"), 17, "Content-Length: 9999");
    cut.resetAfterBytes = true;
    server.Set("/cut", cut);
    std::string refused;
    {
        PageServer gone;
        refused = gone.Url("/");
    }

    using enum PageFetchFailure;
    struct Case {
        std::string url;
        PageFetchFailure failure;
        long status;
        std::size_t bytes;
        bool curlWords;
    } cases[] = {
        {server.Url("/ok"), kNone, 200, 8, false},
        {server.Url("/moved"), kHttpStatus, 404, 4, false},
        {server.Url("/empty"), kEmpty, 200, 0, false},
        {server.Url("/big"), kCutAtSizeCap, 200, 64, true},
        {server.Url("/exact"), kNone, 200, 63, false},
        {server.Url("/hang"), kTimedOut, 0, 0, true},
        {server.Url("/cut"), kTransferFailed, 200, 7, true},
        {refused, kCouldNotConnect, 0, 0, true},
        {"ftp://127.0.0.1/", kNotHttpUrl, 0, 0, false},
        {"", kNotHttpUrl, 0, 0, false},
    };
    PageFetcher fetcher;
    for (const Case& c : cases) {
        const PageFetchResult r = fetcher.Fetch(Text(c.url));
        EXPECT_EQ(r.outcome.failure, c.failure) << c.url;
        EXPECT_EQ(r.outcome.httpStatus, c.status) << c.url;
        EXPECT_EQ(r.outcome.bytes, c.bytes) << c.url;
        EXPECT_EQ(r.body.Size(), c.bytes) << c.url;
        EXPECT_EQ(!r.outcome.curlMessage.empty(), c.curlWords) << c.url << ": " << r.outcome.curlMessage;
    }
    EXPECT_EQ(fetcher.Fetch(Text(server.Url("/missing"))).outcome.httpReason, "Not Found");
    SetNetworkLimits(NetworkLimits());
}

// A page's bytes are kept up to the cap, and its buffer, however long the
// page, never holds room for more than the cap; nor does it hold the cap's
// room for a small page: a page whose length the response gives is read
// into one buffer of that length, one of unknown length into a buffer that
// doubles from 64 KiB (up to 1 MiB, where it takes the cap's room: this cap).
TEST(PageFetcherTest, TheBufferNeverGrowsPastTheCap) {
    constexpr std::size_t kCap = 1u << 20;
    constexpr std::size_t kFirstRoom = 64u << 10;
    NetworkLimits limits;
    limits.pageMaxBytes = kCap;
    SetNetworkLimits(limits);
    PageServer server;
    enum class Length { kGiven, kNotGiven };
    const struct {
        const char* path;
        std::size_t served;
        Length length;
        std::size_t kept;
        std::size_t mostRoom;
    } cases[] = {
        {"/small", 100, Length::kGiven, 100, 100},
        {"/middle", 300'000, Length::kGiven, 300'000, 300'000},
        {"/exact", kCap, Length::kGiven, kCap, kCap},
        {"/over", 3 * kCap, Length::kGiven, kCap, kCap},
        {"/small-unsaid", 100, Length::kNotGiven, 100, kFirstRoom},
        {"/middle-unsaid", 300'000, Length::kNotGiven, 300'000, 2 * 300'000},
        {"/exact-unsaid", kCap, Length::kNotGiven, kCap, kCap},
        {"/over-unsaid", 3 * kCap, Length::kNotGiven, kCap, kCap},
    };
    for (const auto& c : cases) {
        server.Set(c.path, HttpReply(200, "OK", std::string(c.served, 'x'), {}, c.length == Length::kGiven));
    }
    PageFetcher fetcher;
    for (const auto& c : cases) {
        const PageFetchResult r = fetcher.Fetch(Text(server.Url(c.path)));
        EXPECT_EQ(r.body.Size(), c.kept) << c.path;
        EXPECT_LE(r.body.Str().capacity(), c.mostRoom) << c.path;
    }
    SetNetworkLimits(NetworkLimits());
}

// FetchPageBytes keeps the window's contract (bytes only); a recorder on the
// same thread learns the outcome, one on another thread does not.
TEST(PageFetchRecorderTest, RecordsThisThreadsFetches) {
    PageServer server;
    server.Set("/missing", HttpReply(404, "Not Found", "gone"));
    PageFetchRecorder recorder;
    EXPECT_FALSE(recorder.HasFetched());
    std::thread([&] { (void)FetchPageBytes(Text(server.Url("/missing"))); }).join();
    EXPECT_FALSE(recorder.HasFetched());
    {
        PageFetchRecorder inner;
        EXPECT_EQ(FetchPageBytes(Text(server.Url("/missing"))).Str(), "gone");
        EXPECT_EQ(inner.Last().failure, PageFetchFailure::kHttpStatus);
    }
    EXPECT_FALSE(recorder.HasFetched());
    (void)FetchPageBytes(Text(server.Url("/missing")));
    ASSERT_TRUE(recorder.HasFetched());
    EXPECT_EQ(recorder.Last().httpStatus, 404);
}

// Fetches on several threads are in flight at the same time: the server
// answers only once all of them have arrived (or says "alone" after 25 s,
// within the fetch's 30 s stall limit).
TEST(FetchPageBytesTest, ThreadsFetchAtTheSameTime) {
    constexpr int kThreads = 4;
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    loopback::LoopbackServer server([&](const loopback::ServedRequest&) {
        std::unique_lock lock(mutex);
        ++count;
        arrived.notify_all();
        const bool together = arrived.wait_for(lock, std::chrono::seconds(25), [&] { return count >= kThreads; });
        return HttpReply(200, "OK", together ? "together" : "alone");
    });
    std::vector<std::string> bodies(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] { bodies[static_cast<std::size_t>(i)] = FetchPageBytes(Text(server.Url("/"))).Str(); });
        }
    }
    for (const std::string& body : bodies) EXPECT_EQ(body, "together");
}

}  // namespace
}  // namespace kestrane

namespace kestrane {
namespace {

// A request of the share site's own shape: its agent, a form POST with a
// Referer, a cookie that goes to the request's own host only, and the address
// the answer came from.
TEST(PageFetcherTest, SendsTheSitesRequestAndKeepsItsCookieAtHome) {
    PageServer elsewhere("127.0.0.2");
    elsewhere.SetPage("/landed", "here");
    PageServer server;
    server.Set("/away", loopback::Redirect(elsewhere.Url("/landed")));
    server.SetPage("/form", "ok");
    PageFetcher fetcher;

    PageRequest post;
    post.url = Text(server.Url("/form"));
    post.userAgent = "netdisk;test";
    post.referer = "http://127.0.0.1/s/1x";
    post.cookie = "BDCLND=k%2B";
    post.formBody = "pwd=ab12&vcode=&vcode_str=";
    const PageFetchResult posted = fetcher.Fetch(post);
    EXPECT_EQ(posted.body.Str(), "ok");
    EXPECT_EQ(posted.outcome.finalUrl, server.Url("/form"));
    const auto sent = server.Server().Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "pwd=ab12&vcode=&vcode_str=");
    EXPECT_EQ(sent.Header("User-Agent"), "netdisk;test");
    EXPECT_EQ(sent.Header("Referer"), "http://127.0.0.1/s/1x");
    EXPECT_EQ(sent.Header("Cookie"), "BDCLND=k%2B");

    PageRequest away;
    away.url = Text(server.Url("/away"));
    away.cookie = "BDCLND=k%2B";
    const PageFetchResult moved = fetcher.Fetch(away);
    EXPECT_EQ(moved.body.Str(), "here");
    EXPECT_EQ(moved.outcome.finalUrl, elsewhere.Url("/landed"));
    EXPECT_EQ(server.Server().Requests().back().Header("Cookie"), "BDCLND=k%2B");
    ASSERT_EQ(elsewhere.Server().Requests().size(), 1u);
    EXPECT_FALSE(elsewhere.Server().Requests().front().HasHeader("Cookie"));

    // A value that would add a header line is not sent at all.
    for (const std::string& bad : {std::string("a\r\nX-Evil: 1"), std::string("a\0b", 3)}) {
        PageRequest evil;
        evil.url = Text(server.Url("/form"));
        evil.cookie = bad;
        const std::size_t before = server.Server().Requests().size();
        EXPECT_EQ(fetcher.Fetch(evil).outcome.failure, PageFetchFailure::kTransferFailed);
        EXPECT_EQ(server.Server().Requests().size(), before);
    }
}

}  // namespace
}  // namespace kestrane
