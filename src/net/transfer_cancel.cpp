// SPDX-License-Identifier: Apache-2.0
#include "net/transfer_cancel.h"

#include <atomic>
#include <memory>

namespace kestrane {

namespace {

std::atomic<bool> g_cancelled{false};

// curl calls a transfer's progress callback only about once a second while
// a server is silent; waking every 100 ms keeps a close quick.
constexpr int kCancelCheckMs = 100;

struct MultiCleanup {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Attached to a multi handle for the length of one transfer.
class Attached {
public:
    Attached(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy) {
        m_ok = curl_multi_add_handle(multi, easy) == CURLM_OK;
    }
    ~Attached() {
        if (m_ok) curl_multi_remove_handle(m_multi, m_easy);
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    bool ok() const { return m_ok; }

private:
    CURLM* m_multi;
    CURL* m_easy;
    bool m_ok = false;
};

}  // namespace

void CancelTransfers() { g_cancelled.store(true); }

void AllowTransfers() { g_cancelled.store(false); }

bool TransfersCancelled() { return g_cancelled.load(); }

CURLcode PerformTransfer(CURL* handle) {
    if (TransfersCancelled()) return CURLE_ABORTED_BY_CALLBACK;
    const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    const Attached attached(multi.get(), handle);
    if (!attached.ok()) return CURLE_FAILED_INIT;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        if (curl_multi_poll(multi.get(), nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
        if (TransfersCancelled()) return CURLE_ABORTED_BY_CALLBACK;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) return message->data.result;
    }
    return CURLE_FAILED_INIT;
}

}  // namespace kestrane
