# SPDX-License-Identifier: Apache-2.0
# What the window tests on Xvfb share; each sources this after `set -euo pipefail`:
#   source "$(dirname "$0")/support/x11_session.sh" NAME
# It makes the test's work directory ($work, by mktemp -d), ends every
# process the test puts in `pids` when it exits, however it exits, and shows
# the *.log files in $work when it failed. NAME starts `fail`'s messages.

x11_test_name=$1
work=$(mktemp -d)
pids=()

# Ends the processes started so far, so a test can start afresh.
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
finish() {
  local status=$?
  stop_all
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log; do echo "== $log"; cat "$log"; done
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "$x11_test_name: $*" >&2; exit 1; }

# Try a command every 0.1 s, up to TRIES times (default 600: a minute, for a
# loaded machine), until it succeeds.
await() {
  for _ in $(seq "${TRIES:-600}"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts Xvfb with a screen of WIDTHxHEIGHTxDEPTH and points DISPLAY at it.
# Xvfb picks a free display and writes its number to fd 3, so tests running
# side by side never race for one. -noreset: by default the server resets
# when its last client leaves, and a client that comes during the reset (a
# window manager right after the probe below) cannot open the display.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  await test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
  # On a loaded machine a client can come too early even after the number
  # is out; the tests start once one has been let in.
  await xdpyinfo_quietly || fail "Xvfb on $DISPLAY lets no client in"
}
xdpyinfo_quietly() { xdpyinfo >/dev/null 2>&1; }

# Writes the id of the visible window titled Kestrane to $work/wid; fails
# while there is none.
window_id() { xdotool search --onlyvisible --name '^Kestrane$' 2>/dev/null | head -n 1 > "$work/wid" && test -s "$work/wid"; }

# Waits (a minute at most) for the window of the program with PID to be
# shown, and fails at once with MESSAGE if the program ends first.
await_window() {
  local pid=$1 message=$2
  for _ in $(seq "${TRIES:-600}"); do
    if window_id; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "$message: the window program ended (see window.log)"
    sleep 0.1
  done
  fail "$message"
}

# In the window WID: types SHARE (the keyboard focus starts in the share
# box), presses 解析, then presses download address 1 until the X clipboard
# holds what the function ACCEPT takes (it gets the clipboard's text), and
# prints that text; fails when it never does. Presses given during the parse
# wait until it has ended, and a press copies whatever the box holds by then,
# so the press is repeated.
parse_and_copy_address1() {
  local wid=$1 share=$2 accept=$3
  # No window manager runs here to give the window the input focus; ask X.
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 5 "$share"
  # 解析 at (296, 7), 64 x 24; download address 1 at (88, 191), 272 x 24.
  xdotool mousemove --window "$wid" 328 19 click 1
  copied() {
    xdotool mousemove --window "$wid" 224 203 click 1
    sleep 0.2
    "$accept" "$(xclip -o -selection clipboard 2>/dev/null)"
  }
  TRIES=150 await copied || fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
  xclip -o -selection clipboard
}

# The window goes to this X server, at the scale a test asks for, if any.
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR
