#!/usr/bin/env bash
# Builds everything with each compiler and build type the project supports, warnings as errors,
# and runs the unit tests of each build (the end-to-end tests run on the main build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
builds=(
  "g++ Debug"
  "g++ Release"
  "clang++-14 RelWithDebInfo"
  "clang++-19 Release"
)
for entry in "${builds[@]}"; do
  read -r compiler type <<<"$entry"
  dir=build-${compiler//+/x}-$type
  start=$(date +%s)
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
    -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON -DVELMORA_BENCHMARKS=ON >/dev/null
  cmake --build "$dir" "${build_jobs[@]}" >/dev/null
  result=$(ctest --test-dir "$dir" -LE e2e -j"$test_jobs" --output-on-failure) || { echo "$result"; exit 1; }
  echo "$compiler $type: $(grep 'tests passed' <<<"$result"), built and tested in $(( $(date +%s) - start )) s"
done
