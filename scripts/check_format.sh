#!/usr/bin/env bash
# Fails when a source file of the program is not laid out as .clang-format says.
#   bash scripts/check_format.sh         lists the files that differ and exits 1 if there is one
#   bash scripts/check_format.sh --fix   formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find app host engine channels base -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
if [ "${1:-}" = --fix ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format -i --style=file
    exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format --dry-run -Werror --style=file
