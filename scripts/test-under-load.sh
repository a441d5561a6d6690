#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the suite on a loaded machine: every test pinned to one CPU
# (taskset) while a busy loop spins on that same CPU, so each test gets about
# half a core and every process it starts competes for it. Then the tests
# that wait on another process (aria2, Xvfb and the window, the TLS server,
# the batches' workers and child programs) run ten times in a row the same
# way. A test that assumed another program's timing fails here.
#   scripts/test-under-load.sh [asan|release]   (default: both, asan first)
# KESTRANE_LOAD_CPU picks the CPU (default: the first this shell may use).
set -euo pipefail
cd "$(dirname "$0")/.."

flavours=("$@")
if [ ${#flavours[@]} -eq 0 ]; then flavours=(asan release); fi

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cpu=${KESTRANE_LOAD_CPU:-$(taskset -pc $$ | sed -e 's/.*: *//' -e 's/[-,].*//')}
watchers='^(CliAria2Test|CliSignedInTest|CliSignedInPublicShareTest|CliTodaysSiteTest|ReadTodaysShareTest|WindowOnX11|HttpRequestTlsTest|CliBatchTest|OrderedBatchTest|CliTest|WindowProgram|HostileServersTest|FetchPageBytesTest\.ThreadsFetchAtTheSameTime)'

busy=""
trap '[ -z "$busy" ] || kill "$busy" 2>/dev/null || true' EXIT
taskset -c "$cpu" sh -c 'while :; do :; done' &
busy=$!
echo "== a busy loop on CPU $cpu (pid $busy); every test runs pinned beside it"

for flavour in "${flavours[@]}"; do
  bash scripts/build.sh "$flavour"
  dir=build
  if [ "$flavour" = asan ]; then
    dir=build-asan
    # shellcheck source=sanitizer-env.sh
    source scripts/sanitizer-env.sh
  fi
  started=$(date +%s)
  echo "== $flavour: the whole suite on CPU $cpu"
  (cd "$dir" && taskset -c "$cpu" ctest --output-on-failure --parallel 2)
  echo "== $flavour: the tests that wait on other processes, ten times in a row"
  (cd "$dir" && taskset -c "$cpu" ctest --output-on-failure --parallel 2 -R "$watchers" --repeat until-fail:10)
  echo "== $flavour under load: $(( $(date +%s) - started )) s"
done
