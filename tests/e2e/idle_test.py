"""At the parameter prompt only the text cursor changes, 4.55 times a second: the program wakes
for that alone. The logic shows such a small change itself, so the window's thread sleeps, and
the cursor still blinks on the screen, with a sound device and without one."""

import time

import pytest

from edition_texts import ENGLISH
from harness import count, screen_when, wakeups_by_thread

RING_PROMPT = ENGLISH["prompts"][0]


def cursor_pixels(screen):
    """The lit pixels of the cursor's two rows in the cell after the first prompt."""
    left = 8 * len(RING_PROMPT)
    return sum(1 for y in (14, 15) for v in screen[y][left:left + 8] if v == 15)


def prompt_shown(screen):
    return count(screen[:16], 15) > 0 and all(v == 0 for line in screen[16:] for v in line)


@pytest.mark.parametrize("sound", ["device", "none"])
def test_the_prompt_wakes_the_program_only_for_its_cursor(display, program, sound):
    started = program("velmora", env=None if sound == "device" else {"SDL_AUDIODRIVER": "no-such-driver"})
    time.sleep(1.5)
    display.key("a")  # ends the intro
    # The intro has colour-12 dots too, and its key prompt in row 27.
    assert screen_when(display, lambda s: count(s, 12) > 0 and count(s[26 * 16:27 * 16], 15) == 0, 15), "no image"
    display.key("Return")
    assert screen_when(display, prompt_shown), "no prompt after ENTER"
    time.sleep(0.5)

    rates = {task: rate for task, (_, rate) in wakeups_by_thread(started.pid, 4).items()}
    total = sum(rates.values())
    # The logic wakes once a cursor change; the window's thread (the process's first) sleeps.
    assert total <= 7, f"{total:.1f} wake-ups a second at the prompt: {rates}"
    assert rates[started.pid] <= 0.5, f"the window's thread woke {rates[started.pid]:.1f} times a second"

    # Both of the cursor's states reach the screen within a second.
    seen = set()
    deadline = time.monotonic() + 1.5
    while time.monotonic() < deadline and len(seen) < 2:
        seen.add(cursor_pixels(display.screen()))
    assert seen == {0, 16}, f"the cursor's lit pixels seen: {sorted(seen)}"
