#!/usr/bin/env bash
# The browser edition: builds the site into build-web/site/ and serves it on
# http://127.0.0.1:8000/ until Ctrl+C. With --build it only builds; with --test it builds and
# runs the browser tests (headless Chromium) against it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-serve}
case "$mode" in
  serve|--build|--test) ;;
  *) echo "usage: bash scripts/web.sh [--build | --test]" >&2; exit 2 ;;
esac
# Under scripts/test.sh the set-up is done before the suites start.
[ -n "${VELMORA_SET_UP:-}" ] || bash scripts/setup.sh "$([ "$mode" = --test ] && echo --tests || echo --web)"
source scripts/jobs.sh
site=$PWD/build-web/site

# The native program on the virtual machine: the apps' icons, the index page's screenshots
# (each program's intro with its prompt) and the browser tests' reference.
cmake -S . -B build-web/native -DVELMORA_PROGRAMS=OFF -DVELMORA_TESTS=ON >/dev/null
cmake --build build-web/native "${build_jobs[@]}" --target render_native velmora_render_icons
build-web/native/velmora_render_icons build-web/icons 192 512

# Debian's emscripten looks for its Node modules there when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S web -B build-web/cmake -DVELMORA_SITE="$site" -DVELMORA_ICONS="$PWD/build-web/icons" \
  -DVELMORA_WERROR=ON >/dev/null
cmake --build build-web/cmake "${build_jobs[@]}"

for program in velmora velmora-nl velmora-lenient velmora-lenient-nl; do
  echo 2.0 | build-web/native/render_native "$program" intro |
    python3 web/screen_png.py > "$site/$program/screenshot.png"
done
echo "The site is in $site"

case "$mode" in
  --build) ;;
  --test)
    VELMORA_SITE=$site VELMORA_RENDER_NATIVE=$PWD/build-web/native/render_native \
      node --test tests/web/web.test.mjs ;;
  serve)
    echo "Serving it on http://127.0.0.1:8000/ (Ctrl+C stops)"
    cd "$site" && exec python3 -m http.server 8000 --bind 127.0.0.1 ;;
esac
