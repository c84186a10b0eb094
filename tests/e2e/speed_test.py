"""--speed LINES: a default image (1010 lines) drawn at 2000 lines a second takes half a second
and can be seen partly drawn; without the option it is there at once; SIGTERM, Ctrl+Break, the
close button and ESC during a slow image or a slow intro end the program at once, while without
the option ESC waits until the program reads the keys."""

import array
import signal
import sys
import time

import pytest

import states
from desktop import window_of
from faults_test import HOLD_SLACK, TUNE_HOLD, press_close_button
from harness import BYTES_PER_SECOND, PATIENCE, check_bound, count, screen_when

pytestmark = pytest.mark.timing

# 1010 lines at 2000 a second: 0.505 s.
SLOW_IMAGE = (0.4, 0.7)
# Without --speed an image takes well under a millisecond; the screenshots around it come some
# 20 ms apart, so it is there from one screenshot to the next.
FAST_IMAGE = 0.15
EXIT_SECONDS = 0.1


def shots_over(display, seconds):
    """(began, ended, pixels) of screenshots taken one after another for so many seconds."""
    shots = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        began = time.monotonic()
        pixels = display.screenshot().pixels
        shots.append((began, time.monotonic(), pixels))
    return [(began, ended, colours_only(pixels)) for began, ended, pixels in shots]


def colours_only(pixels):
    """The pixels without the byte above the colour, which the window may set."""
    raw = bytearray(pixels.tobytes())
    top = 3 if sys.byteorder == "little" else 0
    raw[top::4] = bytes(len(raw) // 4)
    return array.array("I", raw)


def steady_runs(shots, least=0.5):
    """Index ranges [first, last] of runs of equal screenshots that lasted at least so long:
    the pauses between images."""
    runs, first = [], 0
    for i in range(1, len(shots) + 1):
        if i == len(shots) or shots[i][2] != shots[first][2]:
            if shots[i - 1][1] - shots[first][0] >= least:
                runs.append((first, i - 1))
            first = i
    return runs


def image_between_pauses(shots):
    """The shortest and the longest the image between the first two pauses may have taken, and
    the screenshots taken while it was drawn."""
    runs = steady_runs(shots)
    assert len(runs) >= 2, "no two pauses between images were seen"
    (_, last_before), (first_after, _) = runs[0], runs[1]
    during = [pixels for _, _, pixels in shots[last_before + 1:first_after]]
    # It began after the last screenshot of the pause began and before the next one ended; it
    # ended after the screenshot before the next pause began and before that pause's first ended.
    began_after, began_before = shots[last_before][0], shots[last_before + 1][1]
    ended_after, ended_before = shots[first_after - 1][0], shots[first_after][1]
    return ended_after - began_before, ended_before - began_after, during, shots[first_after][2]


def start_images(display, program, args):
    velmora = program("velmora", args=args)
    states.at_intro_prompt(display)
    display.key("space")  # ends the intro; the images follow, a second apart
    return velmora


def lit(pixels):
    return len(pixels) - pixels.count(0)


def test_at_2000_lines_a_second_an_image_takes_half_a_second_and_grows(display, program):
    start_images(display, program, ["--speed", "2000"])
    least, most, during, final = image_between_pauses(shots_over(display, 4.5))
    print(f"--speed 2000: the image took {least * 1000:.0f} to {most * 1000:.0f} ms, "
          f"{len(during)} screenshots while it was drawn")
    check_bound(SLOW_IMAGE[0] <= least and most <= SLOW_IMAGE[1],
                f"the image took {least:.3f} to {most:.3f} s, not {SLOW_IMAGE[0]} to {SLOW_IMAGE[1]} s")
    # Partly drawn: fewer pixels lit than in the finished image, and each of them lit in it too
    # (later lines may cross it in another colour).
    partial = [p for p in during if 0 < lit(p) < lit(final) and all(f for q, f in zip(p, final) if q)]
    assert len(partial) >= 3, f"only {len(partial)} partly drawn pictures were seen"


def test_without_the_option_an_image_is_complete_at_once(display, program):
    start_images(display, program, [])
    least, most, during, _ = image_between_pauses(shots_over(display, 3.5))
    print(f"as fast as possible: the image took at most {most * 1000:.0f} ms")
    check_bound(most < FAST_IMAGE, f"the image took up to {most:.3f} s")


def sigterm(display, velmora):
    velmora.process.send_signal(signal.SIGTERM)


def ctrl_break(display, velmora):
    display.key("ctrl+Pause", delay=0)


def close_button(display, velmora):
    press_close_button(display, int(window_of(display, velmora)))


def escape(display, velmora):
    display.key("Escape", delay=0)


def slow_image(display, program):
    # The first image takes 5 s at this speed: once its first ring is being drawn, it is the
    # image's drawing that is ended.
    velmora = start_images(display, program, ["--speed", "200"])
    screen_when(display, lambda s: count(s, 8) > 0, "the slow image's first ring")
    return velmora


def slow_intro(display, program):
    # At 10 lines a second the intro takes minutes: once something of it is drawn, it is the
    # intro's drawing that is ended.
    velmora = program("velmora", args=["--speed", "10"])
    screen_when(display, states.something_shown, "the first of the slow intro")
    return velmora


# Ctrl+Break turns the pacing off and is taken where the program reads the keys, which the intro
# does at its prompt, once its tune has played: here 1.27 s after it, within the 1.5 s that
# ending_test allows a key in the intro's tune.
READS_KEYS_LATE = {(slow_intro, ctrl_break): 1.5 - EXIT_SECONDS}


@pytest.mark.parametrize("end", [sigterm, ctrl_break, close_button, escape], ids=lambda e: e.__name__)
@pytest.mark.parametrize("drawing", [slow_image, slow_intro], ids=lambda d: d.__name__)
def test_ending_during_a_slow_picture_ends_at_once(display, program, drawing, end):
    velmora = drawing(display, program)
    assert velmora.process.poll() is None, velmora.describe()
    start = time.monotonic()
    end(display, velmora)
    status, elapsed = velmora.wait(PATIENCE, since=start)
    print(f"{drawing.__name__}, {end.__name__}: {elapsed * 1000:.0f} ms to the end")
    assert status == 0, f"status {status}: {velmora.stderr()!r}"
    assert velmora.said() == [], velmora.said()
    late = READS_KEYS_LATE.get((drawing, end), 0.0)
    check_bound(elapsed <= EXIT_SECONDS + late, f"{elapsed * 1000:.0f} ms to end")


def test_without_the_option_escape_in_the_tune_waits_for_the_prompt(display, program, sound_capture):
    """The intro reads the keys once its tune has played: ESC pressed in the tune ends the
    program then, not at once."""
    velmora = program("velmora", sound=sound_capture)
    tune_at = states.first_sound(sound_capture, 0, "the intro's tune")
    display.key("Escape", delay=0)
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, velmora.describe()
    played = (sound_capture.size() - tune_at) / BYTES_PER_SECOND
    print(f"ESC in the tune: {played * 1000:.0f} ms of the tune played")
    assert played >= TUNE_HOLD - HOLD_SLACK, f"ESC ended the tune after {played:.3f} s of {TUNE_HOLD:.3f} s"
