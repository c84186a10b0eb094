#!/usr/bin/env bash
# Builds everything with each compiler and build type the project supports, warnings as errors,
# and runs the unit tests of each build (the end-to-end tests run on the main build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
# Compiler, build type and, where it is not the compiler's own, the C++ library.
builds=(
  "g++ Debug"
  "g++ Release"
  "clang++-14 RelWithDebInfo"
  "clang++-19 Release"
  "clang++-14 RelWithDebInfo libc++"
)
for entry in "${builds[@]}"; do
  read -r compiler type library <<<"$entry"
  dir=build-${compiler//+/x}-$type${library:+-${library//+/x}}
  options=(-DVELMORA_BENCHMARKS=ON)
  if [ "$library" = libc++ ]; then
    # GoogleTest from its sources; Debian's Google Benchmark is built for libstdc++.
    options=("-DCMAKE_CXX_FLAGS=-stdlib=libc++" -DVELMORA_GTEST_SOURCE=/usr/src/googletest
             -DVELMORA_BENCHMARKS=OFF)
  fi
  start=$(date +%s)
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
    -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON "${options[@]}" >/dev/null
  cmake --build "$dir" "${build_jobs[@]}" >/dev/null
  result=$(ctest --test-dir "$dir" -LE e2e -j"$test_jobs" --output-on-failure) || { echo "$result"; exit 1; }
  echo "$compiler $type${library:+ $library}: $(grep 'tests passed' <<<"$result"), built and tested in $(( $(date +%s) - start )) s"
done
