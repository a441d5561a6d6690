// SPDX-License-Identifier: Apache-2.0
#pragma once

// How a loopback site ends: SIGINT or SIGTERM, waited for on the main thread.

#include <pthread.h>

#include <csignal>

namespace kestrane::loopback {

// Blocks SIGINT and SIGTERM in the calling thread, and so in every server
// thread started after it, which inherit the mask; Wait() takes the first
// that comes. Make one before the servers.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    }
    // Returns once SIGINT or SIGTERM has come.
    void Wait() const {
        int signal = 0;
        sigwait(&m_set, &signal);
    }

private:
    sigset_t m_set;
};

}  // namespace kestrane::loopback
