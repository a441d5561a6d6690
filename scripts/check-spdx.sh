#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every source, build and script file that git tracks names its licence in
# an SPDX line near its top (after a #! line). With --add, writes the line
# into the files that lack it.
set -euo pipefail
cd "$(dirname "$0")/.."

line='SPDX-License-Identifier: Apache-2.0'
add=false
if [ "${1:-}" = "--add" ]; then add=true; fi

missing=0
while IFS= read -r file; do
  if head -n 3 "$file" | grep -q "$line"; then continue; fi
  if ! $add; then
    echo "check-spdx: $file has no '$line' line" >&2
    missing=1
    continue
  fi
  case "$file" in
    *.cpp|*.h|*.c|*.h.in) comment="// $line" ;;
    *) comment="# $line" ;;
  esac
  tmp=$(mktemp)
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$comment"; tail -n +2 "$file"; } >"$tmp"
  else
    { echo "$comment"; cat "$file"; } >"$tmp"
  fi
  cat "$tmp" >"$file"   # keeps the file's mode
  rm -f "$tmp"
done < <(git ls-files -- '*.cpp' '*.h' '*.c' '*.h.in' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' \
           '.ci/run' 'data/completion/*')
exit $missing
