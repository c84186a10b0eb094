"""The real programs' sound: under Xvfb with SDL's disk audio driver, which writes the samples
in the format the program opened (signed 16 bit, mono, 48000 Hz), every image ends with the
beep once the wait is on: a square wave of 1175 Hz for 31 player ticks (53.2 ms) in the strict
profile, 1188.4 Hz for 32 ticks (54.9 ms) in the lenient one. Without a sound device the
program goes on silently and says nothing."""

import time

import pytest

from harness import SAMPLE_RATE, TICK_SECONDS, frequency, sounds, wait_for, wakeups_by_thread


def screen_shows_something(display):
    return any(any(c != 0 for c in row) for row in display.screen())


def press_letters(display, count, every):
    # The first letter may only end the intro's key prompt; every later one switches the wait
    # on or ends a wait, so that the images after it end with the beep.
    for _ in range(count):
        display.key("a")
        time.sleep(every)


# The figures come from the samples the program wrote, counted by the sample clock, so the
# machine's load cannot move them: a beep lasts its ticks to a sample, and half a tick tells
# one tick too many or too few.
@pytest.mark.parametrize("name, hz, ticks", [
    ("velmora", 1175.0, 31),
    ("velmora-lenient", 1188.4, 32),
])
def test_every_image_ends_with_the_beep_once_the_wait_is_on(display, program, sound_capture,
                                                             name, hz, ticks):
    started = program(name, sound=sound_capture)
    assert wait_for(lambda: screen_shows_something(display), 10), \
        f"{name}: no window, the program {started.describe()}"
    press_letters(display, 6, 1.2)
    display.key("Escape")
    status, _ = started.wait(5)
    assert status == 0, f"{name}: exit status {status}"
    samples = sound_capture.samples()

    assert len(samples) > SAMPLE_RATE, f"{name}: only {len(samples)} samples written"
    beeps = []
    for start, end in sounds(samples):
        f = frequency(samples, start, end)
        if abs(f - hz) <= 0.05 * hz:
            beeps.append((start, end, f, max(abs(s) for s in samples[start:end])))
    # With an intro the first letter only ends it and the second switches the wait on; without
    # one the first does: at least three beeps either way.
    assert len(beeps) >= 3, f"{name}: {len(beeps)} beeps found"
    want_ms = ticks * TICK_SECONDS * 1000
    for start, end, f, peak in beeps:
        ms = (end - start) * 1000 / SAMPLE_RATE
        at = start / SAMPLE_RATE
        assert abs(f - hz) <= 0.01 * hz, f"{name}: beep at {at:.3f} s has {f:.1f} Hz, not {hz}"
        assert abs(ms - want_ms) <= TICK_SECONDS * 1000 / 2, f"{name}: beep at {at:.3f} s lasts {ms:.2f} ms, not {want_ms:.1f}"
        assert 0.05 * 32767 <= peak <= 0.5 * 32767, f"{name}: beep level {peak} is not moderate"
    durations = ", ".join(f"{(e - s) * 1000 / SAMPLE_RATE:.2f}" for s, e, _, _ in beeps)
    print(f"{name}: {len(beeps)} beeps of {sum(b[2] for b in beeps) / len(beeps):.2f} Hz "
          f"lasting {durations} ms (want {hz} Hz, {want_ms:.1f} ms)")


def test_without_a_sound_device_silent_with_the_same_waits(display, program):
    """An audio driver that does not exist: the program runs silently, with the same waits. The
    lenient beep holds the caller for 23 player ticks, so without the timer thread ticking the
    player the program would hang there and never see ESC."""
    lenient = program("velmora-lenient", env={"SDL_AUDIODRIVER": "no-such-driver"})
    assert wait_for(lambda: screen_shows_something(display), 10), "no window"
    press_letters(display, 2, 1.2)
    # The wait is on: the picture stays, the beep having been "played" silently.
    time.sleep(2.5)
    first = display.screen()
    time.sleep(1.5)
    assert display.screen() == first, "the picture changed while the program was waiting"
    display.key("Escape")
    status, _ = lenient.wait(5)
    assert status == 0, f"exit status {status}"
    errors = lenient.stderr()
    assert errors == "", f"the program said {errors!r}"


def sound_thread_wakeups(pid, seconds):
    """Wake-ups a second of the threads that make the sound (ours and SDL's audio thread)."""
    return {name: rate for name, rate in wakeups_by_thread(pid, seconds).values()
            if name.startswith(("SDLAudio", "velmora-clock", "velmora-device"))}


@pytest.mark.parametrize("sound", ["device", "none"])
def test_sound_sleeps_while_nothing_sounds(display, program, sound_capture, sound):
    """After the intro's tune nothing sounds: the sound's threads sleep (the device's thread
    was woken every buffer, 100 times a second, and the clock's every 10 ms without a device),
    and the next beep still comes whole."""
    started = program("velmora-lenient", sound=sound_capture if sound == "device" else None,
                      env=None if sound == "device" else {"SDL_AUDIODRIVER": "no-such-driver"})
    assert wait_for(lambda: screen_shows_something(display), 10), "no window"
    time.sleep(2.5)  # the tune is over
    wakeups = sound_thread_wakeups(started.pid, 3)
    assert wakeups and sum(wakeups.values()) <= 1.5, f"the sound's threads woke {wakeups} times a second"
    press_letters(display, 3, 1.2)
    display.key("Escape")
    status, _ = started.wait(5)
    assert status == 0, f"exit status {status}"
    if sound == "device":
        samples = sound_capture.samples()
        beeps = [(s, e) for s, e in sounds(samples) if abs(frequency(samples, s, e) - 1188.4) <= 12]
        assert len(beeps) >= 2, f"{len(beeps)} beeps found"
        for start, end in beeps:
            assert abs((end - start) / SAMPLE_RATE - 32 * TICK_SECONDS) <= TICK_SECONDS / 2, \
                f"a beep lasts {(end - start) * 1000 / SAMPLE_RATE:.2f} ms, not 32 ticks"
