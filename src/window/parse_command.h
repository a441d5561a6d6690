// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "resolve/share_link_resolver.h"
#include "resolve/window_surface.h"

namespace kestrane {

// The parse button's handler: clears the seven outputs, resolves the share
// address of 编辑框_百度 when the radio button is checked, shows download
// address 1, restores the caption and empties the input box. Reports nothing.
// The parse runs under the NetworkPolicy current on this thread, or under a
// fresh one of its own when none is: a page can never lead its requests to
// an address more private than the share address's own.
void OnParseClicked(WindowSurface& window);

// OnParseClicked, with the same writes in the same order, returning what the
// parse resolved; nothing when the radio button was not checked.
std::optional<ResolvedShare> RunParseCommand(WindowSurface& window);

}  // namespace kestrane
