#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Batched like the test build (-DSKRIB_UNITY=ON), so the program is compiled in the very batches the
# tests build and check, and in about half the time.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKRIB_UNITY=ON >/dev/null
cmake --build build -j "$(nproc)" --target skribbets app
exec ./build/skribbets "$@"
