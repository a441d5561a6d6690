#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs everything Kestrane needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libboost-regex-dev libcurl4-openssl-dev libicu-dev libpsl-dev libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  fonts-wqy-zenhei xvfb xauth xdotool xclip iproute2 x11-utils python3-xlib openbox
  qt6-translations-l10n libqt6svg6
  dpkg-dev file lintian desktop-file-utils appstream man-db
  ca-certificates curl hyperfine time aria2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: need root to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
