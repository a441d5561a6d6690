// SPDX-License-Identifier: Apache-2.0
#include "app/parse_worker.h"

#include <QCoreApplication>

#include <utility>

#include "window/parse_command.h"
#include "net/page_fetch.h"
#include "net/transfer_cancel.h"

namespace kestrane {

ParseWorker::ParseWorker(WindowSurface& window) : m_relay(m_context, window) {}

ParseWorker::~ParseWorker() { Stop(); }

void ParseWorker::Start(Done done) {
    if (m_running) return;
    m_running = true;
    m_done = std::move(done);
    // A parse stopped before this one left every transfer cancelled; this
    // one runs. Only one parse runs at a time, so none is let loose here.
    AllowTransfers();
    m_thread = std::thread([this] {
        // The recorder is the worker thread's: it sees this parse's page fetch only.
        PageFetchRecorder recorder;
        OnParseClicked(m_relay);
        const NoLinkReason reason = ExplainNoLink(recorder);
        QMetaObject::invokeMethod(&m_context, [this, reason] { Finish(reason); }, Qt::QueuedConnection);
    });
}

void ParseWorker::Finish(const NoLinkReason& reason) {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    if (Done done = std::exchange(m_done, nullptr)) done(reason);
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
