"""The window on the desktop: its starting scale on screens of several sizes, with and without a
window manager (openbox), also one that answers late, --scale and --fullscreen, the icon, a window
resized below 640 x 480, and Alt+Enter filling the screen and, pressed again, leaving the
picture where it started."""

import contextlib
import os
import signal
import subprocess
import time

import pytest

import states
from desktop import (answers_requests, frame_extents, full_screen_state, geometry, geometry_when,
                     window_manager, window_of, window_property)
from edition_texts import ENGLISH
from full_screen_test import PictureView
from harness import Display, screen_when, steady, wait_until
from intro_layout import dot

# screen, window manager, options, the window's size, full screen
STARTS = [
    ("1920x1080", True,  [],                (1280, 960),  False),
    ("2560x1440", True,  [],                (1280, 960),  False),  # 3 x 480 + a title bar is too tall
    ("2560x1440", False, [],                (1920, 1440), False),  # nothing round it: 3 fits
    ("1024x768",  True,  [],                (640, 480),   False),
    ("1920x1080", True,  ["--scale", "1"],  (640, 480),   False),
    ("1024x768",  True,  ["--scale=2"],     (1280, 960),  False),  # as asked, though too large
    ("1024x768",  True,  ["--fullscreen"],  (1024, 768),  True),
    ("1024x768",  False, ["--fullscreen"],  (1024, 768),  False),
]


def case_name(case):
    screen, managed, args, _, _ = case
    return f"{screen}-{'openbox' if managed else 'bare'}-{'_'.join(args) or 'default'}"


def managed_by(display, managed):
    return window_manager(display) if managed else contextlib.nullcontext()


@pytest.fixture(params=[True, False], ids=["openbox", "bare"])
def managed(request):
    return request.param


def assert_framed_within(display, window, screen_w, screen_h):
    x, y, width, height = geometry(display, window)
    left, right, top, bottom = frame_extents(display, window)
    assert top > 0, "openbox put no title bar on the window"
    assert x - left >= 0 and y - top >= 0 and x + width + right <= screen_w \
        and y + height + bottom <= screen_h, \
        f"the window with its decorations does not fit the {screen_w}x{screen_h} screen"


@pytest.mark.parametrize("screen, managed, args, size, full", STARTS, ids=map(case_name, STARTS))
def test_the_window_starts_at_the_scale_that_fits(program, screen, managed, args, size, full):
    with Display(size=screen) as display, managed_by(display, managed):
        velmora = program("velmora", display=display, args=args)
        window = window_of(display, velmora)
        x, y, width, height = geometry_when(display, window, size, f"{screen} {args}")
        screen_w, screen_h = map(int, screen.split("x"))
        if managed and not args:
            assert_framed_within(display, window, screen_w, screen_h)
        if full:
            wait_until(lambda: full_screen_state(display, window), "the window manager told of full screen")
        if args == ["--fullscreen"]:
            assert (x, y) == (0, 0), f"the full-screen window starts at {x}, {y}"
        assert "Icon (64 x 64)" in window_property(display, window, "_NET_WM_ICON"), \
            "the window carries no 64 x 64 icon"
        assert velmora.process.poll() is None, velmora.describe()


# How the window manager comes late, a size the user gives the window before it comes, and the
# window's size then. On 2560 x 1440 the window fits at scale 3 alone and at scale 2 framed.
LATE_MANAGERS = [
    ("starts-after-the-window", None,        (1280, 960)),
    ("starts-after-the-window", (1000, 800), (1000, 800)),  # the user's size stays
    ("stopped-while-it-opens",  None,        (1280, 960)),  # as a busy machine keeps it
]


@pytest.mark.parametrize("late, user_size, size", LATE_MANAGERS,
                         ids=[f"{late}-{'resized' if user else 'default'}"
                              for late, user, _ in LATE_MANAGERS])
def test_the_window_reaches_the_scale_that_fits_however_late_the_window_manager_answers(
        program, late, user_size, size):
    with Display(size="2560x1440") as display, contextlib.ExitStack() as stack:
        if late == "stopped-while-it-opens":
            manager = stack.enter_context(window_manager(display))
            os.kill(manager.pid, signal.SIGSTOP)
            stack.callback(os.kill, manager.pid, signal.SIGCONT)
        velmora = program("velmora", display=display)
        window = window_of(display, velmora)
        if late == "stopped-while-it-opens":
            # The fault itself: openbox answers 1.5 s late, longer than the program waits for its frame.
            time.sleep(1.5)
            os.kill(manager.pid, signal.SIGCONT)
        else:
            geometry_when(display, window, (1920, 1440), "without a window manager, scale 3")
            if user_size:
                subprocess.run(["xdotool", "windowsize", window, *map(str, user_size)],
                               env=display.env, check=True)
                geometry_when(display, window, user_size, "the user's resize")
            stack.enter_context(window_manager(display))
            wait_until(lambda: frame_extents(display, window)[2] > 0, "openbox to frame the window")
        geometry_when(display, window, size, f"{late}: the fitting scale")
        if user_size is None:
            assert_framed_within(display, window, 2560, 1440)
        assert velmora.process.poll() is None, velmora.describe()


def intro_dots_at(display, origin):
    shot = display.screenshot()
    return all(shot.colour(origin[0] + px, origin[1] + py) == colour
               for (px, py), colour in (dot(k) for k in (9, 18, 27, 54)))


def test_a_window_resized_below_640_by_480_keeps_the_whole_picture(program, managed):
    with Display(size="1024x768") as display, managed_by(display, managed):
        velmora = program("velmora", display=display)
        window = window_of(display, velmora)
        geometry_when(display, window, (640, 480), "the start")
        subprocess.run(["xdotool", "windowsize", window, "333", "222"], env=display.env, check=True)
        # xdotool's end has the server done with the request; a window manager that answers a
        # later one is done with it too.
        if managed:
            assert answers_requests(display), "openbox does not answer after the resize"
        x, y, width, height = geometry_when(display, window, (640, 480), "resized to 333 x 222")
        wait_until(lambda: intro_dots_at(display, (x, y)),
                   "the intro's dots at 45, 90, 135 and 270 degrees where the window shows them")


def prompt_pixels(screen):
    """The white pixels of the first parameter prompt, without its blinking cursor, on the
    picture's 640 x 480 screen."""
    prompt_width = 8 * len(ENGLISH["prompts"][0])
    return {(x, y) for y in range(16) for x in range(prompt_width) if screen[y][x] == 15}


class WindowView:
    """The display as seen through the program's window at origin: its screen is the window's
    640 x 480 pixels, so that the program's states can be read off it."""

    def __init__(self, display, origin):
        self.display, self.origin = display, origin

    def screen(self):
        x, y = self.origin
        return [row[x:x + 640] for row in self.display.screen()[y:y + 480]]

    def key(self, *names, **options):
        self.display.key(*names, **options)


def test_alt_enter_fills_the_screen_and_again_leaves_the_picture_where_it_started(program, managed):
    with Display(size="1024x768", white_root=True) as display, \
            managed_by(display, managed):
        velmora = program("velmora", display=display)
        window = window_of(display, velmora)
        start = geometry_when(display, window, (640, 480), "the start")
        states.to_images(WindowView(display, start[:2]))
        display.key("Return")  # the parameter prompt: a picture that keys without text leave be

        screen_when(WindowView(display, start[:2]), states.parameter_prompt_shown, "the parameter prompt")
        before = steady(lambda: prompt_pixels(WindowView(display, start[:2]).screen()), 0.3, "the whole prompt")

        def prompt_in(view):
            """The view's screen once it shows the prompt as before."""
            return lambda: (lambda screen: prompt_pixels(screen) == before and screen)(view.screen())

        display.key("alt+Return")
        geometry_when(display, window, (1024, 768), "Alt+Enter covering the screen")
        # 1024 x 768 is 4:3: the picture fills it (full_screen_test checks its blocks).
        wait_until(prompt_in(PictureView(display, (0, 0, 1024, 768))), "the picture filling the screen")
        full = display.screenshot()
        assert all(full.colour(x, y) == 0 for x, y in ((0, 0), (1023, 0), (0, 767), (1023, 767))), \
            "in full screen the screen's corners are not the picture's black"

        display.key("alt+Return")
        wait_until(lambda: geometry(display, window) == start,
                   lambda: f"the window back at {start} after the second Alt+Enter (at {geometry(display, window)})")
        wait_until(prompt_in(WindowView(display, start[:2])), "the picture where it started after the second Alt+Enter")
        assert velmora.process.poll() is None, velmora.describe()
