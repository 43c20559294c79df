#!/usr/bin/env bash
# Installs, from Debian's archive, every package that building, running and testing the suite
# needs and that this machine does not have yet.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  fonts-urw-base35 # the taller metric-compatible "Arial" and "Courier New" of the window tests
  libxcb1-dev # window placement reads the frame that the X window manager states
  xvfb openbox x11-utils # the window-placement tests' own X server, window manager and X queries
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libcurl4-openssl-dev libarchive-dev
  madplay lame alsa-utils xdg-utils
  libsndfile1-dev # reading and writing the game's wav layouts
  libsoxr-dev # sample-rate changes of the wav converter
  ffmpeg # ffmpeg and ffprobe, which our WMV encoder utility drives (and the benchmarks' reference)
  locales # localedef's locale sources, for the decimal-separator test
  wine # runs Windows plug-in programs and the plug-in message relay
  wine64 # the 64-bit wine that the relay and the test sender need
  gcc-mingw-w64-x86-64 # builds the relay tavrel-plugin-relay.exe and the tests' Windows sender
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
