#!/usr/bin/env bash
# The long differential run of the portable extended arithmetic against the x87's long double
# (x86-64 only): every distribution of chase-step inputs, every alpha pattern, the 64-bit
# operations and every lenient start-ring unit.
#   bash scripts/differential.sh [count per distribution, default 1000000000]
# Runs on up to 8 threads; exits 1 if any result differs, with the inputs on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000000000}
threads=$(nproc)
[ "$threads" -gt 8 ] && threads=8
build=build-differential
mkdir -p "$build"
"${CXX:-g++}" -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror -pthread \
  -Isrc tests/extended/differential.cpp src/services/extended.cpp -o "$build/velmora_differential"
"$build/velmora_differential" "$count" "$threads"
