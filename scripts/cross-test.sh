#!/usr/bin/env bash
# Builds the logic, the services, the texts, the virtual machine and the unit tests for another
# target and runs them there, reference screens and ring coordinates included:
#   bash scripts/cross-test.sh aarch64   64-bit ARM Linux, Debian's cross g++, under qemu-user
#   bash scripts/cross-test.sh wasm      WebAssembly, Debian's emscripten, under node
# The packages come from scripts/setup.sh --tests.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: cross-test.sh aarch64|wasm}
build=build-$target
source scripts/jobs.sh
common=(-DVELMORA_PROGRAMS=OFF -DVELMORA_TESTS=ON -DVELMORA_WERROR=ON
        -DVELMORA_GTEST_SOURCE=/usr/src/googletest -DCMAKE_BUILD_TYPE=RelWithDebInfo)
tests=(velmora_tests velmora_extended_tests velmora_options_tests)
start=$(date +%s)

case $target in
  aarch64)
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake "${common[@]}" >/dev/null
    cmake --build "$build" "${build_jobs[@]}" --target "${tests[@]}" >/dev/null
    run=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
    suffix=
    filter=
    ;;
  wasm)
    # Debian's emscripten finds its node modules there when node is not Debian's own.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    # The test machine ends a program by an exception, which emscripten only catches when asked.
    emcmake cmake -S . -B "$build" "${common[@]}" -Dgtest_disable_pthreads=ON \
      -DCMAKE_CXX_FLAGS=-fexceptions \
      "-DCMAKE_EXE_LINKER_FLAGS=-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1" \
      >/dev/null
    cmake --build "$build" "${build_jobs[@]}" --target "${tests[@]}" >/dev/null
    run=(node --no-experimental-fetch)
    suffix=.js
    # The heap and stack counts need threads and glibc: CMakeLists.txt leaves them out here.
    filter=
    ;;
  *)
    echo "cross-test.sh: unknown target '$target' (aarch64 or wasm)" >&2
    exit 2
    ;;
esac

status=0
for test in "${tests[@]}"; do
  if ! "${run[@]}" "$build/$test$suffix" $filter --gtest_brief=1 >"$build/$test.log" 2>&1; then
    status=1
    tail -40 "$build/$test.log" >&2
  fi
  grep -E "^\[  (PASSED|FAILED) " "$build/$test.log" | sed "s/^/$target $test: /"
done
echo "$target: built and ran in $(( $(date +%s) - start )) s"
exit $status
