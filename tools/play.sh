#!/usr/bin/env bash
# Installs the packages, builds Release into build/ (the sample data with it)
# and runs the showcase: in a window when there is a display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLUME_SANITIZE=OFF -DLUME_DEVELOPER_TOOLS=OFF -DLUME_BUILD_TESTS=OFF -DLUME_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/showcase "$@"
fi
echo "No display: running headless."
exec env LUME_HEADLESS=1 build/bin/showcase --png build/showcase.png "$@"
