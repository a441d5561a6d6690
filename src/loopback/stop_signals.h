// SPDX-License-Identifier: Apache-2.0
#pragma once

// How a loopback site ends: SIGINT, SIGTERM or SIGHUP (its terminal closed),
// waited for on the main thread, so that it ends by returning from main and
// what it made is cleaned up.

#include <pthread.h>

#include <csignal>

namespace kestrane::loopback {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every server
// thread started after it, which inherit the mask; Wait() takes the first
// that comes. Make one before the servers.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    }
    // Returns once one of them has come.
    void Wait() const {
        int signal = 0;
        sigwait(&m_set, &signal);
    }

private:
    sigset_t m_set;
};

}  // namespace kestrane::loopback
