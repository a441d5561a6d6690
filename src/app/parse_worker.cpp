// SPDX-License-Identifier: Apache-2.0
#include "app/parse_worker.h"

#include <QCoreApplication>

#include <utility>

#include "net/transfer_cancel.h"

namespace kestrane {

ParseWorker::ParseWorker(WindowSurface& window) : m_relay(m_context, window) {}

ParseWorker::~ParseWorker() { Stop(); }

void ParseWorker::Start(std::string given, Done done) {
    if (m_running) return;
    m_running = true;
    m_done = std::move(done);
    // A parse stopped before this one left every transfer cancelled; this
    // one runs. Only one parse runs at a time, so none is let loose here.
    AllowTransfers();
    m_thread = std::thread([this, given = std::move(given)] {
        ShareParse parse = ParseShareOnWindow(m_relay, {.given = given, .cookies = m_cookies});
        QMetaObject::invokeMethod(&m_context, [this, parse = std::move(parse)] { Finish(parse); }, Qt::QueuedConnection);
    });
}

void ParseWorker::Finish(const ShareParse& parse) {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    if (Done done = std::exchange(m_done, nullptr)) done(parse);
}

void ParseWorker::Stop() {
    if (!m_running) return;
    m_done = nullptr;
    CancelTransfers();
    // The parse's remaining writes wait for this thread; carry them out
    // until Finish has run.
    while (m_running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kestrane
