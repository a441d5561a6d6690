#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package build-package/kestrane_<version>_amd64.deb (as
# root on Debian 12: it installs what it needs first) and checks it with
# lintian. The build uses Debian's hardening flags (dpkg-buildflags).
#
# The package is reproducible: the same commit gives the same .deb, byte for
# byte, in any directory and at any time (scripts/check-reproducible.sh checks
# it). SOURCE_DATE_EPOCH, unless the caller sets it, is the last commit's
# time; CPack gives every file in the archive that time, and rcc writes it
# into the window program's resources in place of the icon's file time. The
# umask is fixed, for the modes of the .deb's members.
# dpkg-buildflags maps the build directory out of the compiler's output
# (-ffile-prefix-map).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
  if [ -z "$SOURCE_DATE_EPOCH" ]; then
    # Not a git checkout (a source tarball): the release day in data/CMakeLists.txt.
    day=$(sed -n 's/^set(KESTRANE_RELEASE_DATE \([0-9-]*\))$/\1/p' data/CMakeLists.txt)
    SOURCE_DATE_EPOCH=$(date -u -d "$day" +%s)
  fi
fi
export SOURCE_DATE_EPOCH
# CPack writes the .deb's own members (debian-binary, control.tar.gz,
# data.tar.gz) with the umask's modes.
umask 022
# Outputs built under another SOURCE_DATE_EPOCH (an earlier commit) would keep
# its time: build afresh when it changes.
stamp=build-package/kestrane-source-date-epoch
if [ -d build-package ] && [ "$(cat "$stamp" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  rm -rf build-package
fi
# All of Debian's hardening (bindnow too); -fno-ident leaves out the .comment
# section that a plain strip keeps.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fno-ident"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRANE_WERROR=ON -DKESTRANE_TESTS=OFF >/dev/null
echo "$SOURCE_DATE_EPOCH" > "$stamp"
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/kestrane_*_amd64.deb)
echo "== lintian $deb"
lintian --info --display-info --pedantic "$deb" || { echo "package: lintian found errors" >&2; exit 1; }
echo "wrote $deb"
