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

#include <deque>
#include <memory>
#include <utility>

namespace kestrane {

class InputHold : public QObject {
public:
    explicit InputHold(QWidget& window) : m_window(window) {}
    ~InputHold() override;

    // From now on input for the window and its controls is held. Input still
    // being handed on from the hold before is held again, ahead of the new.
    void Begin();
    // What becomes of the input held so far when the hold ends.
    enum class HeldInput { kDrop, kHandOn };
    // Ends the hold. With HeldInput::kHandOn the held input goes to its
    // controls, in the order it came, from the event loop's next turn; while
    // a modal box is up (one that a handed-on click opened), the rest waits
    // and goes on when the box has closed, so that it reaches the window it
    // was given to, not the window behind a box. With HeldInput::kDrop the
    // held input, and any still waiting to be handed on, is dropped.
    void End(HeldInput held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using HeldEvent = std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>;

    // Hands on what waits, one event after the other, until none is left, a
    // hold begins again or a modal box is up.
    void HandOn();
    // Goes on handing on once `box` has closed.
    void ResumeAfter(QWidget& box);
    void StopWaitingForBox();

    QWidget& m_window;
    bool m_holding = false;
    std::deque<HeldEvent> m_held;    // held under the current hold
    std::deque<HeldEvent> m_handOn;  // from an ended hold, still to be handed on
    QPointer<QWidget> m_box;         // the modal box the handing on waits for
};

}  // namespace kestrane
