#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that the Debian package is reproducible: clones the current commit
# twice, into two fresh directories of different names and depths, builds the
# package in each with scripts/package.sh, one after the other (so at
# different times, the second also under another umask, time zone and
# locale), and compares the two .deb files' sha256sum. SOURCE_DATE_EPOCH is
# left to package.sh, which takes the last commit's time.
#
#   bash scripts/check-reproducible.sh     (as root on Debian 12, like package.sh)
#
# It builds the commit, not uncommitted changes. On a difference it runs
# diffoscope, where installed (apt-get install diffoscope-minimal), to show it.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: note: uncommitted changes are not checked, only $commit" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # build NAME DIRECTORY [env assignments...]
  local name=$1 dir=$2
  shift 2
  git clone -q --no-checkout "$PWD" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  if ! env -u SOURCE_DATE_EPOCH "$@" nice -n 5 bash "$dir/scripts/package.sh" > "$work/$name.log" 2>&1; then
    echo "check-reproducible: the $name build failed; its last lines:" >&2
    tail -n 30 "$work/$name.log" >&2
    exit 1
  fi
}

start=$SECONDS
build first "$work/a"
(umask 0002 && build second "$work/second/clone-in-a-longer-directory" TZ=Asia/Shanghai LC_ALL=C.UTF-8)
first=$(echo "$work"/a/build-package/kestrane_*_amd64.deb)
second=$(echo "$work"/second/clone-in-a-longer-directory/build-package/kestrane_*_amd64.deb)

echo "== sha256sum of two package builds of $commit ($((SECONDS - start)) s)"
(cd "$work" && sha256sum "${first#"$work"/}" "${second#"$work"/}")
if cmp -s "$first" "$second"; then
  echo "check-reproducible: the two packages are identical"
  exit 0
fi
echo "check-reproducible: the two packages differ" >&2
if command -v diffoscope > /dev/null; then
  diffoscope --text - "$first" "$second" | head -n 200 >&2 || true
fi
exit 1
