#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test headless; then
# the same tests once more in an AddressSanitizer/UndefinedBehaviorSanitizer build; last a few
# seconds of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DVELDR_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

echo "== build and tests =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build and tests =="
# Qt and fontconfig keep caches until exit that LeakSanitizer would report as leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELDR_SANITIZE=ON -DVELDR_BENCH=OFF

echo "== fuzz smoke =="
# Each reader of outside input under libFuzzer for a few seconds; a crash fails the run.
FUZZ_JOBS=$jobs ./scripts/fuzz.sh 5

echo "== Windows build and tests under Wine =="
# The Windows Qt is built once into ~/.cache/veldr-ini and reused; only the executables listed
# in scripts/windows.sh as passing under Wine fail the run.
./scripts/windows.sh all
