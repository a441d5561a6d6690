// SPDX-License-Identifier: Apache-2.0
#include "app/window_relay.h"

#include <QThread>

namespace kestrane {

// Runs `call` on the thread that owns m_context and returns only once it has finished, so the
// lambdas below can capture locals by reference.
template <typename Call>
void WindowRelay::OnWindowThread(Call call) {
    // On that thread already, it calls directly: a blocking queued call to one's own thread would
    // never return.
    if (QThread::currentThread() == m_context.thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::BlockingQueuedConnection);
}

// The window thread fills `text`; it is read only after the blocking call returns.
Text WindowRelay::GetText(Control box) {
    Text text;
    OnWindowThread([&] { text = m_window.GetText(box); });
    return text;
}

void WindowRelay::SetText(Control box, const Text& text) {
    OnWindowThread([&] { m_window.SetText(box, text); });
}

Text WindowRelay::GetCaption(Control control) {
    Text caption;
    OnWindowThread([&] { caption = m_window.GetCaption(control); });
    return caption;
}

void WindowRelay::SetCaption(Control control, const Text& caption) {
    OnWindowThread([&] { m_window.SetCaption(control, caption); });
}

int WindowRelay::GetChecked(Control radio) {
    int checked = 0;
    OnWindowThread([&] { checked = m_window.GetChecked(radio); });
    return checked;
}

void WindowRelay::SetChecked(Control radio, int checked) {
    OnWindowThread([&] { m_window.SetChecked(radio, checked); });
}

}  // namespace kestrane
