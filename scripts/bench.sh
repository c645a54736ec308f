#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all (or those named: bash scripts/bench.sh document_bench).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKRIB_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in build-release/bench/*; do [ -f "$b" ] && [ -x "$b" ] && names+=("$(basename "$b")"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  "build-release/bench/$n"
done
