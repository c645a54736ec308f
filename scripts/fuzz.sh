#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs one
# of them for a while; never part of the default build or of CI.
#   bash scripts/fuzz.sh audio [SECONDS]      the host's audio inspection and re-encoding
#   bash scripts/fuzz.sh ai_reply [SECONDS]   the AI reply check and the AI draft file
# SECONDS defaults to 600. Everything lands in build-fuzz/: the seeds it makes (seeds/TARGET), the
# corpus that grows over runs (corpus/TARGET) and the inputs that failed (findings/TARGET/).
# Leak checking is on, unlike in the test suites.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bash scripts/fuzz.sh audio|ai_reply [SECONDS]" >&2; exit 2; }
target=${1:-}
seconds=${2:-600}
case "$target" in audio | ai_reply) ;; *) usage ;; esac
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

# The program's own packages, then the compiler and its runtime libraries (libFuzzer among them),
# installed only when dpkg does not report them installed.
bash scripts/setup.sh
fuzz_packages=(clang libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) || status=
  [ "$status" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build="build-fuzz"
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None >/dev/null
targets=("fuzz_$target")
[ "$target" = ai_reply ] && targets+=(fuzz_ai_seeds)
# As many compile jobs as CMAKE_BUILD_PARALLEL_LEVEL says, else one a processor (ninja's own default
# starts more).
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"

seeds=$build/seeds/$target
corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$seeds" "$corpus" "$findings"

# Each seed is the selector byte of its reader followed by the input.
seed() {  # seed NAME SELECTOR FILE
  { printf '%b' "\\x$2"; cat "$3"; } >"$seeds/$1"
}

options=()
if [ "$target" = audio ]; then
  # Short clips from the real tools, so each run costs little: WAV in several shapes, MP3 and
  # M4A, and MP3 files joined as bytes whose layout and rate change part way.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  sox -n -r 8000 -c 1 -b 8 "$work/mono8.wav" synth 0.4 sine 440
  sox -n -r 44100 -c 2 -b 16 "$work/stereo16.wav" synth 0.3 sine 440
  sox -n -r 22050 -c 1 -b 32 -e floating-point "$work/float.wav" synth 0.3 sine 440
  sox -n -r 22050 -c 1 "$work/low.wav" synth 0.4 sine 440
  sox -n -r 44100 -c 2 "$work/high.wav" synth 0.4 sine 440
  ff() { ffmpeg -nostdin -loglevel error -y -i "$@"; }
  ff "$work/low.wav" -c:a libmp3lame -b:a 32k "$work/low.mp3"
  ff "$work/high.wav" -c:a libmp3lame -b:a 32k "$work/high.mp3"
  ff "$work/high.wav" -c:a libmp3lame -q:a 8 -write_xing 0 "$work/vbr.mp3"
  ff "$work/low.wav" -c:a aac -b:a 32k "$work/low.m4a"
  ff "$work/high.wav" -c:a aac -b:a 48k -movflags +faststart "$work/high.m4a"
  # 8 kHz MP3s with a LAME tag: as encoded, and with the tag's padding raised to 4,095 samples,
  # so that the frames decode to almost nothing of what their count promises.
  sox -n -r 8000 -c 1 "$work/low8k.wav" synth 0.3 sine 440
  ff "$work/low8k.wav" -c:a libmp3lame -b:a 16k "$work/low8k.mp3"
  cp "$work/low8k.mp3" "$work/padded8k.mp3"
  tag=$(grep -obUa Info "$work/padded8k.mp3" | head -n 1 | cut -d: -f1)
  printf '\x24\x0f\xff' | dd of="$work/padded8k.mp3" bs=1 seek=$((tag + 141)) conv=notrunc status=none
  cat "$work/high.mp3" "$work/low.mp3" >"$work/joined.mp3"
  cat "$work/low.mp3" "$work/high.mp3" >"$work/joined_back.mp3"
  seed mono8.wav 00 "$work/mono8.wav"
  seed stereo16.wav 04 "$work/stereo16.wav"
  seed float.wav 08 "$work/float.wav"
  seed low.mp3 01 "$work/low.mp3"
  seed vbr.mp3 0d "$work/vbr.mp3"
  seed joined.mp3 05 "$work/joined.mp3"
  seed joined_back.mp3 09 "$work/joined_back.mp3"
  seed low8k.mp3 01 "$work/low8k.mp3"
  seed padded8k.mp3 01 "$work/padded8k.mp3"
  seed low.m4a 02 "$work/low.m4a"
  seed high.m4a 0e "$work/high.m4a"
  rm -rf "$work"
  options+=(-max_len=65536 -timeout=60)
else
  "$build/fuzz_ai_seeds" "$seeds"
  # The words of both formats, so the fuzzer need not find them byte by byte.
  dictionary=$build/ai_reply.dict
  words=(format version skribbets-ai skribbet-ai-draft requestId title cards question answer sourceId evidence
    importance core important detail categoryId targetCardCount generationMode coverage updatedAt sources drafts
    manual connected gemini_manual gemini_connected basic standard detailed id label text image imageMime
    imageCandidates sourceLabel mime approved imageChoice null true false)
  printf '"%s"\n' "${words[@]}" '```json' '\\u0000' '\\ud800' >"$dictionary"
  options+=(-max_len=16384 -timeout=30 "-dict=$dictionary")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz_$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" "$seeds"
