"""The window on the desktop: its starting scale on screens of several sizes, with and without a
window manager (openbox), also one that answers late, --scale and --fullscreen, the icon, a window
resized below 640 x 480, and Alt+Enter twice leaving the picture where it started."""

import contextlib
import os
import signal
import subprocess
import time

import pytest

from desktop import (frame_extents, full_screen_state, geometry, settled_geometry, window_manager,
                     window_of, window_property)
from edition_texts import ENGLISH
from harness import Display, wait_for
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
        x, y, width, height = settled_geometry(display, window, expected=size)
        assert (width, height) == size, f"{screen} {args}: window {width} x {height}, not {size}"
        screen_w, screen_h = map(int, screen.split("x"))
        if managed and not args:
            assert_framed_within(display, window, screen_w, screen_h)
        if full:
            assert wait_for(lambda: full_screen_state(display, window), 5), \
                "the window manager was not told the window is full screen"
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
            time.sleep(1.5)  # how late it answers: longer than the program waits for the frame
            os.kill(manager.pid, signal.SIGCONT)
        else:
            assert settled_geometry(display, window, expected=(1920, 1440))[2:] == (1920, 1440), \
                "without a window manager the window does not start at scale 3"
            if user_size:
                subprocess.run(["xdotool", "windowsize", window, *map(str, user_size)],
                               env=display.env, check=True)
                assert settled_geometry(display, window, expected=user_size)[2:] == user_size, \
                    f"the window was not resized to {user_size}"
            stack.enter_context(window_manager(display))
            assert wait_for(lambda: frame_extents(display, window)[2] > 0, 5), \
                "openbox did not frame the window"
        _, _, width, height = settled_geometry(display, window, expected=size)
        assert (width, height) == size, f"{late}: window {width} x {height}, not {size}"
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
        settled_geometry(display, window, expected=(640, 480))
        subprocess.run(["xdotool", "windowsize", window, "333", "222"], env=display.env, check=True)
        time.sleep(0.5)
        x, y, width, height = settled_geometry(display, window)
        assert (width, height) == (640, 480), f"resized to 333 x 222 the window is {width} x {height}"
        assert wait_for(lambda: intro_dots_at(display, (x, y)), 5), \
            "the intro's dots at 45, 90, 135 and 270 degrees are not where the window shows them"


def prompt_pixels(shot, origin):
    """The white pixels of the first parameter prompt, without its blinking cursor, relative
    to the picture's top left corner."""
    prompt_width = 8 * len(ENGLISH["prompts"][0])
    return {(x, y) for y in range(16) for x in range(prompt_width)
            if shot.colour(origin[0] + x, origin[1] + y) == 15}


def test_alt_enter_twice_leaves_the_picture_where_it_started(program, managed):
    with Display(size="1024x768", white_root=True) as display, \
            managed_by(display, managed):
        velmora = program("velmora", display=display)
        window = window_of(display, velmora)
        settled_geometry(display, window, expected=(640, 480))
        time.sleep(1.5)
        display.key("space")
        time.sleep(1.5)
        display.key("Return")  # the parameter prompt: a picture that keys without text leave be
        time.sleep(1.0)
        start = geometry(display, window)
        before = prompt_pixels(display.screenshot(), start[:2])
        assert len(before) > 100, "the parameter prompt did not show"

        display.key("alt+Return")
        assert settled_geometry(display, window, expected=(1024, 768))[2:] == (1024, 768), \
            "Alt+Enter did not make the window cover the screen"
        time.sleep(0.5)
        full = display.screenshot()
        # 1024 x 768 holds the picture once, centred: at 192, 144.
        assert prompt_pixels(full, (192, 144)) == before, "in full screen the picture is not centred"
        assert all(full.colour(x, y) == 0 for x, y in ((0, 0), (1023, 0), (0, 767), (1023, 767))), \
            "in full screen the screen's corners are not the window's black"

        display.key("alt+Return")
        back = settled_geometry(display, window, expected=(640, 480))
        time.sleep(0.5)
        assert back == start, f"after the second Alt+Enter the window is at {back}, not {start}"
        assert prompt_pixels(display.screenshot(), back[:2]) == before, \
            "after the second Alt+Enter the picture is not where it started"
        assert velmora.process.poll() is None, velmora.describe()
