// SPDX-License-Identifier: Apache-2.0
// Cancelling every transfer at once, as closing the window does: each kind
// of exchange the parse makes ends soon after, though its server never answers.

#include "net/transfer_cancel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "loopback/loopback_server.h"
#include "automation/http_transfer.h"
#include "net/page_fetch.h"
#include "net/status_probe.h"
#include "support/silent_reply.h"

namespace kestrane {
namespace {

using namespace std::chrono_literals;

TEST(TransferCancelTest, EveryKindOfExchangeEndsOnceCancelled) {
    // The status probe goes to port 80; this test has a network namespace of its own.
    loopback::LoopbackServer server([](const loopback::ServedRequest&) { return test::Silent(); }, "127.0.0.1", 80);
    const struct {
        const char* name;
        std::function<void()> exchange;
    } cases[] = {
        {"page fetch", [&] { FetchPageBytes(Text(server.Url("/s/1"))); }},
        {"request component", [&] {
             TransferInput in;
             in.url = server.Url("/f");
             in.method = "GET";
             std::atomic<bool> abort{false};
             EXPECT_FALSE(RunTransfer(in, abort).ok);
         }},
        {"status probe", [&] { EXPECT_FALSE(ProbeStatusText(Text("127.0.0.1"), Text("/f"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.Requests().size();
        auto done = std::async(std::launch::async, c.exchange);
        // Cancel once the server holds the request: the exchange is waiting for an answer.
        for (int i = 0; i < 1000 && server.Requests().size() == before; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_GT(server.Requests().size(), before);
        EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout) << "it did not wait for the server";
        CancelTransfers();
        // The contract is well under a second; the bound leaves room for a loaded machine.
        EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
        done.get();
        // While cancelled, a new exchange ends at once.
        auto next = std::async(std::launch::async, c.exchange);
        EXPECT_EQ(next.wait_for(10s), std::future_status::ready);
        next.get();
        AllowTransfers();
    }
}

}  // namespace
}  // namespace kestrane
