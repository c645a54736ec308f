#!/usr/bin/env bash
# Builds and runs every test; exits non-zero on any failure.
#  - build-asan: one optimised build (-O1, line tables only, assertions on) under AddressSanitizer
#    and UndefinedBehaviorSanitizer that runs every suite, with the host program. It takes the place
#    of a plain test build; the program scripts/run.sh starts stays a plain build in build/, and the
#    benchmarks are built and run by scripts/bench.sh (each links the whole screen library, which
#    under the sanitizers costs minutes on a small machine).
#  - build-tsan: ThreadSanitizer over the threaded data code only, and its suite (tests/data/store:
#    the library store, its serial worker and the pack import).
# Both builds compile each target's sources in batches of eight (-DSKRIB_UNITY=ON, see
# cmake/Unity.cmake): eight small test files took 20 s of CPU in one batch against 53 s one by one,
# as the Qt, GoogleTest and JSON headers are parsed once per batch. The test code itself is built
# without optimisation (tests/CMakeLists.txt). Precompiled headers (-DSKRIB_PCH=ON) are left off:
# measured, they saved about 5% on the application's files and nothing on the tests'.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# An include against the layering (scripts/check_layers.py says which) fails here, before the build.
python3 scripts/check_layers.py
# So does a source file that clang-format would lay out otherwise (bash scripts/check_format.sh --fix).
bash scripts/check_format.sh
jobs=$(nproc)

common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DSKRIB_UNITY=ON)
cmake -S . -B build-asan "${common[@]}" -DSKRIB_SANITIZE=address -DSKRIB_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
cmake -S . -B build-tsan "${common[@]}" -DSKRIB_SANITIZE=thread -DSKRIB_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target store_tests store_crash_child

# Tests never touch the real home or runtime folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=offscreen TZ=Europe/Zagreb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

# Leak checking is off: Qt, fontconfig and the offscreen platform keep caches for the life of the
# process that LeakSanitizer reports as leaks.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The crash test's child is started by QProcess from a threaded process; it execs at once, so a thread
# that the fork leaves behind cannot touch it (die_after_fork=0).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tests/tsan.supp"

status=0
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 || status=1
ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 900 || status=1
exit $status
