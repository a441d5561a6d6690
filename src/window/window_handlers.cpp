// SPDX-License-Identifier: Apache-2.0
#include "window/window_handlers.h"

namespace kestrane {

// Checks the radio button at creation, since RunParseCommand only resolves the share address when
// GetChecked on it returns 1.
void OnMainWindowCreated(WindowSurface& window) { window.SetChecked(Control::单选框_百度网盘, 1); }

void OnAddressBoxPressed(WindowSurface& window, Control box, DesktopServices& desktop) {
    const Text text = window.GetText(box);
    // An empty box leaves the clipboard as it was.
    if (!text.IsEmpty()) desktop.PutOnClipboard(text);
}

void OnCopyMd5Clicked(WindowSurface& window, DesktopServices& desktop) {
    // Copies the label even when it is empty and shows the success box either way.
    desktop.PutOnClipboard(window.GetCaption(Control::标签_MD5));
    desktop.ShowInformation(Text::FromUtf8("信息："), Text::FromUtf8("复制成功！"));
}

}  // namespace kestrane
