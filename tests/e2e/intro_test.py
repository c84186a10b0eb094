"""The real intro of velmora and velmora-nl under Xvfb: every text cell holds only the colour
of its row, the ring of dots lies where it belongs, the prompt blinks between colours 11 and
5, the program uses next to no CPU meanwhile, and ESC there ends it with status 0."""

import time

import pytest

from edition_texts import DUTCH, ENGLISH
from harness import PATIENCE, check_bound, cpu_seconds, screen_when, wait_until
from intro_layout import DOT_COUNT, PROMPT_COLUMN, PROMPT_ROW, cell_box, dot

EDITIONS = {"velmora": ENGLISH, "velmora-nl": DUTCH}

CREDITS_ROW, CREDITS_COLUMN = 24, 27


def expected_cells(edition):
    """(row, column) -> (character, colour) for every cell that holds a character; the
    credits line, whose words are the program's own, is checked by its colour only."""
    texts = EDITIONS[edition]
    title, descriptions, key_lines = texts["title"], texts["descriptions"], texts["key_lines"]
    defaults, prompt = texts["defaults"], texts["key_prompt"]
    rows = [(6, title, 11)] + [(8 + i, line, 3) for i, line in enumerate(descriptions)]
    rows += [(13 + i, line, 7) for i, line in enumerate(key_lines)] + [(21, defaults, 7)]
    cells = {}
    for row, text, colour in rows:
        for i, character in enumerate(text):
            cells[(row, 1 + i)] = (character, colour)
    return cells, prompt


def dot_pixels(prompt):
    """(x, y) -> colour of the dots that stay visible: the last of the 73 dots covers the
    first, and the prompt's cells erase the dots that lie in them."""
    dots = dict(dot(k) for k in range(DOT_COUNT))
    first, last = 8 * (PROMPT_COLUMN - 1), 8 * (PROMPT_COLUMN - 1 + len(prompt)) - 1
    top = 16 * (PROMPT_ROW - 1)
    return {(x, y): c for (x, y), c in dots.items()
            if not (top <= y < top + 16 and first <= x <= last)}


def cell_pixels(screen, row, column):
    xs, ys = cell_box(row, column)
    return [(x, y, screen[y][x]) for y in ys for x in xs]


def prompt_colour(screen, prompt):
    """The one colour of the prompt's glyph pixels, or None when they are not of one colour."""
    colours = set()
    for i in range(len(prompt)):
        colours |= {c for _, _, c in cell_pixels(screen, PROMPT_ROW, PROMPT_COLUMN + i)} - {0}
    return colours.pop() if len(colours) == 1 else None


def check_picture(screen, edition):
    cells, prompt = expected_cells(edition)
    shown_in = prompt_colour(screen, prompt)
    assert shown_in in (11, 5), f"{edition}: the prompt is not in colour 11 or 5"
    for i, character in enumerate(prompt):
        cells[(PROMPT_ROW, PROMPT_COLUMN + i)] = (character, shown_in)
    dots = dot_pixels(prompt)
    problems = []
    for row in range(1, 31):
        for column in range(1, 81):
            character, colour = cells.get((row, column), (" ", 0))
            if row == CREDITS_ROW and column >= CREDITS_COLUMN:
                character, colour = None, 14
            lit = False
            for x, y, c in cell_pixels(screen, row, column):
                if (x, y) in dots:
                    if c != dots[(x, y)]:
                        problems.append(f"dot ({x}, {y}) has colour {c}, not {dots[(x, y)]}")
                elif c == colour and c != 0:
                    lit = True
                elif c != 0:
                    problems.append(f"row {row} column {column}: colour {c} at ({x}, {y})")
                    break
            if character not in (None, " ") and not lit:
                problems.append(f"row {row} column {column}: {character!r} not in colour {colour}")
    lit_credits = [column for column in range(1, 81)
                   if any(c == 14 and (x, y) not in dots
                          for x, y, c in cell_pixels(screen, CREDITS_ROW, column))]
    if not lit_credits or lit_credits[0] != CREDITS_COLUMN:
        problems.append(f"the credits do not begin at column {CREDITS_COLUMN}")
    assert not problems, f"{edition}: " + "; ".join(problems[:10])
    return shown_in


def whole_screen(display, prompt):
    """A screenshot that did not catch the prompt halfway through a reprinting."""
    return screen_when(display, lambda s: prompt_colour(s, prompt), "the key prompt in one colour")


# The goal is next to no CPU; here the intro takes about 0.02 s in 3 s. A tenth of a core is
# far above any idle program's use and far below a loop that spins, so neither noise nor a
# slow machine moves a working program across it.
CPU_SECONDS_IN_3_S = 0.3
# ESC is read at the end of the prompt's current half second, and exiting takes some 30 ms
# more: a second beyond that half second leaves room for any scheduling delay.
ESC_EXIT_SECONDS = 1.5


@pytest.mark.timing
@pytest.mark.parametrize("edition", EDITIONS)
def test_intro(display, program, edition):
    intro = program(edition)
    _, prompt = expected_cells(edition)
    # The prompt blinks: both colours turn up, the rest of the picture stays as it is.
    seen = set()
    wait_until(lambda: seen.add(check_picture(whole_screen(display, prompt), edition)) or seen == {11, 5},
               lambda: f"{edition}: the prompt in colours 11 and 5 (seen {sorted(seen)})")
    before = cpu_seconds(intro.pid)
    time.sleep(3)
    used = cpu_seconds(intro.pid) - before
    print(f"{edition}: {used:.2f} s of CPU in 3 s at the intro")
    check_bound(used < CPU_SECONDS_IN_3_S, f"{edition}: {used:.2f} s of CPU in 3 s at the intro")
    check_picture(whole_screen(display, prompt), edition)
    display.key("Escape")
    status, took = intro.wait(PATIENCE)
    assert status == 0, f"{edition}: ESC at the intro gave exit status {status}"
    check_bound(took < ESC_EXIT_SECONDS, f"{edition}: ESC took {took:.2f} s to end the program")
