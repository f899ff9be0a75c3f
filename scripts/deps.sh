#!/usr/bin/env bash
# Installs the Debian packages the editor needs to build, run and be tested.
# Only what is missing is installed; nothing happens when all are present.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # toolkit and editor component
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev qt6-translations-l10n
  # headless runs and screenshots
  xvfb xauth
  # metric-compatible stand-ins for Times New Roman and Tahoma
  fonts-liberation fonts-dejavu-core
  # benchmarks, and crudini, a peer that bench_cli_keys measures veldr-ini-cli get and set against
  libbenchmark-dev crudini
  # fuzz targets (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
  clang libclang-rt-14-dev
  # independent DBF readers/writers, used by tests as oracles only
  python3-dbf python3-dbfread
  # validators of the installed desktop entry and AppStream metainfo, used by tests
  desktop-file-utils appstream
  # a test watches the system calls of a save: each file flushed before its rename
  strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
