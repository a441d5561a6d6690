// SPDX-License-Identifier: Apache-2.0
#include "app/input_hold.h"

#include <QCoreApplication>

namespace kestrane {

InputHold::~InputHold() {
    if (m_holding) QCoreApplication::instance()->removeEventFilter(this);
}

void InputHold::Begin() {
    if (m_holding) return;
    m_holding = true;
    // On the application: a press reaches a control without passing its window.
    QCoreApplication::instance()->installEventFilter(this);
}

void InputHold::End(HeldInput what) {
    if (!m_holding) return;
    m_holding = false;
    QCoreApplication::instance()->removeEventFilter(this);
    auto held = std::move(m_held);
    m_held.clear();
    if (what == HeldInput::kDrop) return;
    for (auto& [target, event] : held) {
        if (target) QCoreApplication::postEvent(target, event.release());
    }
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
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
