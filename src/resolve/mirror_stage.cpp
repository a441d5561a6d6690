// SPDX-License-Identifier: Apache-2.0
#include "resolve/mirror_stage.h"

#include "http/mirror_probes.h"

namespace kestrane {

Text RunMirrorStage(const Text& address1, WindowSurface& window) {
    using enum Control;
    const RedirectProbe first = GetRedirectTarget(address1);
    window.SetText(编辑框_下载地址2, first.location);
    // Address 2 is read back from the window, so both the host check and the second probe use
    // exactly the text the window holds.
    if (!IsBadRequestHost(window.GetText(编辑框_下载地址2))) {
        window.SetText(编辑框_下载地址3, GetRedirectTarget(window.GetText(编辑框_下载地址2)).location);
    }
    // The requested form of address 1, not its redirect target, goes back to the caller.
    return first.requestedUrl;
}

}  // namespace kestrane
