"""Fixtures of the end-to-end tests: a display, the programs on it, and a sound capture."""

import pytest

import harness

ON_THE_TEST_DISPLAY = object()


@pytest.fixture
def display():
    """A fresh Xvfb 640 x 480 x 24 that answers clients; closed after the test."""
    with harness.Display() as server:
        yield server


@pytest.fixture
def sound_capture(tmp_path):
    """A file for SDL's disk driver, and a reader of its 16-bit samples."""
    return harness.SoundCapture(str(tmp_path / "sound.raw"))


@pytest.fixture
def program(request):
    """start(name, display=..., sound=None, env=None, args=(), cwd=None) starts a program on the test's display (or
    on the display or display name given, or with none for None), its sound going to a
    sound_capture or nowhere. Whatever is still running at the end of the test is killed."""
    started = []

    def start(name="velmora", display=ON_THE_TEST_DISPLAY, sound=None, env=None, ignore_sigpipe=False,
              args=(), cwd=None):
        if display is ON_THE_TEST_DISPLAY:
            display = request.getfixturevalue("display")
        running = harness.Program(display, name, sound_file=sound.path if sound else None,
                                  extra_env=env, ignore_sigpipe=ignore_sigpipe, args=args, cwd=cwd)
        started.append(running)
        return running

    yield start
    for running in started:
        running.kill()
