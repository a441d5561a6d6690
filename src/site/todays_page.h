// SPDX-License-Identifier: Apache-2.0
#pragma once

// Today's share page: the one JSON object its scripts carry, in whichever
// wrapper the site uses this year. A wrapper is one row of a table, so a
// change of the site costs one row.

#include <optional>
#include <string_view>

#include "site/share_data.h"

namespace kestrane {

// The data of the first object in `page` that sits in a known wrapper
// (locals.mset({…}), yunData.setData({…}), window.yunData = {…},
// <script id="locals-data" type="application/json">{…}</script>, or a bare
// object in try { {…}; } that holds "loginstate"), parses as JSON and holds
// file_list or errno. Nothing when there is none. An object is matched by
// its braces with JSON strings and escapes respected, at most
// kMaxShareObjectBytes long and kMaxShareObjectDepth deep; a longer, deeper
// or broken one is passed over. Never throws; linear in the page's size:
// the candidates' work is capped at a few times the page's size, and a page
// whose broken candidates reach the cap (none that the site writes) gives
// nothing.
std::optional<ShareData> ReadShareData(std::string_view page);

inline constexpr std::size_t kMaxShareObjectBytes = 4u << 20;
inline constexpr int kMaxShareObjectDepth = 64;

}  // namespace kestrane
