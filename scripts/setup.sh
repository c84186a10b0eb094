#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build (with --web, also the browser edition;
# with --windows, the Windows edition and its tests; with --tests, everything to test), and
# with --tests the browser tests' npm packages.
# As root it installs what is missing; otherwise it prints the apt-get line and stops.
# Another apt at work (unattended upgrades at a first boot) is waited for, not failed on.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev console-setup-linux)
# The site: emscripten, and the native reference that draws the index page's screenshots
# (libbenchmark-dev: the clock beside the browser's figures, read as the benchmarks read it).
web_packages=(emscripten python3 libgtest-dev libbenchmark-dev)
if [ "${1:-}" = "--web" ]; then
  packages+=("${web_packages[@]}")
fi
# The Windows edition (scripts/windows.sh): mingw-w64, Debian's zlib for it, apt-get source's
# unpacking, and wine with what its tests drive.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine wine64
                  libgtest-dev xvfb xdotool x11-apps x11-utils libxtst6 imagemagick python3
                  python3-pytest pulseaudio pulseaudio-utils)
if [ "${1:-}" = "--windows" ]; then
  packages+=("${windows_packages[@]}")
fi
if [ "${1:-}" = "--tests" ]; then
  packages+=("${web_packages[@]}" "${windows_packages[@]}" chromium nodejs)
  # A node from elsewhere (nodesource's) brings its own npm and conflicts with Debian's.
  command -v npm >/dev/null || packages+=(npm)
  # libxext-dev: the first frame's probe (bench/first_frame_probe.cpp) reads the screen with MIT-SHM.
  # dbus-*, strace: a session bus of the tests' own, and what the start runs (session_bus_test.py).
  packages+=(libgtest-dev libbenchmark-dev libxext-dev xvfb xdotool x11-apps imagemagick
             x11-xserver-utils clang libclang-rt-14-dev python3 python3-pytest
             desktop-file-utils appstream mandoc man-db lintian dpkg-dev file devscripts
             openbox x11-utils
             g++-aarch64-linux-gnu g++-i686-linux-gnu g++-s390x-linux-gnu qemu-user
             emscripten clang-19 libc++-14-dev libc++abi-14-dev
             libxtst6 pulseaudio pulseaudio-utils
             dbus-daemon dbus-bin dbus-session-bus-common strace stress-ng ccache
             firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0)
fi

# Unpacked and configured, only its triggers still to run (or awaited): usable as it is.
is_installed() {
  case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited") return 0 ;;
    *) return 1 ;;
  esac
}

# A package unpacked but not configured (an apt that was interrupted) is configured by the
# install: dpkg --configure first, then apt-get installs whatever is still missing.
needs_configuring() {
  case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
    "install ok unpacked" | "install ok half-configured" | "install ok half-installed") return 0 ;;
    *) return 1 ;;
  esac
}

missing=()
unconfigured=()
for p in "${packages[@]}"; do
  if needs_configuring "$p"; then
    unconfigured+=("$p")
  elif ! is_installed "$p"; then
    missing+=("$p")
  fi
done

# puppeteer-core drives Debian's Chromium and Firefox; it downloads no browser of its own.
install_npm_packages() {
  [ "${1:-}" = "--tests" ] || return 0
  local dir
  dir="$(dirname "$0")/../tests/web"
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.installed-lock.json" 2>/dev/null; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error &&
      cp package-lock.json node_modules/.installed-lock.json)
  fi
}

if [ ${#missing[@]} -eq 0 ] && [ ${#unconfigured[@]} -eq 0 ]; then
  install_npm_packages "${1:-}"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Velmora needs these Debian packages. Install them as root, or with sudo:" >&2
  echo "  apt-get install -y ${missing[*]} ${unconfigured[*]}" >&2
  exit 1
fi

# Runs a command of apt or dpkg, waiting while another one holds their lock (saying so once),
# up to half an hour; any other failure is shown as it is and stops the set-up.
said_waiting=0
with_lock_wait() {
  local errors status deadline=$((SECONDS + 1800))
  errors=$(mktemp)
  while :; do
    status=0
    "$@" 2>"$errors" || status=$?
    if [ $status -eq 0 ]; then
      rm -f "$errors"
      return 0
    fi
    if grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|dpkg status database is locked" \
      "$errors" && [ $SECONDS -lt $deadline ]; then
      if [ $said_waiting -eq 0 ]; then
        echo "setup: another apt or dpkg is at work; waiting for it to finish" >&2
        said_waiting=1
      fi
      sleep 2
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return $status
  done
}

export DEBIAN_FRONTEND=noninteractive
if [ ${#unconfigured[@]} -gt 0 ]; then
  with_lock_wait dpkg --configure -a
fi
if [ ${#missing[@]} -gt 0 ]; then
  with_lock_wait apt-get update -qq
  with_lock_wait apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
install_npm_packages "${1:-}"
