// SPDX-License-Identifier: Apache-2.0
#pragma once

// Holds the mouse and keyboard input given to a window while it is busy and
// hands it on, in order, once it is free: what a window that does not look
// at its queue for a while would do, except that this one still paints and
// answers the window system meanwhile. Drags dropped on it are refused.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace kestrane {

class InputHold : public QObject {
public:
    explicit InputHold(QWidget& window) : m_window(window) {}
    ~InputHold() override;

    // From now on input for the window and its controls is held.
    void Begin();
    // What becomes of the input held so far when the hold ends.
    enum class HeldInput { kDrop, kHandOn };
    // Ends the hold; with HeldInput::kHandOn the held input goes to its
    // controls, in the order it came.
    void End(HeldInput held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    bool m_holding = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

}  // namespace kestrane
