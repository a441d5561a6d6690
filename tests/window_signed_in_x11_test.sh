#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The window with the user's sign-in in its config folder, end to end under a
# real X server: the demo site's cookies file goes to
# $XDG_CONFIG_HOME/kestrane/cookies.txt, the window starts, a share of
# today's site is typed and parsed, and download address 1 (pressed, then
# read from the X clipboard by another process) is the site's direct link.
#   window_signed_in_x11_test.sh KESTRANE DEMO_SITE
set -euo pipefail
kestrane=$1
demo_site=$2

source "$(dirname "$0")/support/x11_session.sh" window_signed_in_x11_test
start_xvfb 800x600x24

"$demo_site" >"$work/site.out" 2>"$work/site.log" &
pids+=($!)
three_lines() { [ "$(wc -l <"$work/site.out")" -ge 3 ]; }
await three_lines || fail "the demo site did not print its three lines"
today=$(sed -n 2p "$work/site.out")
origin=${today%%/s/1*}
share="$origin/s/1mset"
mkdir -p "$work/config/kestrane"
cp "$(sed -n 3p "$work/site.out")" "$work/config/kestrane/cookies.txt"
chmod 600 "$work/config/kestrane/cookies.txt"

XDG_CONFIG_HOME="$work/config" "$kestrane" >"$work/window.log" 2>&1 &
pids+=($!)
await_window $! "the window did not appear"
wid=$(cat "$work/wid")

is_direct_link() { case "$1" in "$origin/file/"*) return 0 ;; *) return 1 ;; esac; }
copied=$(parse_and_copy_address1 "$wid" "$share" is_direct_link)
# The window said nothing about the file: it is the user's alone.
if grep -q "cookies.txt" "$work/window.log"; then fail "the window complained of its cookies file: $(cat "$work/window.log")"; fi
echo "window_signed_in_x11_test: the clipboard holds $copied"
