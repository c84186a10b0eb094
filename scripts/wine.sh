#!/usr/bin/env bash
# Runs a Windows program under wine in the prefix of a Windows build:
#   bash scripts/wine.sh PREFIX PROGRAM.exe [ARGUMENT]...
# The prefix is made on first use, without a network: no Mono or Gecko to offer, so no dialog
# asks for them. It is CMake's emulator for the Windows build, and the tests run through it.
set -euo pipefail
prefix=$(realpath -m "${1:?usage: wine.sh PREFIX PROGRAM.exe [ARGUMENT]...}")
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
mkdir -p "$(dirname "$prefix")"
# Programs run side by side (ctest -j, the build's icon): the first makes the prefix, the others
# wait for it.
(
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    # Without a display wine makes the prefix all the same, and opens no window doing it.
    env -u DISPLAY wineboot --init >/dev/null 2>&1 || true
    env -u DISPLAY wineserver --wait
    [ -f "$prefix/system.reg" ] || { echo "wine.sh: wine did not make $prefix" >&2; exit 1; }
    touch "$prefix/.made"
  fi
) 9>"$prefix.lock"
exec wine "$@"
