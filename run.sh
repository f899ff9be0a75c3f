#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target veldr-ini veldr-ini-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built build/bin/veldr-ini, but this machine has no display."
  echo "Start it under a virtual one:  xvfb-run -a -s '-screen 0 1280x1024x24' build/bin/veldr-ini"
  exit 0
fi
exec build/bin/veldr-ini "$@"
