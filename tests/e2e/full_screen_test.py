"""Full screen fills the screen at 4:3, sharp: on a screenshot of the X screen the picture has the
size the screen holds (1024 x 768 on 1366 x 768), is centred on black, and each pixel of the
program's own 640 x 480 screen (its PrintScreen picture) is a block of screen pixels whose
widths and heights differ by one at most."""

import contextlib
import itertools
import re

import pytest

import states
from desktop import geometry_when, window_manager, window_of
from harness import Display, wait_until
from install_test import read_png

WIDTH, HEIGHT = 640, 480


class PictureView:
    """The display as seen through a picture at rect (x, y, width, height) of the screen: its
    screen is 640 x 480, each pixel read at the middle of the block that shows it, so that the
    program's states can be read off it."""

    def __init__(self, display, rect):
        self.display, self.rect = display, rect

    def screen(self):
        x, y, w, h = self.rect
        shot = self.display.screenshot()
        columns = [x + (2 * c + 1) * w // (2 * WIDTH) for c in range(WIDTH)]
        return [[shot.colour(column, y + (2 * r + 1) * h // (2 * HEIGHT)) for column in columns]
                for r in range(HEIGHT)]

    def key(self, *names, **options):
        self.display.key(*names, **options)


def blocks(screen_lines, picture_lines):
    """For each screen line (a column or a row), the picture line it shows, each picture line
    shown by a block of neighbouring screen lines whose sizes differ by one at most; None when
    no such blocks can show the picture's lines. A run of equal neighbours in the picture shows
    as one run of equal screen lines, whose blocks may be split any way."""
    def runs(lines):
        return [len(list(run)) for _, run in itertools.groupby(lines)]
    screen_runs, picture_runs = runs(screen_lines), runs(picture_lines)
    if len(screen_runs) != len(picture_runs):
        return None
    least = len(screen_lines) // len(picture_lines)
    most = -(-len(screen_lines) // len(picture_lines))
    shown, first = [], 0
    for length, count in zip(screen_runs, picture_runs):
        if not count * least <= length <= count * most:
            return None
        for i in range(count):
            shown += [first + i] * ((i + 1) * length // count - i * length // count)
        first += count
    return shown


def check_sharp_picture(shot, picture, rect, case):
    """The screenshot shows the picture (rows of colour numbers) in rect, each of its pixels a
    block of screen pixels whose sizes differ by one at most, and black round it."""
    x0, y0, w, h = rect
    screen = shot.colours()
    inside = [row[x0:x0 + w] for row in screen[y0:y0 + h]]
    outside = [row for row in screen[:y0] + screen[y0 + h:]] + \
              [row[:x0] + row[x0 + w:] for row in screen[y0:y0 + h]]
    assert all(colour == 0 for row in outside for colour in row), f"{case}: not black round the picture"
    column_of = blocks(list(zip(*inside)), list(zip(*picture)))
    row_of = blocks([tuple(row) for row in inside], [tuple(row) for row in picture])
    assert column_of is not None, f"{case}: the picture's columns are not blocks of one or two sizes"
    assert row_of is not None, f"{case}: the picture's rows are not blocks of one or two sizes"
    for y, row in enumerate(inside):
        assert row == [picture[row_of[y]][c] for c in column_of], f"{case}: screen row {y0 + y} is not the picture's"
    widths = [len(list(run)) for _, run in itertools.groupby(column_of)]
    heights = [len(list(run)) for _, run in itertools.groupby(row_of)]
    print(f"{case}: blocks {min(widths)} to {max(widths)} wide, {min(heights)} to {max(heights)} high")


# screen, the picture's place: as large as the screen holds it at 4:3, centred
SCREENS = [
    ("1366x768", (171, 0, 1024, 768)),
    ("1920x1080", (240, 0, 1440, 1080)),
]


@pytest.mark.parametrize("managed", [True, False], ids=["openbox", "bare"])
@pytest.mark.parametrize("size, rect", SCREENS, ids=[s[0] for s in SCREENS])
def test_full_screen_fills_the_screen_at_4_3_sharp(program, tmp_path, sound_capture, size, rect, managed):
    case = f"{size}, {'openbox' if managed else 'no window manager'}"
    # The system's openbox takes PrintScreen for a screenshot of its own: here it binds no key.
    config = tmp_path / "rc.xml"
    config.write_text('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/>'
                      '</openbox_config>\n')
    with Display(size=size) as display, \
            window_manager(display, str(config)) if managed else contextlib.nullcontext():
        velmora = program("velmora", display=display, args=["--fullscreen"], sound=sound_capture,
                          env={"HOME": str(tmp_path), "XDG_PICTURES_DIR": str(tmp_path)})
        width, height = map(int, size.split("x"))
        geometry_when(display, window_of(display, velmora), (width, height), f"{case}: the full screen")
        view = PictureView(display, rect)
        states.to_waiting_image(view, sound_capture)
        states.waiting_picture(view)
        shot = display.screenshot()
        display.key("Print")
        saved = wait_until(lambda: [p for p in tmp_path.iterdir() if re.fullmatch(r"velmora-.*\.png", p.name)],
                           "the picture saved")
        velmora.kill()
    _, _, _, _, _, picture = read_png(saved[0])
    check_sharp_picture(shot, picture, rect, case)
