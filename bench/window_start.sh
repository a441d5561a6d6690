#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The window program under Xvfb: time from exec to its window being shown,
# and its peak memory, which it reaches with the first paint.
# KESTRANE_QUIT_WHEN_SHOWN=1 makes the window program leave right after its
# window is up, so one run measures start to shown (plus a short tear-down).
# Runs side by side with an earlier build when BASELINE_WINDOW names one.
#   RUNS=20   rounds
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20}
out=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null; rm -rf "$out"' EXIT

# An X server on a display nobody holds (Xvfb picks it and writes its number
# to fd 3), which only holders of our own cookie may use: the authority file
# holds one wildcard entry (family ffff), good for whichever display it gets.
export XAUTHORITY="$out/xauthority"
xauth -q -f "$XAUTHORITY" add :0 . "$(mcookie)"
xauth -q -f "$XAUTHORITY" nlist :0 | sed -e 's/^..../ffff/' | xauth -q -f "$XAUTHORITY" nmerge -
Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$out/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$out/display" ] && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
[ -s "$out/display" ] || { echo "window_start: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$out/display")" KESTRANE_QUIT_WHEN_SHOWN=1
# The first command is the "floor" of the comparison: with a baseline, the earlier build.
commands=()
if [ -n "${BASELINE_WINDOW:-}" ]; then commands+=("baseline-window=$BASELINE_WINDOW"); fi
commands+=("window=build-bench/src/kestrane")
if [ ${#commands[@]} -eq 1 ]; then commands+=("window-again=build-bench/src/kestrane"); fi
build-bench/bench/paired_runs --rounds "$runs" --warmup 3 "${commands[@]}" | tee "$out/pairs"
python3 - "$out/pairs" <<'PY'
import re, sys
rows, per_round = {}, None
for line in open(sys.argv[1]):
    m = re.match(r"\s+(\S+)\s+wall\s+([0-9.]+) ms.*peak RSS\s+([0-9.]+) MB", line)
    if m:
        rows[m.group(1)] = (float(m.group(2)), float(m.group(3)))
        r = re.search(r"wall [0-9.]+x \(per round ([0-9.]+)x\)", line)
        if m.group(1) == "window" and r:
            per_round = float(r.group(1))
wall, rss = rows["window"]
print(f"window: start to shown {wall:.0f} ms (earlier reference: about 85 ms), memory after first paint {rss:.1f} MB"
      f" (goal: no more than 38 MB): {'met' if rss <= 38 else 'NOT met'}")
if "baseline-window" in rows:
    bwall, brss = rows["baseline-window"]
    # The median of the per-round ratios: a busy moment weighs on both runs of a round.
    print(f"goal: no slower and no heavier than the baseline in the same rounds: wall {per_round:.2f}x per round"
          f" ({wall / bwall:.2f}x of the medians), memory {rss - brss:+.1f} MB:"
          f" {'met' if per_round <= 1.03 and rss <= brss + 0.1 else 'NOT met'}")
PY
