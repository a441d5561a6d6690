#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# kestrane-cli's peak memory (GNU time's %M) in the batches that could make
# it grow, against a loopback server (bench/memory_site.cpp):
#  1. endless pages (100 MiB Content-Length, or no length at all), with
#     --jobs 64 and 16: each worker may hold one page cap (32 MiB) of page;
#  2. addresses whose pages give 1 MB file names, --jobs 4, on standard
#     input: a result must be let go once it is printed;
#  3. a stream of addresses on standard input (`yes URL | head -n N`): the
#     first result must come while the input is still open, and the peak
#     must be the same for N/10 and N lines;
#  4. an address answered only after STALL_MS, ahead of HELD addresses whose
#     pages give HELD_NAME_BYTES file names, --jobs HELD_JOBS, on standard
#     input and as arguments: the results done behind it may wait up to
#     kMaxHeldResultBytes (256 MiB), plus those of the workers under way.
# Each case also runs BASELINE (an earlier kestrane-cli) when it is given;
# an earlier build that keeps every result gets BASELINE_NAMES addresses in
# case 2, since 10,000 of its results would not fit in memory.
#   ENDLESS=64 NAMES=10000 LINES=100000 BASELINE=old/kestrane-cli BASELINE_NAMES=500 \
#     HELD=100 HELD_JOBS=16 HELD_NAME_BYTES=31457280 STALL_MS=25000 bash bench/cli_memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build-bench}
endless=${ENDLESS:-64}
names=${NAMES:-10000}
lines=${LINES:-100000}
baseline=${BASELINE:-}
baseline_names=${BASELINE_NAMES:-500}
held=${HELD:-100}
held_jobs=${HELD_JOBS:-16}
held_name_bytes=${HELD_NAME_BYTES:-$((30 << 20))}
stall_ms=${STALL_MS:-25000}  # under the page's 30 s without a byte
cli="$bin/src/kestrane-cli"
cap_mib=32  # NetworkLimits::pageMaxBytes

out=$(mktemp -d)
site=
stall_site=
stream=
cleanup() {
  if [ -n "$stream" ]; then kill "$stream" 2>/dev/null || true; fi
  for pid in $site $stall_site; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT
# start_site NAME ARGS…: starts a memory site, its base address in $out/NAME.
start_site() {
  local name=$1
  shift
  "$bin/bench/memory-site" "$@" >"$out/$name" 2>"$out/$name.err" &
  local pid=$!
  for _ in $(seq 50); do grep -q '^ready$' "$out/$name" 2>/dev/null && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if ! grep -q '^ready$' "$out/$name" 2>/dev/null; then
    echo "cli_memory: the memory site did not start: $(cat "$out/$name.err")" >&2
    exit 1
  fi
  echo "$pid"
}
site=$(start_site site --name-bytes $((1 << 20)))
stall_site=$(start_site stall-site --host 127.0.0.94 --name-bytes "$held_name_bytes" --stall-ms "$stall_ms")
base=$(head -n 1 "$out/site")
stall_base=$(head -n 1 "$out/stall-site")

# Peak RSS in MiB of `program args…` reading file $1 and printing to a line
# counter; the lines printed go to $out/lines. Batches without a link exit 3.
peak_mib() {
  local input=$1
  shift
  /usr/bin/time -f %M -o "$out/peak" "$@" <"$input" 2>"$out/err" | wc -l >"$out/lines" || true
  echo $(($(tail -n 1 "$out/peak") / 1024))
}

# Seconds from the first line written to the first result printed, while the
# input stays open; "none" when nothing came within 20 s.
first_result_while_open() {
  local program=$1 started i
  mkfifo "$out/in"
  "$program" -j 4 - <"$out/in" >"$out/stream" 2>/dev/null &
  stream=$!
  exec 3>"$out/in"
  started=$(date +%s%N)
  for i in $(seq 10); do echo "$base/fast/$i" >&3; done
  local got=none
  for _ in $(seq 200); do
    if [ -s "$out/stream" ]; then got=$(awk -v a="$started" -v b="$(date +%s%N)" 'BEGIN { printf "%.2f s", (b - a) / 1e9 }'); break; fi
    sleep 0.1
  done
  exec 3>&-
  wait "$stream" || true
  stream=
  rm -f "$out/in" "$out/stream"
  echo "$got"
}

seq 0 $((endless - 1)) | sed "s|^|$base/endless/|" >"$out/endless"
seq 0 $((names - 1)) | sed "s|^|$base/name/|" >"$out/names"
seq 0 $((baseline_names - 1)) | sed "s|^|$base/name/|" >"$out/names-baseline"
{ echo "$stall_base/stall/0"; seq 1 "$held" | sed "s|^|$stall_base/name/|"; } >"$out/held"
yes "$base/fast/1" | head -n "$lines" >"$out/lines-all" || true
yes "$base/fast/1" | head -n $((lines / 10)) >"$out/lines-tenth" || true

run_cases() {
  local who=$1 program=$2 names_file=$3 count
  for jobs in 64 16; do
    echo "$who: $endless endless pages, --jobs $jobs: peak $(peak_mib "$out/endless" "$program" -j "$jobs" -) MB" \
      "(goal < $((jobs * cap_mib + 64)) MB = $jobs x $cap_mib MiB + 64 MiB)"
  done
  count=$(wc -l <"$names_file")
  local mib
  mib=$(peak_mib "$names_file" "$program" -j 4 --json -)
  echo "$who: $count addresses with 1 MB file names, --jobs 4, standard input: peak $mib MB" \
    "(goal < 200 MB; $(cat "$out/lines") results printed)"
  echo "$who: first result while standard input is still open: $(first_result_while_open "$program")"
  local tenth all
  tenth=$(peak_mib "$out/lines-tenth" "$program" -j 4 --json -)
  all=$(peak_mib "$out/lines-all" "$program" -j 4 --json -)
  echo "$who: stream of small pages, --jobs 4: peak $tenth MB for $((lines / 10)) lines, $all MB for $lines lines" \
    "($(cat "$out/lines") results printed; goal: flat)"
  local streamed listed
  streamed=$(peak_mib "$out/held" "$program" -j "$held_jobs" --json -)
  # shellcheck disable=SC2046  # one argument per address
  listed=$(peak_mib /dev/null "$program" -j "$held_jobs" --json $(cat "$out/held"))
  echo "$who: a stalled address ahead of $held with $((held_name_bytes >> 20)) MiB names, --jobs $held_jobs:" \
    "peak $streamed MB on standard input, $listed MB as arguments ($(cat "$out/lines") results printed)"
}

echo "(peak RSS from GNU time, in MiB; server at $base)"
run_cases "this build" "$cli" "$out/names"
if [ -n "$baseline" ]; then run_cases "baseline" "$baseline" "$out/names-baseline"; fi
