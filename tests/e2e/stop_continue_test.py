"""The sound clock through SIGSTOP and SIGCONT: the real velmora, stopped 20 times for longer
than the sound's stall limit (200 ms) while it plays the opening tune, plays every note of it
with the pitch and the length, to half a player tick, that an undisturbed run has. A timer that
made up the stopped time, or ticked beside the returning device, would cut or drop notes."""

import signal
import statistics
import time

import states
from harness import SAMPLE_RATE, TICK_SECONDS, SoundCapture, frequency, screen_when, sounds, steady

STOPS = 20
STOPPED_SECONDS = 0.25
RUNNING_SECONDS = 0.03  # between two stops: 20 of them fall within the tune's second
HALF_TICK = TICK_SECONDS * SAMPLE_RATE / 2


def tune_notes(display, program, sound_capture, stop):
    started = program(sound=sound_capture)
    screen_when(display, states.intro_dots_shown, lambda: f"the intro; the program {started.describe()}")
    if stop:
        for _ in range(STOPS):
            started.process.send_signal(signal.SIGSTOP)
            time.sleep(STOPPED_SECONDS)
            started.process.send_signal(signal.SIGCONT)
            time.sleep(RUNNING_SECONDS)
    # The tune is over when the key prompt shows; it is all in the file once the samples stop
    # coming (the device is held while nothing sounds).
    states.at_intro_prompt(display)
    steady(sound_capture.size, 0.3, "the samples to stop coming after the tune")
    assert started.process.poll() is None, f"the program {started.describe()}"
    started.kill()
    samples = sound_capture.samples()
    return [(frequency(samples, start, end), end - start) for start, end in sounds(samples)]


def test_tune_survives_stop_and_continue(display, program, sound_capture, tmp_path):
    reference = tune_notes(display, program, SoundCapture(str(tmp_path / "reference.raw")), False)
    assert len(reference) == 9, f"the undisturbed tune has {len(reference)} notes, not 9"
    # The tune's notes are all of one length. The first may begin before the device has opened
    # (on a busy machine by some milliseconds) and lose its start to the timer's silent ticks:
    # it is held to its pitch and to no more than that length.
    length = statistics.median(n for _, n in reference)
    stopped = tune_notes(display, program, sound_capture, True)
    for run, notes in (("undisturbed", reference), (f"after {STOPS} stops", stopped)):
        shown = ", ".join(f"{f:.0f} Hz {n / SAMPLE_RATE * 1000:.1f} ms" for f, n in notes)
        assert len(notes) == len(reference), f"{run}: {len(notes)} notes, not 9: {shown}"
        for k, ((f, n), (want_f, _)) in enumerate(zip(notes, reference)):
            assert abs(f - want_f) < 2, f"{run}, note {k + 1}: {f:.1f} Hz, not {want_f:.1f} ({shown})"
            assert (n <= length + HALF_TICK) if k == 0 else abs(n - length) <= HALF_TICK, \
                f"{run}, note {k + 1}: {n} samples, not {length:.0f} ({shown})"
