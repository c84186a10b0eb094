#!/usr/bin/env bash
# The Windows edition, cross-built here with Debian's mingw-w64:
#   bash scripts/windows.sh          builds it in build-windows
#   bash scripts/windows.sh --test   and runs its tests under wine
# SDL2 and libpng are built from Debian's source packages as static libraries for mingw, and
# kept between runs in ~/.cache/velmora/windows/<their versions> (VELMORA_WINDOWS_CACHE names
# another folder; "none" keeps nothing); zlib is Debian's libz-mingw-w64-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
test_too=0
case "${1:-}" in
  "") ;;
  --test) test_too=1 ;;
  *) echo "usage: windows.sh [--test]" >&2; exit 2 ;;
esac
root=$PWD
build=$root/build-windows
source scripts/jobs.sh
cache=${VELMORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/windows}
start=$(date +%s)
# Under scripts/test.sh the set-up is done before the suites start.
[ -n "${VELMORA_SET_UP:-}" ] || bash scripts/setup.sh --windows
mkdir -p "$build"

# apt with a configuration of its own: the machine's Debian entries as deb-src lines, lists and
# downloads in the build folder. The system's apt configuration is read, never changed.
apt_dir=$build/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root)
source_entries() {
  # One-line entries (sources.list) and deb822 stanzas (*.sources), each turned into deb-src.
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; components = ""; key = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[[:space:]]*#/ || $i !~ /:/) continue
          name = tolower(substr($i, 1, index($i, ":") - 1))
          value = substr($i, index($i, ":") + 1); sub(/^[[:space:]]+/, "", value)
          if (name == "types") types = value
          else if (name == "uris") uris = value
          else if (name == "suites") suites = value
          else if (name == "components") components = value
          else if (name == "signed-by") key = value
          else if (name == "enabled") enabled = tolower(value)
        }
        if (types !~ /(^|[[:space:]])deb($|[[:space:]])/ || enabled == "no") next
        option = key ~ /^\// ? "[signed-by=" key "] " : ""
        n = split(uris, u, /[[:space:]]+/); m = split(suites, s, /[[:space:]]+/)
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
          print "deb-src " option u[i] " " s[j] " " components
      }' "$file"
  done
}
source_entries | sort -u >"$apt_dir/sources.list"
[ -s "$apt_dir/sources.list" ] || { echo "windows.sh: no Debian entries in /etc/apt" >&2; exit 1; }
apt-get -qq "${apt_options[@]}" update

# The versions of a source package, newest first.
source_versions() {
  local versions=() version i j
  mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u)
  for ((i = 0; i < ${#versions[@]}; i++)); do
    for ((j = i + 1; j < ${#versions[@]}; j++)); do
      if dpkg --compare-versions "${versions[j]}" gt "${versions[i]}"; then
        version=${versions[i]}; versions[i]=${versions[j]}; versions[j]=$version
      fi
    done
  done
  [ ${#versions[@]} -gt 0 ] || { echo "windows.sh: no source package $1" >&2; return 1; }
  printf '%s\n' "${versions[@]}"
}
# Unpacks the newest version that the archive serves (a mirror may not have the very newest
# yet) in the folder, and prints it.
fetch_source() {
  local package=$1 folder=$2 versions=$3 version
  rm -rf "$folder" && mkdir -p "$folder"
  for version in $versions; do
    if (cd "$folder" && apt-get -qq "${apt_options[@]}" source "$package=$version" >/dev/null 2>&1); then
      echo "$version"
      return 0
    fi
    rm -rf "${folder:?}"/*
  done
  echo "windows.sh: could not get the sources of $package ($versions)" >&2
  return 1
}
sources=$build/sources
# Build folders of runs that used Ninja are made again with make, whose jobserver
# scripts/test.sh shares among the suites.
for folder in "$build/sdl2-build" "$build/velmora" "$build/native"; do
  grep -qs "^CMAKE_GENERATOR:INTERNAL=Ninja$" "$folder/CMakeCache.txt" && rm -rf "$folder"
done
sdl_version=$(fetch_source libsdl2 "$sources/sdl2" "$(source_versions libsdl2)")
png_version=$(fetch_source libpng1.6 "$sources/libpng" "$(source_versions libpng1.6)")
sdl_source=$(find "$sources/sdl2" -mindepth 1 -maxdepth 1 -type d)
png_source=$(find "$sources/libpng" -mindepth 1 -maxdepth 1 -type d)
compiler=x86_64-w64-mingw32-gcc-posix
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
compiler_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)
# What these sources give with this compiler and zlib; another version of any of them is
# another folder.
key="sdl2-${sdl_version}_libpng-${png_version}_zlib-${zlib_version}_gcc-$compiler_version"
key=${key//[^A-Za-z0-9.+_-]/_}
libraries=$build/libraries
if [ "$cache" != none ] && [ -f "$cache/$key/.complete" ]; then
  echo "windows.sh: SDL2 and libpng from $cache/$key"
  rm -rf "$libraries" && cp -a "$cache/$key" "$libraries"
else
  library_start=$(date +%s)
  rm -rf "$libraries" "$build/sdl2-build" "$build/libpng-build"
  # SDL2: the window, events, timers, threads and sound; no joystick, haptics, sensors or GPU
  # APIs that the programs do not use.
  cmake -S "$sdl_source" -B "$build/sdl2-build" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$libraries" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_CCACHE=OFF >"$build/sdl2-build.log" 2>&1 ||
    { tail -30 "$build/sdl2-build.log" >&2; exit 1; }
  cmake --build "$build/sdl2-build" "${build_jobs[@]}" --target install >>"$build/sdl2-build.log" 2>&1 ||
    { tail -30 "$build/sdl2-build.log" >&2; exit 1; }
  # libpng: its library sources with the configuration it ships ready-made, built directly.
  mkdir -p "$build/libpng-build" "$libraries/include" "$libraries/lib"
  cp "$png_source/scripts/pnglibconf.h.prebuilt" "$build/libpng-build/pnglibconf.h"
  png_objects=() compiling=()
  for name in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
              pngtrans pngwio pngwrite pngwtran pngwutil; do
    "$compiler" -O2 -c "$png_source/$name.c" -I"$build/libpng-build" -o "$build/libpng-build/$name.o" &
    compiling+=($!)
    png_objects+=("$build/libpng-build/$name.o")
  done
  for pid in "${compiling[@]}"; do wait "$pid"; done
  rm -f "$libraries/lib/libpng.a"
  x86_64-w64-mingw32-ar rcs "$libraries/lib/libpng.a" "${png_objects[@]}"
  cp "$png_source/png.h" "$png_source/pngconf.h" "$build/libpng-build/pnglibconf.h" "$libraries/include/"
  # The licences of what goes into the programs, for the ZIP.
  mkdir -p "$libraries/licences"
  cp "$sdl_source/LICENSE.txt" "$libraries/licences/SDL2.txt"
  cp "$png_source/LICENSE" "$libraries/licences/libpng.txt"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$libraries/licences/zlib.txt"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$libraries/licences/mingw-w64-runtime.txt"
  cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$libraries/licences/gcc-runtime.txt"
  echo "SDL2 $sdl_version, libpng $png_version, zlib $zlib_version, gcc $compiler_version" >"$libraries/versions"
  touch "$libraries/.complete"
  echo "windows.sh: built SDL2 $sdl_version and libpng $png_version in $(( $(date +%s) - library_start )) s"
  if [ "$cache" != none ]; then
    mkdir -p "$cache"
    rm -rf "$cache/$key.new" && cp -a "$libraries" "$cache/$key.new"
    rm -rf "${cache:?}/$key" && mv "$cache/$key.new" "$cache/$key"
  fi
fi

# The Windows edition itself, with its tests when it is tested, warnings then errors.
tests_too=OFF
[ $test_too -eq 1 ] && tests_too=ON
tests=(velmora_tests velmora_extended_tests velmora_options_tests velmora_sdl_tests
       velmora_windows_tests)
programs=(velmora velmora-nl velmora-lenient velmora-lenient-nl)
# The native build's optimisation without its debug information, which would double the time
# the build takes; the ZIP's programs are stripped.
cmake -S . -B "$build/velmora" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVELMORA_WINDOWS_LIBRARIES="$libraries" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  -DVELMORA_WERROR=$tests_too -DVELMORA_TESTS=$tests_too -DVELMORA_GTEST_SOURCE=/usr/src/googletest \
  -DVELMORA_PROGRAMS=ON >"$build/configure.log" 2>&1 || { tail -30 "$build/configure.log" >&2; exit 1; }
cmake --build "$build/velmora" "${build_jobs[@]}" >"$build/build.log" 2>&1 ||
  { grep -B5 -A20 -m3 "error" "$build/build.log" >&2 || tail -40 "$build/build.log" >&2; exit 1; }

# The programs need no DLL but Windows' own, which every Windows since 7 has in System32 (the
# C runtime msvcrt.dll is one of them).
windows_dlls=" advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
  setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
for program in "${programs[@]}"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$build/velmora/$program.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  for dll in $imports; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    [[ "$windows_dlls" == *" $lower"[[:space:]]* ]] ||
      { echo "windows.sh: $program.exe imports $dll, which Windows does not have itself" >&2; exit 1; }
  done
done

# Each program carries its resources: the icon in its seven sizes, the version as Explorer
# shows it, and the manifest that makes it per-monitor DPI aware.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/velmora/CMakeCache.txt")
for program in "${programs[@]}"; do
  resources=$(x86_64-w64-mingw32-windres -i "$build/velmora/$program.exe" -O rc | grep -v '^ *0x')
  for wanted in "1 14 /* RT_GROUP_ICON */" "VALUE \"OriginalFilename\", \"$program.exe\"" \
                "VALUE \"FileVersion\", \"$version\"" ">PerMonitorV2,PerMonitor</dpiAwareness>"; do
    grep -qF "$wanted" <<<"$resources" ||
      { echo "windows.sh: $program.exe has no '$wanted' among its resources" >&2; exit 1; }
  done
  [ "$(grep -cF "/* RT_ICON */" <<<"$resources")" -eq 7 ] ||
    { echo "windows.sh: $program.exe has not its icon in seven sizes" >&2; exit 1; }
done

# velmora-<version>-windows-x64.zip: the four programs (stripped), the README for Windows users
# and the licences.
(cd "$build/velmora" && cpack -G ZIP -B "$build/package" >"$build/package.log" 2>&1) ||
  { tail -20 "$build/package.log" >&2; exit 1; }
zip=$(find "$build/package" -maxdepth 1 -name 'velmora-*-windows-x64.zip')
cp "$zip" "$build/"
echo "windows.sh: built $build/$(basename "$zip") in $(( $(date +%s) - start )) s"
[ $test_too -eq 1 ] || exit 0

# The unit tests under wine, as the other targets' run under their emulators, all at once: a
# test program takes one core.
status=0
pids=()
for test in "${tests[@]}"; do
  bash scripts/wine.sh "$build/wine" "$build/velmora/$test.exe" --gtest_brief=1 >"$build/$test.log" 2>&1 &
  pids+=($!)
done
for i in "${!tests[@]}"; do
  test=${tests[$i]}
  if ! wait "${pids[$i]}"; then
    status=1
    tail -40 "$build/$test.log" >&2
  fi
  grep -aE "^\[  (PASSED|FAILED) " "$build/$test.log" | tr -d '\r' | sed "s/^/windows $test: /" || true
done

# The real programs under wine on Xvfb, against the native program on the virtual machine.
cmake -S . -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DVELMORA_PROGRAMS=OFF \
  -DVELMORA_TESTS=ON >"$build/native.log" 2>&1 &&
  cmake --build "$build/native" "${build_jobs[@]}" --target render_native >>"$build/native.log" 2>&1 ||
  { tail -30 "$build/native.log" >&2; exit 1; }
python=python3
python3 -c "import pytest" 2>/dev/null || python=/usr/bin/python3  # Debian's python3-pytest
if ! VELMORA_BUILD="$build/velmora" VELMORA_WINE_PREFIX="$build/wine" \
  VELMORA_RENDER_NATIVE="$build/native/render_native" \
  "$python" -m pytest -q -p no:cacheprovider -rA tests/windows >"$build/programs.log" 2>&1; then
  status=1
  tail -60 "$build/programs.log" >&2
fi
grep -aE "^(PASSED|FAILED|ERROR) " "$build/programs.log" | sed "s/^/windows programs: /"
grep -ahoE "[^ ]+ under wine: .*" "$build/programs.log" | sort -u | sed "s/^/windows programs: /"
tail -1 "$build/programs.log" | sed "s/^/windows programs: /"
echo "windows: built and ran in $(( $(date +%s) - start )) s"
exit $status
