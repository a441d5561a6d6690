#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The shared libraries kestrane-cli names itself: libcurl and the C++ runtime
# (and a sanitizer build's runtimes), nothing more. The dynamic loader
# searches a program's own libraries ahead of libcurl's for each of the
# ~10,600 symbols that its ~36 libraries bind at start-up, so one more of
# them costs a whole parse 0.7 % (libpsl) to 1.5 % (libm) of its work, even
# when libcurl loads it anyway.
#   cli_libraries_test.sh PATH_TO_KESTRANE_CLI
set -euo pipefail
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  echo "no libraries read from $1" >&2
  exit 1
fi
extra=
for lib in $needed; do
  case $lib in
    libcurl.so.* | libstdc++.so.* | libgcc_s.so.* | libc.so.* | libasan.so.* | libubsan.so.*) ;;
    *) extra="$extra $lib" ;;
  esac
done
if [ -n "$extra" ]; then
  echo "kestrane-cli names libraries of its own beyond libcurl and the C++ runtime:$extra" >&2
  exit 1
fi
echo "kestrane-cli names:" $needed
