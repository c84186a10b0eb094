#!/usr/bin/env bash
# The browser edition: builds the site into build-web/site/ and serves it on
# http://127.0.0.1:8000/ until Ctrl+C. With --build it only builds; with --test it builds and
# runs the browser tests against it in Chromium, Firefox and WebKit, or in the engines named.
# --test-only runs them on the site built before, without the set-up or the build: after one
# `--build`, several can run side by side, one engine each.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash scripts/web.sh [--build | --test [chromium] [firefox] [webkit] | --test-only ENGINE...]"
mode=${1:-serve}
engines=(chromium firefox webkit)
case "$mode" in
  serve|--build) [ $# -le 1 ] || { echo "$usage" >&2; exit 2; } ;;
  --test|--test-only)
    if [ $# -gt 1 ]; then engines=("${@:2}"); fi
    for engine in "${engines[@]}"; do
      case "$engine" in chromium|firefox|webkit) ;; *) echo "$usage" >&2; exit 2 ;; esac
    done ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
site=$PWD/build-web/site

# Each engine's run; the status is the worst of them.
run_tests() {
  local status=0
  for engine in "${engines[@]}"; do
    echo "The browser tests in $engine"
    VELMORA_ENGINE=$engine VELMORA_SITE=$site VELMORA_RENDER_NATIVE=$PWD/build-web/native/render_native \
      node --test tests/web/web.test.mjs || status=1
  done
  return $status
}
if [ "$mode" = --test-only ]; then
  [ -x build-web/native/render_native ] && [ -f "$site/velmora/velmora.wasm" ] ||
    { echo "web.sh: no site built: run bash scripts/web.sh --build first" >&2; exit 1; }
  run_tests
  exit
fi

# Under scripts/test.sh the set-up is done before the suites start.
[ -n "${VELMORA_SET_UP:-}" ] || bash scripts/setup.sh "$([ "$mode" = --test ] && echo --tests || echo --web)"
source scripts/jobs.sh

# The native program on the virtual machine: the apps' icons, the index page's screenshots
# (each program's intro with its prompt) and the browser tests' reference; the clock that
# measure.mjs prints beside its figures.
cmake -S . -B build-web/native -DVELMORA_PROGRAMS=OFF -DVELMORA_TESTS=ON >/dev/null
cmake --build build-web/native "${build_jobs[@]}" --target render_native velmora_render_icons clock_ghz
build-web/native/velmora_render_icons build-web/icons 192 512
mkdir -p build-web/screenshots
for program in velmora velmora-nl velmora-lenient velmora-lenient-nl; do
  echo 2.0 | build-web/native/render_native "$program" intro |
    python3 web/screen_png.py > "build-web/screenshots/$program.png"
done

# Debian's emscripten looks for its Node modules there when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S web -B build-web/cmake -DVELMORA_SITE="$site" -DVELMORA_ICONS="$PWD/build-web/icons" \
  -DVELMORA_SCREENSHOTS="$PWD/build-web/screenshots" -DVELMORA_WERROR=ON >/dev/null
cmake --build build-web/cmake "${build_jobs[@]}"

echo "The site is in $site"

case "$mode" in
  --build) ;;
  --test) run_tests ;;
  serve)
    echo "Serving it on http://127.0.0.1:8000/ (Ctrl+C stops)"
    cd "$site" && exec python3 -m http.server 8000 --bind 127.0.0.1 ;;
esac
