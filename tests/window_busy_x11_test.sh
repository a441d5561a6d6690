#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The window stays alive while a parse waits on a server that never answers:
# under a real X server (Xvfb) it answers the window manager's _NET_WM_PING
# within 1 s, paints again after another window has covered it, and ends
# within 1 s of WM_DELETE_WINDOW. Its WM_CLASS names its desktop entry.
#   window_busy_x11_test.sh KESTRANE DESKTOP_ENTRY
set -euo pipefail
kestrane=$1
desktop_entry=$2
probe="/usr/bin/python3 $(dirname "$0")/support/x11_probe.py"

source "$(dirname "$0")/support/x11_session.sh" window_busy_x11_test
start_xvfb 800x600x24

# A server that takes every connection and never says a word.
/usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
while True:
    held.append(s.accept())
' >"$work/silent.out" 2>"$work/silent.log" &
pids+=($!)
await test -s "$work/silent.out" || fail "the silent server did not start"
share="http://127.0.0.1:$(head -n 1 "$work/silent.out")/s/1silent"

"$kestrane" >"$work/window.log" 2>&1 &
window_pid=$!
pids+=($window_pid)
await_window "$window_pid" "the window did not appear"
wid=$(cat "$work/wid")

# One identity: a dock matches WM_CLASS to the desktop entry's StartupWMClass.
wm_class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ] ||
  fail "WM_CLASS class '$wm_class' is not the desktop entry's StartupWMClass '$startup_class'"
echo "window_busy_x11_test: WM_CLASS $(xprop -id "$wid" WM_CLASS | sed 's/.*= //')"

# Type the address and press Enter (the keyboard focus starts in the share box).
xdotool windowfocus --sync "$wid"
xdotool type --delay 5 "$share"
xdotool key Return
# The parse is under way once the silent server holds its connection.
parse_waiting() { ss -Htn state established "( sport = :$(head -n 1 "$work/silent.out") )" | grep -q .; }
await parse_waiting || fail "the parse did not reach the server"

$probe ping "$wid" 1 || fail "the window did not answer _NET_WM_PING within 1 s during the parse"
$probe cover "$wid" 5 || fail "the window did not paint again after being covered during the parse"
# A sanitized build checks for leaks once the program has ended, which takes
# seconds on a busy machine: there the window must still be gone within 1 s.
exit_limit=1
if [ -n "${KESTRANE_SANITIZED:-}" ]; then exit_limit=20; fi
$probe close "$wid" "$window_pid" 1 "$exit_limit" || fail "the window did not end within 1 s of being closed during the parse"
wait "$window_pid" || fail "the window program ended with status $?"
echo "window_busy_x11_test: alive during the parse, and gone when closed"
