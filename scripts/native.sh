#!/usr/bin/env bash
# The main build (build/): the four programs, the unit and behaviour tests, the benchmarks'
# smoke runs and the real programs under Xvfb, warnings as errors. The tests marked timing are
# left to a run of their own with nothing beside it: ctest --test-dir build -L timing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake -B build -DVELMORA_TESTS=ON -DVELMORA_BENCHMARKS=ON -DVELMORA_WERROR=ON
cmake --build build "${build_jobs[@]}"
ctest --test-dir build -LE timing --output-on-failure -j"$test_jobs"
