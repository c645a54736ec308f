#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Runs `apt-get update` once, and only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-image-formats-plugins qt6-translations-l10n
  qt6-l10n-tools libgl-dev libxkbcommon-dev
  nlohmann-json3-dev libsimdjson-dev libpugixml-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-hrv tesseract-ocr-eng libpoppler-qt6-dev
  unzip desktop-file-utils shared-mime-info xvfb xauth imagemagick xdg-utils
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  espeak-ng sox libsox-fmt-mp3 pulseaudio pulseaudio-utils ffmpeg
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
