#!/usr/bin/env bash
# Builds the programs and measures one of them under Xvfb (see scripts/measure.py).
# Usage: bash scripts/measure.sh [--runs N] [PROGRAM]; PROGRAM defaults to build/velmora, and
# VELMORA_BUILD names another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
build="${VELMORA_BUILD:-build}"
cmake -B "$build" -DVELMORA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora velmora-nl velmora-lenient velmora-lenient-nl blinking_prompt first_frame_probe >/dev/null
VELMORA_BUILD="$build" exec python3 scripts/measure.py "$@"
