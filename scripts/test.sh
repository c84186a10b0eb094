#!/usr/bin/env bash
# Installs what is missing, builds the programs and their tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
cmake -B build -DVELMORA_TESTS=ON -DVELMORA_BENCHMARKS=ON -DVELMORA_WERROR=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/web.sh --test  # the browser edition in headless Chromium, against the native one
# Every compiler and build type, warnings as errors; the unit tests on ARM64 and WebAssembly.
bash scripts/builds.sh
bash scripts/cross-test.sh aarch64
bash scripts/cross-test.sh wasm
# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the real programs
# under ThreadSanitizer, and half a minute of fuzzing for each reader of outside input.
bash scripts/sanitize.sh
bash scripts/fuzz.sh 30
# The unit tests on 32-bit x86 (the x87 and SSE2) and on big-endian s390x.
bash scripts/cross-test.sh i686
bash scripts/cross-test.sh s390x
