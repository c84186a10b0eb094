"""At the parameter prompt only the text cursor changes, 4.55 times a second: the program wakes
for that alone. The logic shows such a small change itself, so the window's thread sleeps, and
the cursor still blinks on the screen, with a sound device and without one."""

import pytest

import states
from edition_texts import ENGLISH
from harness import check_bound, screen_when, wait_until, wakeups_by_thread

RING_PROMPT = ENGLISH["prompts"][0]


def cursor_pixels(screen):
    """The lit pixels of the cursor's two rows in the cell after the first prompt."""
    left = 8 * len(RING_PROMPT)
    return sum(1 for y in (14, 15) for v in screen[y][left:left + 8] if v == 15)


@pytest.mark.timing
@pytest.mark.parametrize("sound", ["device", "none"])
def test_the_prompt_wakes_the_program_only_for_its_cursor(display, program, sound):
    started = program("velmora", env=None if sound == "device" else {"SDL_AUDIODRIVER": "no-such-driver"})
    states.to_parameter_prompt(display)
    # The prompt's cursor has blinked: the entry waits for keys.
    screen_when(display, lambda s: cursor_pixels(s) == 16, "the prompt's cursor")
    screen_when(display, lambda s: cursor_pixels(s) == 0, "the prompt's cursor to go out")

    rates = {task: rate for task, (_, rate) in wakeups_by_thread(started.pid, 4).items()}
    total = sum(rates.values())
    # The logic wakes once a cursor change; the window's thread (the process's first) sleeps.
    check_bound(total <= 7, f"{total:.1f} wake-ups a second at the prompt: {rates}")
    check_bound(rates[started.pid] <= 0.5, f"the window's thread woke {rates[started.pid]:.1f} times a second")

    # Both of the cursor's states still reach the screen, and nothing else of the cursor.
    seen = set()
    wait_until(lambda: seen.add(cursor_pixels(display.screen())) or seen >= {0, 16},
               lambda: f"the cursor lit and dark (its lit pixels seen: {sorted(seen)})")
    assert seen == {0, 16}, f"the cursor's lit pixels seen: {sorted(seen)}"
