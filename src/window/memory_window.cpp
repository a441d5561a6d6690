// SPDX-License-Identifier: Apache-2.0
#include "window/memory_window.h"

#include "window/window_handlers.h"

namespace kestrane {

MemoryWindow::MemoryWindow() {
    // Start texts are converted from UTF-8 before the handler runs, so it sees them and may change
    // them.
    for (const ControlLayout& entry : ControlTable()) m_texts[Index(entry.id)] = Text::FromUtf8(entry.startText);
    OnMainWindowCreated(*this);
}

}  // namespace kestrane
