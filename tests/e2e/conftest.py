"""Fixtures of the end-to-end tests: a display, the programs on it, and a sound capture; and
the mark of the tests that time the program (`-m timing`, or `-m "not timing"` without them)."""

import pytest

import harness

ON_THE_TEST_DISPLAY = object()


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "timing: checks one of the program's own bounds on time, CPU or wake-ups, which "
        "holds on a machine that is not busy with other work: such tests run apart (ctest -L timing)")


def pytest_deselected(items):
    pytest_deselected.count = getattr(pytest_deselected, "count", 0) + len(items)


def pytest_sessionfinish(session, exitstatus):
    # A file whose tests the mark all left out has passed; one that has no test still fails.
    if exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED and getattr(pytest_deselected, "count", 0):
        session.exitstatus = pytest.ExitCode.OK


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
    """start(name, display=..., sound=None, env=None, args=(), cwd=None, prefix=()) starts a program on the test's display (or
    on the display or display name given, or with none for None), its sound going to a
    sound_capture or nowhere. Whatever is still running at the end of the test is killed."""
    started = []

    def start(name="velmora", display=ON_THE_TEST_DISPLAY, sound=None, env=None, ignore_sigpipe=False,
              args=(), cwd=None, prefix=()):
        if display is ON_THE_TEST_DISPLAY:
            display = request.getfixturevalue("display")
        running = harness.Program(display, name, sound_file=sound.path if sound else None,
                                  extra_env=env, ignore_sigpipe=ignore_sigpipe, args=args, cwd=cwd,
                                  prefix=prefix)
        started.append(running)
        return running

    yield start
    for running in started:
        running.kill()
