#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Under a window manager (openbox on Xvfb) the window's client area is the
# layout's 373 × 420, at scale 1 and at scale 1.5 (in device pixels then),
# however thick the frame the manager puts around it.
#   window_frame_x11_test.sh KESTRANE
set -euo pipefail
kestrane=$1

source "$(dirname "$0")/support/x11_session.sh" window_frame_x11_test

# Our own openbox settings, not the user's: a home of the test's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# openbox has framed the window once it has told the window its frame.
framed() { xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*, [0-9]+'; }

# scale, expected client width and height in device pixels
cases=(
  "1 373 420"
  "1.5 560 630"
)
for entry in "${cases[@]}"; do
  read -r scale width height <<<"$entry"
  rm -f "$work/wid"
  start_xvfb 1024x768x24

  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  await wm_running || fail "openbox did not start"

  QT_SCALE_FACTOR=$scale "$kestrane" >"$work/window.log" 2>&1 &
  pids+=($!)
  await_window $! "the window did not appear at scale $scale"
  wid=$(cat "$work/wid")
  await framed || fail "openbox did not frame the window at scale $scale"

  size=$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  echo "window_frame_x11_test: scale $scale: client ${size}, frame $(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //')"
  [ "$size" = "${width}x${height}" ] ||
    fail "at scale $scale the client area is $size, not ${width}x${height}"
  if [ -n "${KESTRANE_SCREENSHOT_DIR:-}" ]; then
    import -window root "$KESTRANE_SCREENSHOT_DIR/window-openbox-$scale.png"
  fi
  stop_all
done
echo "window_frame_x11_test: the client area is the layout's under openbox"
