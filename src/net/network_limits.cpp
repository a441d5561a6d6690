// SPDX-License-Identifier: Apache-2.0
#include "net/network_limits.h"

#include <mutex>

namespace kestrane {

namespace {
// Holds the process-wide limits behind a mutex; each reader gets a complete copy, even when a test
// replaces the limits at the same time.
std::mutex g_mutex;
NetworkLimits g_limits;
}  // namespace

NetworkLimits CurrentNetworkLimits() {
    std::lock_guard lock(g_mutex);
    return g_limits;
}

void SetNetworkLimits(const NetworkLimits& limits) {
    std::lock_guard lock(g_mutex);
    g_limits = limits;
}

}  // namespace kestrane
