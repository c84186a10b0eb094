#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, replays every kept regression case, then
# fuzzes each target for the given seconds (default 30), all targets at once.
#   bash scripts/fuzz.sh [seconds]
# New corpus entries go to build-fuzz/corpus/<target>, findings to build-fuzz/findings/<target>:
# keep a finding in fuzz/regressions/<target>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build-fuzz
targets=(psf_font strict_number lenient_number note_string)

source scripts/jobs.sh
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" "${build_jobs[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
  shopt -s nullglob
  cases=(fuzz/regressions/"$target"/*)
  shopt -u nullglob
  [ ${#cases[@]} -eq 0 ] && continue
  if ! "$build/fuzz_$target" "${cases[@]}" >"$build/$target.replay.log" 2>&1; then
    echo "$target: a regression case fails again:" >&2
    grep -E "property broken|ERROR|Running" "$build/$target.replay.log" | tail -5 >&2
    status=1
  fi
done

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  # The font target needs room for a whole font of 512 glyphs with its table.
  "$build/fuzz_$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -artifact_prefix="$build/findings/$target/" -print_final_stats=1 \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$build/$target.log
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    echo "$target: $runs executions in $seconds s, no finding"
  else
    echo "$target: finding, see $log and $build/findings/$target/" >&2
    grep -E "property broken|ERROR|SUMMARY" "$log" | head -5 >&2
    status=1
  fi
done
exit $status
