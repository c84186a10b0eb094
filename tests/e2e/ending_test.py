"""Every way of ending the real velmora, in every state it can be in: the X server ended or
killed, the window's client killed by another client, SIGTERM with the X server killed 10 ms
later (as at a logout), ESC, Ctrl+Break, SIGINT, SIGHUP (the terminal closed) and SIGTERM twice.
The program ends within half a second of the event (of the moment it reads a key, for the
keys), with status 0 when the user ended it and 1 with one line on standard error when the
display was lost; nothing of it is left running and its sound file stops growing."""

import os
import signal
import statistics
import subprocess
import time

import pytest

import states
import xlib
from desktop import window_of
from ending_checks import end_time, running_copies
from harness import (PATIENCE, SAMPLE_RATE, TICK_SECONDS, Display, Program, SoundCapture, check_bound,
                     count, screen_when)

pytestmark = pytest.mark.timing

# The strict beep: 31 player ticks.
BEEP_SECONDS = 31 * TICK_SECONDS
LIMIT = 0.5


@pytest.fixture
def display():
    with Display() as d:
        yield d


@pytest.fixture
def sound(tmp_path):
    return SoundCapture(str(tmp_path / "sound.raw"))


@pytest.fixture
def program(display, sound):
    p = Program(display, sound_file=sound.path)
    yield p
    p.kill()


def sound_length(sound, offset):
    """Seconds from offset to the last sample that is not silent."""
    samples = sound.samples(offset)
    last = max((i for i, v in enumerate(samples) if v), default=-1)
    return (last + 1) / SAMPLE_RATE


# States. The intro looks at the keyboard only at the end of each half second of its prompt,
# which begins near the end of the tune.

def intro_tune(display, sound):
    states.first_sound(sound, 0, "the intro's tune")


def intro_prompt(display, sound):
    states.at_intro_prompt(display)


def images(display, sound):
    states.to_images(display)


def waiting_image(display, sound):
    states.to_waiting_image(display, sound)


def beep(display, sound):
    """Returns with the beep sounding, and the offset of its first sample."""
    states.to_waiting_image(display, sound)
    offset = sound.size()
    display.key("b")
    return states.first_sound(sound, offset, "the beep after the next image")


def parameter_prompt(display, sound):
    states.to_parameter_prompt(display)


def large_image(display, sound):
    parameter_prompt(display, sound)
    for answer in ("100", "10000", "0.99"):
        display.type(answer)
        display.key("Return")
    # The large image has begun once its first ring (colour 8) is drawn.
    screen_when(display, lambda s: count(s, 8) > 0, "the image after the answers 100, 10000 and 0.99")


# name, how to reach it, how long the program may take by design before it reads a key
STATES = [
    ("intro, tune", intro_tune, 1.0),
    ("intro, prompt", intro_prompt, 0.5),
    ("images, wait off", images, 0.0),
    ("waiting image", waiting_image, 0.0),
    ("beep", beep, 0.0),
    ("parameter prompt", parameter_prompt, 0.0),
    ("large image", large_image, 0.0),
]


# Events: each starts the end and returns the moment it did so.

def x_server_terminated(display, program, window):
    start = time.monotonic()
    display.server.terminate()
    return start


def x_server_killed(display, program, window):
    start = time.monotonic()
    display.server.kill()
    return start


def window_client_killed(display, program, window):
    start = time.monotonic()
    subprocess.run(["xdotool", "windowkill", window], env=display.env, check=True)
    return start


def sigterm_then_x_killed(display, program, window):
    start = time.monotonic()
    program.process.send_signal(signal.SIGTERM)
    time.sleep(0.01)
    display.server.kill()
    return start


def key_press(*names):
    def press(display, program, window):
        with xlib.Connection(display) as keys:
            start = time.monotonic()
            keys.press(*names)
        return start
    return press


def sigint(display, program, window):
    start = time.monotonic()
    program.process.send_signal(signal.SIGINT)
    return start


def sighup(display, program, window):
    """The terminal closed."""
    start = time.monotonic()
    program.process.send_signal(signal.SIGHUP)
    return start


def sigterm_twice(display, program, window):
    start = time.monotonic()
    program.process.send_signal(signal.SIGTERM)
    time.sleep(0.005)
    # Not through Popen, which would reap a program that ended within the 5 ms already and
    # leave no process to watch the end of.
    os.kill(program.process.pid, signal.SIGTERM)
    return start


# name, event, exit status, whether it is a key (read when the program reads keys)
EVENTS = [
    ("X server SIGTERM", x_server_terminated, 1, False),
    ("X server SIGKILL", x_server_killed, 1, False),
    ("window's client killed", window_client_killed, 1, False),
    ("SIGTERM, X killed 10 ms later", sigterm_then_x_killed, 0, False),
    ("ESC", key_press("Escape"), 0, True),
    ("Ctrl+Break", key_press("Control_L", "Pause"), 0, True),
    ("SIGINT", sigint, 0, False),
    ("SIGHUP", sighup, 0, False),
    ("SIGTERM twice", sigterm_twice, 0, False),
]

TIMES = {}


@pytest.fixture(scope="module", autouse=True)
def report_times():
    yield
    for event, ends in TIMES.items():
        # Keys in the intro wait for the program to read them: those are shown apart.
        times = [t for t, delay in ends if delay == 0] or [0.0]
        read_late = ", ".join(f"{t * 1000:.0f}" for t, delay in ends if delay > 0)
        print(f"{event}: {len(ends)} ends, min {min(times) * 1000:.1f} ms, median "
              f"{statistics.median(times) * 1000:.1f} ms, max {max(times) * 1000:.1f} ms"
              + (f"; in the intro {read_late} ms" if read_late else ""))


@pytest.mark.parametrize("event_name, event, status, is_key", EVENTS, ids=[e[0] for e in EVENTS])
@pytest.mark.parametrize("state_name, reach, key_delay", STATES, ids=[s[0] for s in STATES])
def test_ends_at_once(display, program, sound, state_name, reach, key_delay, event_name,
                      event, status, is_key):
    window = window_of(display, program)
    beep_at = reach(display, sound)
    assert program.process.poll() is None, f"{state_name}: the program {program.describe()}"
    start = event(display, program, window)

    measured = True
    if event_name == "ESC" and state_name == "parameter prompt":
        # ESC at a prompt edits the answer; it does not end the program.
        assert end_time(program.process, start, 1.0) is None, "ESC at the prompt ended the program"
        start = time.monotonic()
        program.process.send_signal(signal.SIGTERM)
        measured = False
    delay = key_delay if is_key else 0.0
    elapsed = end_time(program.process, start)
    assert elapsed is not None, f"{state_name}, {event_name}: still running {PATIENCE:.0f} s later"
    size_at_exit = sound.size()
    if measured:
        TIMES.setdefault(event_name, []).append((elapsed, delay))

    got = program.process.wait()
    errors = program.said()
    assert got == status, f"{state_name}, {event_name}: status {got}, said {errors}"
    check_bound(elapsed <= LIMIT + delay, f"{state_name}, {event_name}: {elapsed * 1000:.0f} ms to end")
    if status == 0:
        assert errors == [], f"{state_name}, {event_name}: said {errors}"
    else:
        assert len(errors) == 1 and "display" in errors[0], f"{state_name}, {event_name}: {errors}"
    if beep_at is not None and not is_key:
        # The end silenced the beep at once: it did not play out.
        played = sound_length(sound, beep_at)
        check_bound(played < BEEP_SECONDS - 0.005, f"{event_name}: {played * 1000:.0f} ms of the beep")
    time.sleep(0.3)
    assert sound.size() == size_at_exit, "the sound file grew after the end"
    assert running_copies() == [], "a velmora process is still running"

