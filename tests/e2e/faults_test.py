"""Faults from outside the program: a display that cannot be reached, a standard descriptor
closed, no sound device or one lost in the middle of a tune, SIGINT, SIGTERM and the window's
close button."""

import os
import signal
import threading
import time

import pytest

import states
import xlib
from desktop import window_of
from harness import BYTES_PER_SECOND, PATIENCE, TICK_SECONDS, check_bound, unreachable_display

# The intro's tune holds the program for 433 player ticks (0.743 s) before the key prompt shows.
TUNE_HOLD = 433 * TICK_SECONDS
# The hold is read off the screen between screenshots whose times the test knows, so their
# spacing widens the reading, not the error. Beyond the reading, the player's ticks come up to
# 10 ms late and either picture may reach the screen a frame (17 ms) late or, on a busy
# machine, a little more: 50 ms, under the 74 ms of a tenth too short or too long a hold.
HOLD_SLACK = 0.05
# A reading wider than this could not tell the hold from one a fifth shorter or longer; the
# screenshots come some 20 ms apart here.
WIDEST_READING = 0.3
# The program promises to end within 100 ms of a signal or the close button, sound stopped;
# it takes 25 to 35 ms here, so the promise itself leaves three times the time it needs.
EXIT_SECONDS = 0.1


def tune_hold(display, since):
    """The least and the most seconds from the intro's dots to its key prompt that the screen
    allows: each showed up after the last screenshot without it began (since: the program's
    start) and before the first one with it ended."""
    dots = prompt = None
    previous = since
    deadline = time.monotonic() + PATIENCE
    while prompt is None and time.monotonic() < deadline:
        began = time.monotonic()
        shot = display.screenshot()
        ended = time.monotonic()
        if dots is None and states.intro_dots_shown(shot):
            dots = (previous, ended)
        if dots is not None and states.intro_prompt_shown(shot):
            prompt = (previous, ended)
        previous = began
    assert dots is not None and prompt is not None, "the intro never showed its dots and prompt"
    return prompt[0] - dots[1], prompt[1] - dots[0]


def check_hold(case, hold):
    least, most = hold
    print(f"intro tune hold, {case}: {least * 1000:.0f} to {most * 1000:.0f} ms")
    check_bound(most - least < WIDEST_READING,
                f"{case}: the screen was read too seldom to time the tune ({least:.3f} to {most:.3f} s)")
    check_bound(least - HOLD_SLACK <= TUNE_HOLD <= most + HOLD_SLACK,
                f"{case}: the tune held the intro {least:.3f} to {most:.3f} s, not {TUNE_HOLD:.3f} s")


def press_close_button(display, window):
    with xlib.Connection(display) as connection:
        connection.close_button(int(window))


def test_an_unreachable_display_gives_one_line_and_status_1(program):
    with unreachable_display() as name:
        velmora = program("velmora", display=name)
        status, _ = velmora.wait(PATIENCE)
    assert status is not None, f"still running 10 s later on the unreachable {name}"
    lines = velmora.stderr().splitlines()
    assert status == 1, f"status {status}"
    assert len(lines) == 1 and "display" in lines[0], lines


@pytest.mark.parametrize("descriptor", [0, 1, 2], ids=["standard input", "standard output", "standard error"])
def test_a_closed_standard_descriptor_is_dev_null_and_the_program_works_on(display, program, tmp_path, descriptor):
    """Closed (velmora 2>&-), the descriptor would be the next file the program opens, the
    display's connection: a screenshot's line written into it, ESC no longer ended the program."""
    velmora = program("velmora", env={"HOME": str(tmp_path), "XDG_PICTURES_DIR": str(tmp_path)},
                      prefix=["sh", "-c", f'exec "$0" "$@" {descriptor}>&-'])
    states.at_intro_prompt(display)
    opened = os.readlink(f"/proc/{velmora.pid}/fd/{descriptor}")
    display.key("Print", "Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, f"descriptor {descriptor} closed: {velmora.describe()}"
    assert opened == "/dev/null", f"descriptor {descriptor} is {opened}"
    saved = [name for name in os.listdir(tmp_path) if name.startswith("velmora-")]
    assert len(saved) == 1, f"descriptor {descriptor} closed: saved {saved}"


@pytest.mark.timing
def test_the_tune_holds_the_intro_with_sound(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture)
    check_hold("sound", tune_hold(display, velmora.started))


@pytest.mark.timing
def test_without_a_device_the_tune_holds_the_intro_as_long_silently(display, program):
    velmora = program("velmora", env={"SDL_AUDIODRIVER": "none-such"})
    check_hold("no device", tune_hold(display, velmora.started))
    display.key("space")
    states.at_image(display)
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, f"no device: status {status}"
    assert velmora.stderr() == "", "no device: the program said something"


@pytest.mark.timing
def test_a_device_lost_in_the_tune_holds_the_intro_as_long(display, program, tmp_path):
    """The sound goes to a pipe that the test stops reading 0.25 s into the tune: the device's
    writes fail and SDL reports it lost."""
    fifo = str(tmp_path / "fifo")
    os.mkfifo(fifo)
    # A write to a pipe nobody reads raises SIGPIPE; the program inherits it ignored, so the
    # write fails as a lost device's does instead of ending the program.
    velmora = program("velmora", env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": fifo},
                      ignore_sigpipe=True)
    tune_started = threading.Event()

    def listen():
        with open(fifo, "rb") as pipe:
            while not tune_started.is_set():
                block = pipe.read(4800)
                if not block:
                    return
                if any(block):
                    tune_started.set()
            pipe.read(int(0.25 * BYTES_PER_SECOND))

    # A daemon, so that a program that never opens the pipe cannot hold the test run open.
    listener = threading.Thread(target=listen, daemon=True)
    listener.start()
    try:
        hold = tune_hold(display, velmora.started)
        assert tune_started.is_set(), "the tune never reached the device"
        display.key("space")
        states.at_image(display)
        assert velmora.process.poll() is None, "the program ended when the device was lost"
        display.key("Escape")
        status, _ = velmora.wait(PATIENCE)
        assert status is not None, "device lost: still running 5 s after ESC"
        assert status == 0, f"device lost: status {status}"
    finally:
        velmora.kill()
        listener.join(timeout=5)
    check_hold("device lost", hold)


def check_exit(case, velmora, start):
    status, elapsed = velmora.wait(PATIENCE, since=start)
    print(f"{case}: {elapsed * 1000:.1f} ms to exit")
    assert status == 0, f"{case}: status {status}"
    check_bound(elapsed < EXIT_SECONDS, f"{case}: {elapsed * 1000:.0f} ms to exit")


@pytest.mark.timing
def test_sigint_in_the_tune_ends_at_once_and_the_sound_stops(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture)
    states.first_sound(sound_capture, 0, "the intro's tune")
    size_at_signal = sound_capture.size()
    start = time.monotonic()
    velmora.process.send_signal(signal.SIGINT)
    check_exit("SIGINT during the tune", velmora, start)
    size_at_exit = sound_capture.size()
    time.sleep(0.5)
    assert sound_capture.size() == size_at_exit, "sound went on after the exit"
    late = (size_at_exit - size_at_signal) / BYTES_PER_SECOND
    print(f"sound after SIGINT: {late * 1000:.0f} ms")
    check_bound(late < EXIT_SECONDS, f"{late:.3f} s of sound after the signal")


@pytest.mark.timing
def test_sigterm_in_the_images_ends_at_once(display, program):
    velmora = program("velmora")
    states.to_images(display)
    start = time.monotonic()
    velmora.process.send_signal(signal.SIGTERM)
    check_exit("SIGTERM during the images", velmora, start)


@pytest.mark.timing
def test_the_close_button_in_a_prompt_ends_at_once(display, program):
    velmora = program("velmora")
    window = window_of(display, velmora)
    states.to_parameter_prompt(display)
    display.type("12")
    start = time.monotonic()
    press_close_button(display, window)
    check_exit("close button in a prompt", velmora, start)
