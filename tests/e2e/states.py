"""The states of a running program as its screen and its sound show them, and the ways the
tests bring it there: each waits for what the program shows, never for a time."""

from harness import BYTES_PER_SECOND, TICK_SECONDS, count, screen_when, steady, steady_screen, wait_until
from intro_layout import PROMPT_COLUMN, PROMPT_ROW, cell_box, dot

# The strict beep lasts 31 player ticks, the lenient one 32.
SHORTEST_BEEP = 31 * TICK_SECONDS
# Without the wait an image stays a second; a picture that stays twice as long waits for a key.
WAITING_STEADY_SECONDS = 2.0


def something_shown(screen):
    return any(any(row) for row in screen)


def intro_dots_shown(screen):
    # The dots at 90 and 270 degrees.
    return all(screen[y][x] == colour for (x, y), colour in (dot(18), dot(54)))


def intro_prompt_shown(screen):
    """The intro's key prompt, in either of its colours, somewhere in its first three cells: once
    it shows, the intro reads the keyboard."""
    columns, rows = cell_box(PROMPT_ROW, PROMPT_COLUMN)
    xs = range(columns.start, columns.start + 3 * 8)
    return any(row[x] in (11, 5) for row in (screen[y] for y in rows) for x in xs)


def image_shown(screen):
    """A finished image with the flags at their defaults: the first ring in colour 8 (which the
    intro never uses) and the final one in colour 12."""
    return count(screen, 8) > 0 and count(screen, 12) > 0


def parameter_prompt_shown(screen):
    """The first parameter prompt alone: white text in the first row, nothing below it."""
    return count(screen[:16], 15) > 0 and all(v == 0 for line in screen[16:] for v in line)


def at_intro_prompt(display):
    return screen_when(display, intro_prompt_shown, "the intro's key prompt")


def at_image(display):
    return screen_when(display, image_shown, "an image (colours 8 and 12)")


def to_images(display, key="space"):
    """From the start to the images: the key at the intro's prompt, then the first image."""
    at_intro_prompt(display)
    display.key(key)
    return at_image(display)


def to_parameter_prompt(display):
    to_images(display)
    display.key("Return")
    return screen_when(display, parameter_prompt_shown, "the parameter prompt after ENTER")


def waiting_picture(display):
    """The picture of an image waiting for a key (the wait switched on before it), known by
    staying longer than an image without the wait does."""
    return steady_screen(display, WAITING_STEADY_SECONDS, "a picture that waits for a key")


def first_sound(capture, offset, what):
    """The byte offset of the first sample at or after offset that is not silent."""
    found = []

    def sounding():
        data = capture.read(offset)
        rest = data.lstrip(b"\0")
        if rest:
            found.append(offset + (len(data) - len(rest)) // 2 * 2)
        return found
    return wait_until(sounding, what, step=0.002)[0]


def beep_over(capture, beep_at):
    """Waits until a beep that began at the byte offset beep_at is in the file whole and the
    samples have stopped coming (the device is held while nothing sounds): the program waits for
    a key from then on."""
    end = beep_at + int(SHORTEST_BEEP * BYTES_PER_SECOND)
    wait_until(lambda: capture.size() >= end, "the beep to end")
    steady(capture.size, 0.3, "the samples to stop coming after the beep")


def to_waiting_image(display, capture):
    """From the start to an image that ends with the beep and waits for a key, with the sound
    going to capture; returns the offset of the beep's first sample."""
    at_intro_prompt(display)
    display.key("a")  # ends the intro
    at_image(display)
    offset = capture.size()
    display.key("a")  # switches the wait on: the next image ends with the beep and waits
    beep_at = first_sound(capture, offset, "the beep after the image")
    beep_over(capture, beep_at)
    return beep_at
