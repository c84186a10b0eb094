#!/usr/bin/env bash
# The long differential run of the portable extended arithmetic against the x87's long double
# (x86-64 only): every distribution of chase-step inputs, every alpha pattern, the 64-bit
# operations, the step counter and every start-ring unit of both generators. Then the extended tests, whose recorded x87
# results need no long double, built for ARM64 (run under qemu) and WebAssembly (under node)
# where their toolchains are installed (g++-aarch64-linux-gnu and qemu-user; emscripten).
#   bash scripts/differential.sh [count per distribution, default 1000000000]
# (BUILD names another build folder than build-differential.)
# Runs on up to 8 threads; exits 1 if any result differs, with the inputs on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000000000}
threads=$(nproc)
[ "$threads" -gt 8 ] && threads=8
build=${BUILD:-build-differential}
mkdir -p "$build"
flags=(-std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror -Isrc -Itests/extended)
sources=(tests/extended/extended_test.cpp src/services/extended.cpp)
gtest=/usr/src/googletest/googletest

"${CXX:-g++}" "${flags[@]}" -pthread tests/extended/differential.cpp src/services/extended.cpp \
  -o "$build/velmora_differential"
status=0
"$build/velmora_differential" "$count" "$threads" || status=1

# Runs a test program, shows its summary line, and notes a failure.
run_tests() {
  local name=$1 log=$2
  shift 2
  if "$@" >"$log" 2>&1; then
    echo "$name: $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "$name: FAILED, see $log" >&2
    status=1
  fi
}

# GoogleTest is built from Debian's sources for each target, without our warnings.
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  out=$build/arm64
  mkdir -p "$out"
  for part in gtest-all gtest_main; do
    aarch64-linux-gnu-g++ -std=c++20 -O2 -I$gtest/include -I$gtest -c $gtest/src/$part.cc \
      -o "$out/$part.o"
  done
  # Static, so that qemu needs no ARM64 libraries; the linker's note on getaddrinfo in
  # GoogleTest's streaming listener is of no concern here.
  aarch64-linux-gnu-g++ "${flags[@]}" -I$gtest/include -static -pthread "${sources[@]}" \
    "$out"/gtest-all.o "$out"/gtest_main.o -o "$out/velmora_extended_tests" 2>"$out/link.log" ||
    { cat "$out/link.log" >&2; exit 1; }
  run_tests "ARM64 under qemu" "$out/tests.log" qemu-aarch64 "$out/velmora_extended_tests"
else
  echo "ARM64: no aarch64-linux-gnu-g++ or qemu-aarch64, not run"
fi
if command -v em++ >/dev/null && command -v node >/dev/null; then
  out=$build/wasm
  mkdir -p "$out"
  # Debian's emscripten finds acorn among Debian's node modules.
  export NODE_PATH=/usr/share/nodejs
  for part in gtest-all gtest_main; do
    em++ -std=c++20 -O2 -I$gtest/include -I$gtest -c $gtest/src/$part.cc -o "$out/$part.o"
  done
  em++ "${flags[@]}" -I$gtest/include "${sources[@]}" "$out"/gtest-all.o "$out"/gtest_main.o \
    -sALLOW_MEMORY_GROWTH=1 -o "$out/velmora_extended_tests.js"
  # emscripten 3.1.6 would fetch() its .wasm by URL under a node that has fetch.
  run_tests "WebAssembly under node" "$out/tests.log" \
    node --no-experimental-fetch "$out/velmora_extended_tests.js"
else
  echo "WebAssembly: no em++ or node, not run"
fi
exit $status
