// SPDX-License-Identifier: Apache-2.0
// Requests to one site take turns across threads; a stopped site gets none.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "net/request_pace.h"

namespace kestrane {
namespace {

using Clock = std::chrono::steady_clock;

// However the threads are scheduled, the k-th turn to end cannot end before
// k intervals have passed since the first could start.
TEST(RequestPaceTest, TurnsAreSharedByEveryThread) {
    RequestPace pace(50);  // 20 ms apart
    const auto start = Clock::now();
    std::mutex mutex;
    std::vector<Clock::time_point> ends;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(pace.Take("example.com", true));
                std::lock_guard lock(mutex);
                ends.push_back(Clock::now());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::sort(ends.begin(), ends.end());
    for (std::size_t k = 0; k < ends.size(); ++k) {
        EXPECT_GE(ends[k] - start, std::chrono::milliseconds(20) * static_cast<long>(k)) << k;
    }
}

TEST(RequestPaceTest, SitesAndUnpacedRequestsDoNotWait) {
    RequestPace pace(0.001);  // one request in 1000 s
    EXPECT_TRUE(pace.Take("a.example", true));
    // Another site has its own turns, and an unpaced request takes none.
    EXPECT_TRUE(pace.Take("b.example", true));
    EXPECT_TRUE(pace.Take("a.example", false));
    RequestPace unlimited(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(unlimited.Take("a.example", true));
}

TEST(RequestPaceTest, AStoppedSiteGetsNoRequest) {
    RequestPace pace(0);
    pace.Stop("example.com");
    EXPECT_FALSE(pace.Take("example.com", false));
    EXPECT_TRUE(pace.Take("other.example", false));
    {
        const RequestPaceScope scope(pace, false);
        EXPECT_FALSE(TakeRequestTurn("pan.example.com"));  // its site is example.com
        EXPECT_TRUE(TakeRequestTurn("other.example"));
    }
    EXPECT_TRUE(TakeRequestTurn("pan.example.com"));  // no pace on this thread now
}

}  // namespace
}  // namespace kestrane
