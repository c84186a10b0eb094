"""The real programs' sound: under Xvfb with SDL's disk audio driver, which writes the samples
in the format the program opened (signed 16 bit, mono, 48000 Hz), every image ends with the
beep once the wait is on: a square wave of 1175 Hz for 31 player ticks (53.2 ms) in the strict
profile, 1188.4 Hz for 32 ticks (54.9 ms) in the lenient one. Without a sound device the
program goes on silently and says nothing."""

import time

import pytest

import states
from harness import (PATIENCE, SAMPLE_RATE, TICK_SECONDS, check_bound, frequency, sounds, steady,
                     wakeups_by_thread)


def beeps_after_letters(display, capture, count):
    """A letter ends the intro; each of count letters after it switches the wait on or ends a
    wait, so that the image after it ends with the beep, which is waited for."""
    states.to_images(display, "a")
    for n in range(count):
        offset = capture.size()
        display.key("a")
        states.beep_over(capture, states.first_sound(capture, offset, f"beep {n + 1}"))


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
    beeps_after_letters(display, sound_capture, 5)
    display.key("Escape")
    status, _ = started.wait(PATIENCE)
    assert status == 0, f"{name}: exit status {status}"
    samples = sound_capture.samples()

    assert len(samples) > SAMPLE_RATE, f"{name}: only {len(samples)} samples written"
    beeps = []
    for start, end in sounds(samples):
        f = frequency(samples, start, end)
        if abs(f - hz) <= 0.05 * hz:
            beeps.append((start, end, f, max(abs(s) for s in samples[start:end])))
    assert len(beeps) == 5, f"{name}: {len(beeps)} beeps found after 5 letters"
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
    states.to_images(display, "a")
    display.key("a")
    # The wait is on: the picture stays, the beep having been "played" silently.
    first = states.waiting_picture(display)
    time.sleep(1.5)  # and goes on staying
    assert display.screen() == first, "the picture changed while the program was waiting"
    display.key("Escape")
    status, _ = lenient.wait(PATIENCE)
    assert status == 0, f"exit status {status}"
    errors = lenient.stderr()
    assert errors == "", f"the program said {errors!r}"


def sound_thread_wakeups(pid, seconds):
    """Wake-ups a second of the threads that make the sound (ours and SDL's audio thread)."""
    return {name: rate for name, rate in wakeups_by_thread(pid, seconds).values()
            if name.startswith(("SDLAudio", "velmora-clock", "velmora-device"))}


@pytest.mark.timing
@pytest.mark.parametrize("sound", ["device", "none"])
def test_sound_sleeps_while_nothing_sounds(display, program, sound_capture, sound):
    """After the intro's tune nothing sounds: the sound's threads sleep (the device's thread
    was woken every buffer, 100 times a second, and the clock's every 10 ms without a device),
    and the next beep still comes whole."""
    started = program("velmora-lenient", sound=sound_capture if sound == "device" else None,
                      env=None if sound == "device" else {"SDL_AUDIODRIVER": "no-such-driver"})
    states.at_intro_prompt(display)  # the tune is over
    if sound == "device":
        # The device is held once the samples stop coming.
        steady(sound_capture.size, 0.3, "the sound's samples to stop coming after the tune")
    wakeups = sound_thread_wakeups(started.pid, 3)
    assert wakeups, "no thread of the sound's was found"
    check_bound(sum(wakeups.values()) <= 1.5, f"the sound's threads woke {wakeups} times a second")
    if sound == "device":
        beeps_after_letters(display, sound_capture, 2)
    display.key("Escape")
    status, _ = started.wait(PATIENCE)
    assert status == 0, f"exit status {status}"
    if sound == "device":
        samples = sound_capture.samples()
        beeps = [(s, e) for s, e in sounds(samples) if abs(frequency(samples, s, e) - 1188.4) <= 12]
        assert len(beeps) >= 2, f"{len(beeps)} beeps found"
        for start, end in beeps:
            assert abs((end - start) / SAMPLE_RATE - 32 * TICK_SECONDS) <= TICK_SECONDS / 2, \
                f"a beep lasts {(end - start) * 1000 / SAMPLE_RATE:.2f} ms, not 32 ticks"
