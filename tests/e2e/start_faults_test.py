"""Faults around the window and the sound, each one clear line (or none) and a sensible status:
no sound device through ALSA, --mute, too little memory for a thread, the window destroyed by
another client. (A killed display and a killed window client: ending_test.)"""

import os
import resource
import subprocess

import pytest

import states
import xlib
from desktop import window_of
from faults_test import check_hold, tune_hold
from harness import BUILD, PATIENCE, sanitized, screen_when


def end_with_escape(display, velmora):
    display.key("space")
    states.at_image(display)
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    return status, velmora.stderr()


@pytest.mark.timing
@pytest.mark.parametrize("driver", ["alsa", None], ids=["alsa", "default drivers"])
def test_without_a_sound_device_the_program_is_silent_and_says_nothing(display, program, driver):
    if os.path.exists("/dev/snd"):
        pytest.skip("this machine has a sound card")
    env = {"SDL_AUDIODRIVER": driver} if driver else {"SDL_AUDIODRIVER": ""}
    # Nothing answers for pulse either: a server address that does not exist.
    env["PULSE_SERVER"] = "unix:/nonexistent/velmora-test"
    velmora = program("velmora", env=env)
    check_hold("no device", tune_hold(display, velmora.started))
    status, said = end_with_escape(display, velmora)
    assert (status, said) == (0, ""), f"status {status}, said {said!r}"


@pytest.mark.timing
def test_mute_opens_no_device_and_keeps_the_timing(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture, args=["--mute"])
    check_hold("--mute", tune_hold(display, velmora.started))
    status, said = end_with_escape(display, velmora)
    assert (status, said) == (0, ""), f"status {status}, said {said!r}"
    assert not os.path.exists(sound_capture.path), "--mute opened the sound device"


@pytest.mark.skipif(sanitized(), reason="a sanitizer's shadow memory alone is larger than the limit")
def test_too_little_memory_for_a_thread_gives_one_line_and_status_1(display):
    limit = 40960 * 1024  # ulimit -v 40960

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    ended = subprocess.run([os.path.join(BUILD, "velmora")], env={**display.env, "SDL_AUDIODRIVER": "dummy"},
                           preexec_fn=limited, capture_output=True, text=True, timeout=10)
    lines = ended.stderr.splitlines()
    print(f"ulimit -v 40960: {lines}")
    assert ended.returncode == 1, f"status {ended.returncode}: {ended.stderr!r}"
    assert len(lines) == 1 and lines[0].startswith("velmora: "), lines


def in_the_intro(display):
    screen_when(display, states.intro_dots_shown, "the intro's dots")


@pytest.mark.parametrize("reach", [in_the_intro, states.to_images], ids=["in the intro", "in the images"])
def test_a_window_destroyed_by_another_client_gives_one_line_and_status_1(display, program, reach):
    velmora = program("velmora")
    window = int(window_of(display, velmora))
    reach(display)
    with xlib.Connection(display) as connection:
        connection.destroy(window)
    status, elapsed = velmora.wait(PATIENCE)
    lines = velmora.stderr().splitlines()
    assert status == 1, f"status {status}: {lines}"
    print(f"destroyed window: {lines}")
    assert len(lines) == 1 and lines[0].startswith("velmora: the display "), lines
