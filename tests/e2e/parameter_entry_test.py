"""ENTER after an image in the real programs: the first prompt at row 1 in colour 15, a refused
answer in velmora, images of three-point rings after the answers 3, 1000 and 0.9, and
velmora-lenient taking "12abc" as 12 without a message."""

import gzip
import os
import struct

import states
from edition_texts import ENGLISH
from harness import BUILD, PATIENCE, screen_when, steady_screen

RING_PROMPT, TRACE_PROMPT, ALPHA_PROMPT = ENGLISH["prompts"]
CURSOR = "\x7f"  # how row_text shows the prompt's text cursor


def load_glyphs():
    """The 16 rows of the console font's glyph for each printable ASCII character."""
    path = os.path.join(BUILD, "font.psf")
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
    else:
        with gzip.open("/usr/share/consolefonts/Uni2-VGA16.psf.gz") as f:
            data = f.read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count_, offset, size, has_table = (512 if mode & 1 else 256), 4, height, mode & 2
        table, unit = data[offset + count_ * size:], 2
    else:
        _, _, offset, flags, count_, size, height, _ = struct.unpack("<8I", data[4:32])
        has_table, table, unit = flags & 1, data[offset + count_ * size:], 1
    glyph_of = {}
    if has_table and unit == 2:
        glyph, i = 0, 0
        while glyph < count_ and i + 1 < len(table):
            value = table[i] | table[i + 1] << 8
            i += 2
            if value == 0xFFFF:
                glyph += 1
            elif value < 0xFFFE:
                glyph_of.setdefault(value, glyph)
    elif has_table:
        for glyph, entry in enumerate(table.split(b"\xff")[:count_]):
            for ch in entry.split(b"\xfe")[0].decode("utf-8", "ignore"):
                glyph_of.setdefault(ord(ch), glyph)
    glyphs = {}
    for code in range(32, 127):
        g = glyph_of.get(code, code)
        glyphs[chr(code)] = data[offset + g * size: offset + g * size + 16]
    return glyphs


GLYPHS = load_glyphs()


def cell_text(screen, row, column):
    left, top = (column - 1) * 8, (row - 1) * 16
    cell = [screen[top + y][left: left + 8] for y in range(16)]
    bar = cell[15][0]
    if bar > 0 and all(cell[y][x] == (bar if y >= 14 else 0) for y in range(16) for x in range(8)):
        return CURSOR
    for ch, glyph in GLYPHS.items():
        ink = {cell[y][x] for y in range(16) for x in range(8) if glyph[y] & (0x80 >> x)}
        blank = all(cell[y][x] == 0 for y in range(16) for x in range(8) if not glyph[y] & (0x80 >> x))
        if blank and (ink == set() or (len(ink) == 1 and 0 not in ink and -1 not in ink)):
            return ch
    return "?"


def row_text(screen, row):
    return "".join(cell_text(screen, row, c) for c in range(1, 81)).rstrip(" ")


def row_colours(screen, row):
    return {v for line in screen[(row - 1) * 16: row * 16] for v in line if v != 0}


def waiting(prompt):
    return prompt + CURSOR


def shows(screen, row, text):
    """The row holds the text, with or without the blinking cursor right after it."""
    shown = row_text(screen, row)
    return shown == text.rstrip(" ") or shown == waiting(text)


def hull(points):
    """The corners of the points' convex hull, in turn (monotone chain)."""
    points = sorted(set(points))
    def half(sequence):
        chain = []
        for p in sequence:
            while len(chain) >= 2 and ((chain[-1][0] - chain[-2][0]) * (p[1] - chain[-2][1]) -
                                       (chain[-1][1] - chain[-2][1]) * (p[0] - chain[-2][0])) <= 0:
                chain.pop()
            chain.append(p)
        return chain[:-1]
    return half(points) + half(reversed(points))


def distance_to_triangle(p, a, b, c):
    """0 inside the triangle, else the distance to its nearest side."""
    def side(u, v, w):
        return (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0])
    signs = [side(a, b, p), side(b, c, p), side(c, a, p)]
    if all(s >= 0 for s in signs) or all(s <= 0 for s in signs):
        return 0.0
    def to_segment(u, v):
        dx, dy = v[0] - u[0], v[1] - u[1]
        t = max(0.0, min(1.0, ((p[0] - u[0]) * dx + (p[1] - u[1]) * dy) / (dx * dx + dy * dy or 1)))
        return ((p[0] - u[0] - t * dx) ** 2 + (p[1] - u[1] - t * dy) ** 2) ** 0.5
    return min(to_segment(a, b), to_segment(b, c), to_segment(c, a))


def outline_misfit(screen):
    """Every later ring lies inside the start ring, so the drawing's outline is that ring. How
    far, in pixels, the outline's corners lie at least from a triangle on three of them."""
    corners = hull([(x, y) for y, line in enumerate(screen) for x, v in enumerate(line) if v > 0])
    best = float("inf")
    n = len(corners)
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                worst = 0.0
                for p in corners:
                    worst = max(worst, distance_to_triangle(p, corners[i], corners[j], corners[k]))
                    if worst >= best:
                        break
                best = min(best, worst)
    return best if n >= 3 else float("inf")


def outline_is_a_triangle(screen):
    # The corners of a three-point ring are pixels; its rounded lines stray under a pixel.
    return outline_misfit(screen) <= 2.0


def open_entry(display, program, program_name, sound=None):
    """Starts the program, gets past the intro, and presses ENTER after an image."""
    started = program(program_name, sound=sound)
    states.to_images(display, "a")
    display.key("Return")
    screen = screen_when(display, lambda s: shows(s, 1, RING_PROMPT), f"{program_name}: the prompt at row 1 after ENTER")
    return started, screen


def answer(display, text):
    if text:
        display.type(text)
    display.key("Return")


def test_strict_entry_refuses_abc_and_draws_three_point_rings(display, program, sound_capture):
    velmora, screen = open_entry(display, program, "velmora", sound_capture)
    assert row_colours(screen, 1) == {15}, f"prompt colours {row_colours(screen, 1)}"
    assert all(row_colours(screen, r) == set() for r in range(2, 31)), "more than the prompt"

    answer(display, "abc")
    screen = screen_when(display, lambda s: shows(s, 4, RING_PROMPT), "the second prompt at row 4 after abc")
    assert row_text(screen, 1) == RING_PROMPT + "abc", row_text(screen, 1)
    assert row_text(screen, 2) == "", row_text(screen, 2)
    assert row_text(screen, 3) == "Redo from start", row_text(screen, 3)

    answer(display, "3")
    screen_when(display, lambda s: shows(s, 5, TRACE_PROMPT), "the trace prompt")
    answer(display, "1000")
    screen_when(display, lambda s: shows(s, 6, ALPHA_PROMPT), "the alpha prompt")
    answer(display, "0.9")

    for image in range(3):
        # The first letter switches the wait on, each later one ends it: the next image ends
        # with the beep and stays.
        offset = sound_capture.size()
        display.key("a")
        states.first_sound(sound_capture, offset, f"the beep after image {image + 1}")
        screen = steady_screen(display, 0.5, f"image {image + 1} shown whole")
        assert outline_is_a_triangle(screen), f"image {image + 1} is not of a three-point ring"
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, f"exit status {status}"


def test_lenient_entry_takes_12abc_as_12_without_a_message(display, program):
    lenient, _ = open_entry(display, program, "velmora-lenient")
    answer(display, "12abc")
    screen = screen_when(display, lambda s: shows(s, 2, TRACE_PROMPT), "12abc taken: the trace prompt at row 2")
    assert row_text(screen, 1) == RING_PROMPT + "12abc", row_text(screen, 1)
    assert all(row_text(screen, r) == "" for r in range(3, 30)), "a message was shown"
    answer(display, "")
    screen_when(display, lambda s: shows(s, 3, ALPHA_PROMPT), "the alpha prompt")
    answer(display, "")
    states.at_image(display)
    display.key("Escape")
    status, _ = lenient.wait(PATIENCE)
    assert status == 0, f"exit status {status}"
