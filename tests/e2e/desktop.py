"""What the end-to-end tests of the window need beside the harness: the program's window, its
size and properties as X tells them, and a window manager (openbox) on a display."""

import contextlib
import re
import subprocess

from harness import wait_for


def window_of(display, process):
    found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(process.pid)],
                           env=display.env, check=True, stdout=subprocess.PIPE, timeout=10)
    return found.stdout.split()[0].decode()


def geometry(display, window):
    """(x, y, width, height) of the window on the screen (xwininfo: xdotool's place of a framed
    window is off by its frame)."""
    shown = subprocess.run(["xwininfo", "-id", window], env=display.env, stdout=subprocess.PIPE,
                           text=True, check=True).stdout
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", shown).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return tuple(value.values())


def window_property(display, window, name):
    return subprocess.run(["xprop", "-id", window, name], env=display.env, stdout=subprocess.PIPE,
                          text=True).stdout


def full_screen_state(display, window):
    return "_NET_WM_STATE_FULLSCREEN" in window_property(display, window, "_NET_WM_STATE")


def frame_extents(display, window):
    """(left, right, top, bottom) of the decorations the window manager put round the window."""
    shown = window_property(display, window, "_NET_FRAME_EXTENTS")
    numbers = re.findall(r"\d+", shown.split("=", 1)[-1]) if "=" in shown else []
    return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)


@contextlib.contextmanager
def window_manager(display):
    """openbox on the display, ready once it has announced itself on the root window."""
    manager = subprocess.Popen(["openbox"], env=display.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        announced = wait_for(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=display.env,
            stdout=subprocess.PIPE, text=True).stdout, 10)
        assert announced, "openbox did not start"
        yield manager
    finally:
        manager.terminate()
        manager.wait(timeout=10)


def settled_geometry(display, window, expected=None, timeout=5):
    """The window's geometry once it is the expected one, or has stopped changing for 0.3 s."""
    seen = []

    def settled():
        seen.append(geometry(display, window))
        if expected is not None:
            return seen[-1][2:] == expected
        return len(seen) >= 7 and len(set(seen[-7:])) == 1

    wait_for(settled, timeout)
    return geometry(display, window)
