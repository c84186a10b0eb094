#!/usr/bin/env bash
# Installs what is missing, builds the four programs and runs velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -B build -DVELMORA_TESTS=OFF
cmake --build build -j"$(nproc)"
exec ./build/velmora
