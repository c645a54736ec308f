#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all (or those named: bash scripts/bench.sh
# document_bench), then prints every figure with its ratio to its floor (scripts/bench_report.py).
#   SKRIB_BENCH_BUILD  the build folder (default build-release; configured here when missing)
#   SKRIB_BENCH_ARGS   flags for every benchmark (default: three repetitions, interleaved)
#   SKRIB_BENCH_NO_BUILD=1  runs what is built, without building
#   SKRIB_BENCH_OUT    where the JSON results are kept (default: $build/bench-results)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SKRIB_BENCH_BUILD:-build-release}"
if [ "${SKRIB_BENCH_NO_BUILD:-0}" != 1 ]; then
  bash scripts/setup.sh
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKRIB_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi
export QT_QPA_PLATFORM=offscreen
read -r -a flags <<<"${SKRIB_BENCH_ARGS:---benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true}"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in "$build"/bench/*; do [ -f "$b" ] && [ -x "$b" ] && names+=("$(basename "$b")"); done
fi
out="${SKRIB_BENCH_OUT:-$build/bench-results}"
mkdir -p "$out"
reports=()
for n in "${names[@]}"; do
  echo "== $n (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  "$build/bench/$n" "${flags[@]}" --benchmark_out="$out/$n.json" --benchmark_out_format=json
  reports+=("$out/$n.json")
done
echo
python3 scripts/bench_report.py "${reports[@]}"
