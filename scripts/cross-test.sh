#!/usr/bin/env bash
# Builds the logic, the services, the texts, the virtual machine and the unit tests for another
# target and runs them there, reference screens and ring coordinates included:
#   bash scripts/cross-test.sh aarch64   64-bit ARM Linux, Debian's cross g++, under qemu-user
#   bash scripts/cross-test.sh i686      32-bit x86 Linux, twice: doubles in the x87's 80-bit
#                                        registers, and in SSE2; natively where the kernel runs
#                                        32-bit programs, else under qemu-user
#   bash scripts/cross-test.sh s390x     64-bit IBM Z Linux, big-endian, under qemu-user
#   bash scripts/cross-test.sh wasm      WebAssembly, Debian's emscripten, under node
# The packages come from scripts/setup.sh --tests.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: cross-test.sh aarch64|i686|s390x|wasm}
source scripts/jobs.sh
# The native build's optimisation without its debug information, which would double the time
# these builds take.
common=(-DVELMORA_PROGRAMS=OFF -DVELMORA_TESTS=ON -DVELMORA_WERROR=ON
        -DVELMORA_GTEST_SOURCE=/usr/src/googletest -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
tests=(velmora_tests velmora_extended_tests velmora_options_tests)
start=$(date +%s)
status=0

# Runs the built tests with the command given (the target's emulator or loader), all at once:
# a test program takes one core.
run_tests() {
  local build=$1 label=$2 suffix=$3
  shift 3
  local pids=()
  for test in "${tests[@]}"; do
    "$@" "$build/$test$suffix" --gtest_brief=1 >"$build/$test.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!tests[@]}"; do
    local test=${tests[$i]}
    if ! wait "${pids[$i]}"; then
      status=1
      tail -40 "$build/$test.log" >&2
    fi
    grep -E "^\[  (PASSED|FAILED) " "$build/$test.log" | sed "s/^/$label $test: /" || true
  done
}

# Configures and builds the tests for a Debian cross g++ in build-<label>.
build_linux() {
  local label=$1 toolchain=$2
  shift 2
  cmake -S . -B "build-$label" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" "${common[@]}" "$@" \
    >/dev/null
  cmake --build "build-$label" "${build_jobs[@]}" --target "${tests[@]}" >/dev/null
}

case $target in
  aarch64 | s390x)
    build_linux "$target" "$target-linux-gnu"
    run_tests "build-$target" "$target" "" "qemu-$target" -L "/usr/$target-linux-gnu"
    ;;
  i686)
    root=/usr/i686-linux-gnu
    # The target's own loader and libraries; the loader runs only where the kernel runs 32-bit
    # x86 programs.
    if "$root/lib/ld-linux.so.2" --version >/dev/null 2>&1; then
      run=("$root/lib/ld-linux.so.2" --library-path "$root/lib")
    else
      run=(qemu-i386 -L "$root")
    fi
    build_linux i686 i686-linux-gnu
    build_linux i686-sse i686-linux-gnu "-DCMAKE_CXX_FLAGS=-msse2 -mfpmath=sse"
    run_tests build-i686 "i686 x87" "" "${run[@]}"
    run_tests build-i686-sse "i686 SSE2" "" "${run[@]}"
    ;;
  wasm)
    # Debian's emscripten finds its node modules there when node is not Debian's own.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    # The test machine ends a program by an exception, which emscripten only catches when asked.
    emcmake cmake -S . -B build-wasm "${common[@]}" -Dgtest_disable_pthreads=ON \
      -DCMAKE_CXX_FLAGS=-fexceptions \
      "-DCMAKE_EXE_LINKER_FLAGS=-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1" \
      >/dev/null
    cmake --build build-wasm "${build_jobs[@]}" --target "${tests[@]}" >/dev/null
    # The heap and stack counts need threads with stacks of their own: the build leaves them out.
    run_tests build-wasm wasm .js node --no-experimental-fetch
    ;;
  *)
    echo "cross-test.sh: unknown target '$target' (aarch64, i686, s390x or wasm)" >&2
    exit 2
    ;;
esac

echo "$target: built and ran in $(( $(date +%s) - start )) s"
exit $status
