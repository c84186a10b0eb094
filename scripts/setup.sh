#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build (and, with --tests, to test).
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev console-setup-linux)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick
             x11-xserver-utils clang libclang-rt-14-dev python3 python3-pytest
             desktop-file-utils appstream mandoc man-db lintian dpkg-dev file
             openbox x11-utils
             g++-aarch64-linux-gnu qemu-user emscripten clang-19
             libxtst6 pulseaudio pulseaudio-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Velmora needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
