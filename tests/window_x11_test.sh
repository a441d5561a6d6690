#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The window end to end under a real X server, driven by real input events:
# start Xvfb and the demo share site, start the window, type the share
# address (the keyboard focus starts in the share box), press 解析, press
# download address 1, and read the X clipboard from another process.
#   window_x11_test.sh KESTRANE DEMO_SITE
set -euo pipefail
kestrane=$1
demo_site=$2

source "$(dirname "$0")/support/x11_session.sh" window_x11_test
start_xvfb 800x600x24

"$demo_site" >"$work/site.out" 2>"$work/site.log" &
pids+=($!)
await test -s "$work/site.out" || fail "the demo site did not start"
share=$(head -n 1 "$work/site.out")
want="${share%/s/1demo}/file/demo.txt?fid=42"

"$kestrane" >"$work/window.log" 2>&1 &
pids+=($!)
await_window $! "the window did not appear"
wid=$(cat "$work/wid")

is_address1() { [ "$1" = "$want" ]; }
copied=$(parse_and_copy_address1 "$wid" "$share" is_address1)
echo "window_x11_test: the clipboard holds $copied"
