// SPDX-License-Identifier: Apache-2.0
#include "net/redirect_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"

namespace kestrane {
namespace {

using loopback::HttpReply;
using loopback::PageServer;
using loopback::Redirect;

NetworkPolicy PolicyOfClass(AddressClass c) {
    NetworkPolicy policy;
    policy.SetShareClass(c);
    return policy;
}

// Each chain as a download manager would follow it, hop by hop, judged under
// the share's class.
TEST(RedirectWalkerTest, FollowsEachChainToItsEndUnderTheRule) {
    PageServer privateHost("10.77.0.10");
    privateHost.SetPage("/secret", "private");
    PageServer site("203.0.113.10");
    site.Set("/a", Redirect(site.Url("/b")));
    site.Set("/b", Redirect("/c"));  // a relative redirect, as aria2 resolves it
    site.SetPage("/c", "the file");
    site.Set("/to-private", Redirect(privateHost.Url("/secret")));
    site.Set("/to-file", Redirect("file:///etc/passwd"));
    for (int i = 0; i < 7; ++i) site.Set("/loop" + std::to_string(i), Redirect(site.Url("/loop" + std::to_string(i + 1))));
    site.SetPage("/loop7", "too far");
    site.Set("/cycle", Redirect(site.Url("/cycle")));

    const struct {
        std::string start;
        WalkEnd end;
        std::size_t hops;
    } cases[] = {
        {site.Url("/a"), WalkEnd::kAnswered, 3},
        {site.Url("/c"), WalkEnd::kAnswered, 1},
        {site.Url("/to-private"), WalkEnd::kRefused, 2},
        {privateHost.Url("/secret"), WalkEnd::kRefused, 1},
        {site.Url("/to-file"), WalkEnd::kNotHttp, 1},
        {site.Url("/loop2"), WalkEnd::kAnswered, 6},
        {site.Url("/loop0"), WalkEnd::kTooLong, 6},
        {site.Url("/cycle"), WalkEnd::kTooLong, 6},
        {"http://127.0.0.1:9/closed", WalkEnd::kRefused, 1},
    };
    RedirectWalker walker(PolicyOfClass(AddressClass::kPublic), {"Referer: http://203.0.113.10/"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const RedirectWalk walk = walker.Walk(c.start);
        EXPECT_EQ(walk.end, c.end) << walk.reason;
        EXPECT_EQ(walk.chain.size(), c.hops);
        EXPECT_EQ(walk.chain.front(), c.start);
    }
    EXPECT_TRUE(privateHost.Server().Requests().empty());
    // Each hop is asked once, however many chains pass through it, as aria2 would ask it.
    const auto requests = site.Server().Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.target == "/c"; }), 1);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.Header("User-Agent"), kAria2Agent);
        EXPECT_EQ(r.Header("Referer"), "http://203.0.113.10/");
    }

    // A private share reaches private hosts; a closed port is no answer, not a refusal.
    RedirectWalker privateWalker(PolicyOfClass(AddressClass::kPrivate), {});
    EXPECT_EQ(privateWalker.Walk(site.Url("/to-private")).end, WalkEnd::kAnswered);
    EXPECT_EQ(RedirectWalker(PolicyOfClass(AddressClass::kLoopback), {}).Walk("http://127.0.0.1:9/closed").end,
              WalkEnd::kUnreachable);
}

}  // namespace
}  // namespace kestrane
