#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the domain suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKRIB_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKRIB_SANITIZE=ON \
  -DSKRIB_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target domain_tests

# Tests never touch the real home or runtime folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=offscreen TZ=Europe/Zagreb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

status=0
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900 || status=1
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 || status=1
exit $status
