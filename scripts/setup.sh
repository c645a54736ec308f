#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need. When all of
# them are installed it does nothing at all: no apt-get, no sudo, no network.
#   --list-missing  only prints the packages that are not installed, one a line
set -euo pipefail
# Real package names only: dpkg never reports a virtual name (one that another package
# provides) as installed, so such a name would send every run to apt-get.
packages=(
  build-essential cmake ninja-build pkg-config git python3 clang-format
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
  qt6-l10n-tools libgl-dev libxkbcommon-dev
  nlohmann-json3-dev libsimdjson-dev libpugixml-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-hrv tesseract-ocr-eng libpoppler-qt6-dev
  unzip desktop-file-utils shared-mime-info xvfb xauth libx11-dev libxcb1-dev imagemagick xdg-utils
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  espeak-ng sox libsox-fmt-mp3 pulseaudio pulseaudio-utils ffmpeg
  qtkeychain-qt6-dev gnome-keyring dbus-daemon at-spi2-core
)

# The listed packages that dpkg does not report as installed (a held package counts as installed).
missing_packages() {
  local p status
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) || status=
    [ "$status" = installed ] || printf '%s\n' "$p"
  done
}

if [ "${1:-}" = --list-missing ]; then
  missing_packages
  exit 0
fi

mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
