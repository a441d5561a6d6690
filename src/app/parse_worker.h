// SPDX-License-Identifier: Apache-2.0
#pragma once

// The parse command on a thread of its own, one parse at a time, so that the
// window keeps painting and answering the window system while the network
// waits. The parse still reads and writes the real widgets, on the window's
// thread and in its own order, through a WindowRelay.

#include <QObject>

#include <functional>
#include <string>
#include <thread>

#include "app/window_relay.h"
#include "window/share_parse.h"

namespace kestrane {

class ParseWorker {
public:
    // Runs on the window's thread once a parse has ended, with what it found.
    using Done = std::function<void(const ShareParse&)>;

    // `window` is used on the constructing thread only.
    explicit ParseWorker(WindowSurface& window);
    // Stops a parse under way.
    ~ParseWorker();
    ParseWorker(const ParseWorker&) = delete;
    ParseWorker& operator=(const ParseWorker&) = delete;

    // True from Start until just before `done` runs.
    bool Running() const { return m_running; }

    // The user's sign-in for every parse from now on; none: details only.
    // `cookies` must outlive the worker.
    void UseSignIn(const CookieJar* cookies) { m_cookies = cookies; }

    // Starts the parse of `given`, the share box's text (UTF-8), on the worker
    // thread; nothing when one is running.
    void Start(std::string given, Done done);

    // Ends every transfer of the parse under way and waits for the parse's
    // last writes, carrying them out meanwhile; `done` is dropped.
    void Stop();

private:
    void Finish(const ShareParse& parse);

    // Lives on the window's thread: the relay's calls and Finish reach it there.
    QObject m_context;
    WindowRelay m_relay;
    std::thread m_thread;
    bool m_running = false;
    Done m_done;
    const CookieJar* m_cookies = nullptr;
};

}  // namespace kestrane
