// SPDX-License-Identifier: Apache-2.0
#include "app/input_hold.h"

#include <QApplication>

#include <iterator>

namespace kestrane {

InputHold::~InputHold() {
    if (m_holding) QCoreApplication::instance()->removeEventFilter(this);
    StopWaitingForBox();
}

void InputHold::Begin() {
    if (m_holding) return;
    m_holding = true;
    StopWaitingForBox();
    // A click handed on may start the next parse: what was given after it
    // waits for that parse too, as it would have had it not been held.
    m_held.insert(m_held.begin(), std::make_move_iterator(m_handOn.begin()), std::make_move_iterator(m_handOn.end()));
    m_handOn.clear();
    // On the application: a press reaches a control without passing its window.
    QCoreApplication::instance()->installEventFilter(this);
}

void InputHold::End(HeldInput what) {
    if (m_holding) {
        m_holding = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
    std::deque<HeldEvent> held = std::exchange(m_held, {});
    if (what == HeldInput::kDrop) {
        m_handOn.clear();
        StopWaitingForBox();
        return;
    }
    if (held.empty()) return;
    const bool idle = m_handOn.empty();
    std::move(held.begin(), held.end(), std::back_inserter(m_handOn));
    // On the next turn, as posted events would be: after what the parse's
    // end has queued for the window.
    if (idle) QMetaObject::invokeMethod(this, [this] { HandOn(); }, Qt::QueuedConnection);
}

void InputHold::HandOn() {
    const QPointer<InputHold> alive(this);
    while (!m_handOn.empty() && !m_holding && !m_box) {
        // A box shown modal and left up (a dialog run in its own loop is
        // closed again before sendEvent returns).
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != &m_window) {
            return ResumeAfter(*box);
        }
        HeldEvent next = std::move(m_handOn.front());
        m_handOn.pop_front();
        // Sent, not posted: an event whose handler opens a box and waits in
        // its loop keeps the rest back until the box is closed, where posted
        // ones would all be delivered behind it.
        if (next.first) QCoreApplication::sendEvent(next.first, next.second.get());
        if (!alive) return;  // the event ended the window, and this with it
    }
}

void InputHold::ResumeAfter(QWidget& box) {
    m_box = &box;
    box.installEventFilter(this);
    connect(&box, &QObject::destroyed, this, [this] {
        m_box = nullptr;
        QMetaObject::invokeMethod(this, [this] { HandOn(); }, Qt::QueuedConnection);
    });
}

void InputHold::StopWaitingForBox() {
    if (!m_box) return;
    m_box->removeEventFilter(this);
    disconnect(m_box, &QObject::destroyed, this, nullptr);
    m_box = nullptr;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    if (m_box && watched == m_box.data()) {
        if (event->type() == QEvent::Hide) {
            StopWaitingForBox();
            // Once the box has left the modal stack: another one may be up.
            QMetaObject::invokeMethod(this, [this] { HandOn(); }, Qt::QueuedConnection);
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_holding || widget == nullptr || (widget != &m_window && !m_window.isAncestorOf(widget))) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
            m_held.emplace_back(watched, event->clone());
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;  // not accepted: nothing is dropped into a box under the parse
        default:
            return false;
    }
}

}  // namespace kestrane
