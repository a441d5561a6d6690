#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds Kestrane and starts the window.
#   scripts/run.sh          the window when there is a display; without one,
#                           the demo instead
#   scripts/run.sh --demo   start the demo share site on loopback and parse it
#                           with kestrane-cli (no display or network needed)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

demo=false
if [ "${1:-}" = "--demo" ]; then
  demo=true
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display here, so no window: showing the demo parse instead" >&2
  demo=true
fi

if ! $demo; then
  exec build/src/kestrane
fi

out=$(mktemp)
build/tools/kestrane-demo-site >"$out" 2>/dev/null &
site=$!
trap 'kill $site 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 300); do
  [ -s "$out" ] && break
  kill -0 "$site" 2>/dev/null || break
  sleep 0.1
done
for _ in $(seq 300); do
  [ "$(wc -l <"$out")" -ge 3 ] && break
  kill -0 "$site" 2>/dev/null || break
  sleep 0.1
done
share=$(sed -n 1p "$out")
today=$(sed -n 2p "$out")
cookies=$(sed -n 3p "$out")
if [ -z "$share" ] || [ -z "$today" ] || [ -z "$cookies" ]; then
  echo "run: the demo site did not start" >&2
  exit 1
fi
echo "demo share page: $share"
echo "\$ kestrane-cli $share"
build/src/kestrane-cli "$share"
echo
echo "a share of today's site, with its extraction code: $today"
echo "\$ kestrane-cli $today"
# Today's site gives its direct link only to a signed-in user: the details
# come, with the reason on standard error, and exit status 3.
build/src/kestrane-cli "$today" || true
echo
echo "the same, signed in with the demo's cookies file: $cookies"
echo "\$ kestrane-cli --cookies $cookies $today"
build/src/kestrane-cli --cookies "$cookies" "$today"
