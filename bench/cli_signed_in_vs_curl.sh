#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A whole signed-in parse by kestrane-cli over loopback, `kestrane-cli
# --cookies FILE --json SHARE` against the demo's today's site, against its
# floor: the five HTTP exchanges that give the link and its hops, made by one
# libcurl program (bench/signed_in_floor.cpp, C++, so libstdc++ is loaded as
# in kestrane-cli). Runs them side by side in interleaved rounds
# (bench/paired_runs.cpp) and prints wall time, CPU time and peak RSS with
# their ratios to the floor.
#
# The share is one without an extraction code (/s/1mset, derived from the
# demo's second line), so the code check is no part of it. The floor's five
# exchanges, each on a fresh connection with kestrane-cli's request heads
# (the script checks them byte for byte when strace is there):
#   1. the share page as the site's client (its agent and the user's cookies),
#   2. the sign (GET /share/tplconfig), 3. the link (POST /api/sharedownload,
#   the same form, Referer and cookies), 4. the link's hop (address 2) and
#   5. the file server's hop (address 3), each redirect not followed; the file
#   server gets no cookie.
# What kestrane-cli makes beyond them, and pays for here:
#   - the first page fetch, with the browser agent and no cookie (the old
#     page's parse, which runs first), which the stand-in, as the site does,
#     redirects to its sign-in page, and
#   - that redirect followed: the 10 KB sign-in page fetched (GET
#     /passport/login); only then does it ask as the site's client.
# The port-80 "Bad Request" status probe of address 2 is not made in this
# bench: address 2 names a port (the stand-in's file server listens on a free
# one), and the probe's host pattern then yields a server name with a ':',
# which the probe refuses before any connection. So no exchange uses port 80
# and the script needs no root. The row "floor+browser-fetch" is the floor
# with those two extra exchanges first (kestrane-cli's seven): the gap
# between it and kestrane-cli is kestrane-cli's own work. The row
# "libcurl-start" (bench/curl_init_only.c with libstdc++ loaded) only starts
# and stops libcurl: how much of every row is the process's start alone.
#   RUNS=30                  rounds (at least 30)
#   BASELINE=path/to/kestrane-cli   an earlier build to run in the same rounds
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-30}
if [ "$runs" -lt 30 ]; then
  echo "cli_signed_in_vs_curl: RUNS=$runs; at least 30 rounds" >&2
  exit 2
fi
cli=build-bench/src/kestrane-cli
floor=build-bench/bench/signed_in_floor

out=$(mktemp -d)
site=
trap 'kill $site 2>/dev/null; rm -rf "$out"' EXIT
build-bench/tools/kestrane-demo-site >"$out/site" 2>/dev/null &
site=$!
for _ in $(seq 50); do [ "$(wc -l <"$out/site")" -ge 3 ] && break; kill -0 $site 2>/dev/null || break; sleep 0.1; done
todays=$(sed -n 2p "$out/site")
cookies=$(sed -n 3p "$out/site")
share=${todays%"code?pwd=ab12"}mset
if [ -z "$cookies" ] || [ "$share" = "${todays}mset" ]; then
  echo "cli_signed_in_vs_curl: the demo site did not start, or its second line is not today's share with a code" >&2
  exit 1
fi
json=$("$cli" --cookies "$cookies" --json "$share")
echo "parse: $json"
python3 -c 'import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if r["address3"] else "no address 3")' "$json"
"$floor" "$share" "$cookies"

# The request heads both send, once each, from the bytes they write to the
# sockets: the floor with --browser-first against kestrane-cli, the sign's
# serial number (the stand-in counts the signs it issues) masked.
if command -v strace >/dev/null; then
  strace -f -e trace=sendto,connect -s 65536 -o "$out/cli.trace" "$cli" --cookies "$cookies" --json "$share" >/dev/null
  strace -f -e trace=sendto,connect -s 65536 -o "$out/floor.trace" "$floor" --browser-first "$share" "$cookies"
  python3 - "$out/cli.trace" "$out/floor.trace" <<'PY'
import codecs, re, sys
def heads(path):
    sent, connects = [], 0
    for line in open(path):
        if re.search(r"connect\(\d+, \{sa_family=AF_INET", line):
            connects += 1
        m = re.search(r'sendto\(\d+, "(.*)", \d+, ', line)
        if m:
            text = codecs.escape_decode(m.group(1).encode())[0].decode("utf-8", "replace")
            sent.append(re.sub(r"sign=mset\.\d+", "sign=mset.N", text))
    return sent, connects
cli, cli_connects = heads(sys.argv[1])
floor, floor_connects = heads(sys.argv[2])
print(f"kestrane-cli: {len(cli)} requests on {cli_connects} connections; the floor with the browser fetch: {len(floor)} on {floor_connects}")
for i, request in enumerate(cli):
    print(f"  {i + 1}. {request.split(chr(13))[0]}")
if cli == floor:
    print("request heads and bodies: the same bytes, the sign's number aside; the floor leaves out 1 and 2")
else:
    print("request heads: the floor differs from kestrane-cli:")
    for a, b in zip(cli, floor):
        if a != b:
            print("  kestrane-cli: " + repr(a) + "\n  floor:        " + repr(b))
PY
fi

commands=("signed-in-floor=$floor $share $cookies"
          "kestrane-cli=$cli --cookies $cookies --json $share"
          "floor+browser-fetch=$floor --browser-first $share $cookies"
          "libcurl-start=build-bench/bench/curl_init_with_libstdcxx")
if [ -n "${BASELINE:-}" ]; then commands+=("baseline-cli=$BASELINE --cookies $cookies --json $share"); fi
build-bench/bench/paired_runs --rounds "$runs" --warmup 3 "${commands[@]}" | tee "$out/pairs"
python3 - "$out/pairs" <<'PY'
import re, sys
rows = {}
for line in open(sys.argv[1]):
    m = re.search(r"^\s*(\S+)\s+wall\s+([0-9.]+) ms\s+CPU\s+([0-9.]+) ms\s+peak RSS\s+([0-9.]+) MB"
                  r"(?:.*wall ([0-9.]+)x \(per round ([0-9.]+)x\), CPU ([0-9.]+)x \(per round ([0-9.]+)x\))?", line)
    if m:
        rows[m.group(1)] = [float(g) if g else None for g in m.groups()[1:]]
f, k, b, s = rows["signed-in-floor"], rows["kestrane-cli"], rows["floor+browser-fetch"], rows["libcurl-start"]
print(f"kestrane-cli against the floor's five exchanges: wall {k[0]:.2f} / {f[0]:.2f} ms = {k[3]:.2f}x (per round {k[4]:.2f}x);"
      f" CPU {k[1]:.2f} / {f[1]:.2f} ms = {k[5]:.2f}x (per round {k[6]:.2f}x);"
      f" peak RSS {k[2]:.1f} / {f[2]:.1f} MB = {k[2] / f[2]:.2f}x")
# Per-round ratios: a busy moment of the machine weighs on one round's
# commands alike, where a difference of two medians takes it whole.
print(f"kestrane-cli's seven exchanges made by the floor's program: wall {b[4]:.2f}x, CPU {b[6]:.2f}x the floor (per round);"
      f" what kestrane-cli adds to those by its own work: wall about {k[4] / b[4]:.2f}x, CPU about {k[6] / b[6]:.2f}x")
print(f"starting and stopping libcurl alone (libstdc++ loaded): {s[0]:.2f} ms wall, {s[1]:.2f} ms CPU, {s[2]:.1f} MB;"
      f" the floor's five exchanges beyond that: {f[0] - s[0]:.2f} ms wall, {f[1] - s[1]:.2f} ms CPU")
PY
