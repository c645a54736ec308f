#!/usr/bin/env bash
# The first start as a new user sees it: starts the built program in a virtual X display with
# empty home and data folders, and grabs the screen 0, 50, 100 and 200 ms after its window maps
# (more offsets may follow the output folder). Writes OUT_DIR/first-start-<ms>ms.png and prints
# the share of black pixels in the window for each grab, after how long the window mapped.
#   scripts/first_frame_series.sh [OUT_DIR] [MS...]       (OUT_DIR defaults to build/first-start)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/first-start}")
shift || true
offsets=("$@")
[ ${#offsets[@]} -gt 0 ] || offsets=(0 50 100 200)
program=${SKRIB_PROGRAM:-$root/build/skribbets}
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

mkdir -p "$out"
probe=$out/first_frame_probe
cc -O2 -o "$probe" "$root/scripts/first_frame_probe.c" -lX11

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config \
  XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# The probe is listening before the program starts, so the map is never missed.
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  probe=$1 out=$2 program=$3; shift 3
  coproc PROBE { "$probe" "$out/first-start" "$@"; }
  probe_pid=$PROBE_PID
  read -r line <&"${PROBE[0]}"
  "$program" & p=$!
  cat <&"${PROBE[0]}"
  wait "$probe_pid" 2>/dev/null || true
  kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true' _ "$probe" "$out" "$program" "${offsets[@]}"

for ppm in "$out"/first-start-*ms.ppm; do
  convert "$ppm" "${ppm%.ppm}.png" && rm "$ppm"
done
ls "$out"/first-start-*ms.png
