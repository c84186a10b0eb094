#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build (with --web, also the browser edition;
# with --tests, everything to test), and with --tests the browser tests' npm packages.
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev console-setup-linux)
# The site: emscripten, and the native reference that draws the index page's screenshots.
web_packages=(emscripten python3 libgtest-dev)
if [ "${1:-}" = "--web" ]; then
  packages+=("${web_packages[@]}")
fi
if [ "${1:-}" = "--tests" ]; then
  packages+=("${web_packages[@]}" chromium nodejs)
  # A node from elsewhere (nodesource's) brings its own npm and conflicts with Debian's.
  command -v npm >/dev/null || packages+=(npm)
  # libxext-dev: the first frame's probe (bench/first_frame_probe.cpp) reads the screen with MIT-SHM.
  # dbus-*, strace: a session bus of the tests' own, and what the start runs (session_bus_test.py).
  packages+=(libgtest-dev libbenchmark-dev libxext-dev xvfb xdotool x11-apps imagemagick
             x11-xserver-utils clang libclang-rt-14-dev python3 python3-pytest
             desktop-file-utils appstream mandoc man-db lintian dpkg-dev file
             openbox x11-utils
             g++-aarch64-linux-gnu qemu-user emscripten clang-19
             libxtst6 pulseaudio pulseaudio-utils
             dbus-daemon dbus-bin dbus-session-bus-common strace)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# puppeteer-core drives Debian's Chromium; it downloads no browser of its own.
install_npm_packages() {
  [ "${1:-}" = "--tests" ] || return 0
  local dir
  dir="$(dirname "$0")/../tests/web"
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.installed-lock.json" 2>/dev/null; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error &&
      cp package-lock.json node_modules/.installed-lock.json)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_npm_packages "${1:-}"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Velmora needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_npm_packages "${1:-}"
