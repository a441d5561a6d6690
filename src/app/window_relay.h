// SPDX-License-Identifier: Apache-2.0
#pragma once

// The window as a parse on a worker thread sees it: every call is carried
// over to the window's thread and runs there on the real widgets, one at a
// time and in the order made, and the worker waits for it, so each read
// sees every write made before it.

#include <QObject>

#include "resolve/window_surface.h"

namespace kestrane {

class WindowRelay : public WindowSurface {
public:
    // `window` is used only on the thread of `windowThreadObject`, which must
    // run its event loop while a worker calls.
    WindowRelay(QObject& windowThreadObject, WindowSurface& window)
        : m_context(windowThreadObject), m_window(window) {}

    Text GetText(Control box) override;
    void SetText(Control box, const Text& text) override;
    Text GetCaption(Control control) override;
    void SetCaption(Control control, const Text& caption) override;
    int GetChecked(Control radio) override;
    void SetChecked(Control radio, int checked) override;

private:
    template <typename Call>
    void OnWindowThread(Call call);

    QObject& m_context;
    WindowSurface& m_window;
};

}  // namespace kestrane
