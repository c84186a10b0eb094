#!/usr/bin/env bash
# Runs every test built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), then
# drives the real programs under Xvfb built with ThreadSanitizer (build-tsan): the logic thread,
# the main thread and the audio callback share the framebuffer, the key buffer and the note
# queue, and TSan must report nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

cmake -B build-asan -DVELMORA_TESTS=ON -DVELMORA_SANITIZE=address,undefined >/dev/null
cmake --build build-asan "${build_jobs[@]}"
# SDL's D-Bus connection is never closed, so libdbus leaves a block behind when the real
# program finds no display and returns.
printf 'leak:libdbus-1.so\n' >build-asan/leaks.supp
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
LSAN_OPTIONS=suppressions=$PWD/build-asan/leaks.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$test_jobs"

cmake -B build-tsan -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=thread >/dev/null
cmake --build build-tsan "${build_jobs[@]}" --target velmora velmora-lenient
reports=$PWD/build-tsan/reports
rm -rf "$reports"
mkdir -p "$reports"
# A race stops the program at once with status 66; the report goes to a file of its own.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 log_path=$reports/tsan"
# Mesa's llvmpipe renders on threads of its own that TSan cannot see into, and reports races
# inside the driver; without them it renders on the calling thread.
export LP_NUM_THREADS=0
VELMORA_BUILD=$PWD/build-tsan python3 - <<'EOF'
import os, signal, sys, tempfile, time
sys.path.insert(0, "tests/e2e")
import states
from harness import PATIENCE, Display, Program, screen_when

def session(display, name, env, end):
    """The intro, images with every command key, a parameter entry and the beep, then the end."""
    with tempfile.TemporaryDirectory() as tmp:
        sound = os.path.join(tmp, "sound.raw") if env is None else None
        program = Program(display, name, sound_file=sound, extra_env=env)
        try:
            states.to_images(display)
            # The keys come a little apart, over the images; each pressed twice in all.
            for key in ("F1", "F2", "F3", "F4", "a", "space", "F2", "F4", "F1", "F3"):
                display.key(key)
                time.sleep(0.3)
            display.key("Return")
            screen_when(display, states.parameter_prompt_shown, "the parameter prompt")
            for answer in ("x", "200", "12", "50000", "500", "1.5", "0.9"):
                before = display.screen()
                display.type(answer)
                display.key("Return")
                screen_when(display, lambda s: s != before, f"the answer {answer} taken")
            states.at_image(display)
            display.key("a")  # the wait on: a beep after each image
            picture = states.waiting_picture(display)
            display.key("b")
            screen_when(display, lambda s: s != picture, "the next image")
            states.waiting_picture(display)
            end(display, program)
            status, _ = program.wait(PATIENCE)
            err = program.stderr()
            assert status == 0, f"{name}: status {status}\n{err}"
        finally:
            program.kill()

def esc(display, program):
    display.key("Escape")

def sigterm(display, program):
    program.process.send_signal(signal.SIGTERM)

with Display() as display:
    session(display, "velmora", None, esc)
    session(display, "velmora-lenient", None, sigterm)
    session(display, "velmora", {"SDL_AUDIODRIVER": "none-such"}, esc)
    # Writes to /dev/full fail: SDL reports the device lost, the timer thread takes over.
    session(display, "velmora", {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/full"}, esc)
print("ThreadSanitizer: four sessions ran")
EOF
if compgen -G "$reports/tsan*" >/dev/null; then
  cat "$reports"/tsan* >&2
  echo "ThreadSanitizer reported the races above" >&2
  exit 1
fi
echo "ThreadSanitizer: no report"
