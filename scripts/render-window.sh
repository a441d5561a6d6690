#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders the window offscreen into docs/window.png (with sample results
# filled in), as a Chinese desktop draws it (tools/render_window.cpp). The
# metainfo's screenshot size is read from the PNG when CMake configures.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DKESTRANE_WERROR=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target render-window >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen build/tools/render-window docs/window.png --filled
echo "wrote docs/window.png ($(file -b docs/window.png | cut -d, -f2 | tr -d ' '))"
