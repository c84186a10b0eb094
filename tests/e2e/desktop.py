"""What the end-to-end tests of the window need beside the harness: the program's window, its
size and properties as X tells them, and a window manager (openbox) on a display."""

import contextlib
import re
import subprocess

import xlib
from harness import PATIENCE, wait_for, wait_until


def window_of(display, process):
    """The id of the program's window (as a string), once it has one."""
    found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(process.pid)],
                           env=display.env, stdout=subprocess.PIPE, timeout=PATIENCE)
    assert found.returncode == 0 and found.stdout.split(), f"process {process.pid} has no window"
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
    """xprop's line for the property of the window (an id, or "-root")."""
    where = ["-root"] if window == "-root" else ["-id", window]
    return subprocess.run(["xprop", *where, name], env=display.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def full_screen_state(display, window):
    return "_NET_WM_STATE_FULLSCREEN" in window_property(display, window, "_NET_WM_STATE")


def frame_extents(display, window):
    """(left, right, top, bottom) of the decorations the window manager put round the window."""
    shown = window_property(display, window, "_NET_FRAME_EXTENTS")
    numbers = re.findall(r"\d+", shown.split("=", 1)[-1]) if "=" in shown else []
    return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)


def redirects_the_root(display):
    """Whether a client has taken the root's SubstructureRedirect, as only a window manager does."""
    shown = subprocess.run(["xwininfo", "-root", "-events"], env=display.env,
                           stdout=subprocess.PIPE, text=True).stdout
    return "SubstructureRedirect" in shown


def announced_manager(display):
    """The window that the window manager announces itself on, once it points at itself too (a
    window manager that has gone leaves the root pointing at nothing)."""
    shown = window_property(display, "-root", "_NET_SUPPORTING_WM_CHECK")
    found = re.search(r"window id # (0x[0-9a-f]+)", shown)
    if found is None:
        return None
    own = window_property(display, found.group(1), "_NET_SUPPORTING_WM_CHECK")
    return found.group(1) if found.group(1) in own else None


def answers_requests(display):
    """Whether the window manager answers a client: asked for the frame extents of a window it
    does not manage, it sets them on the window from its event loop. (openbox drops what comes
    while it starts up, so the request is made again until it is answered.)"""
    with xlib.Connection(display) as connection:
        window = connection.create_window()
        try:
            def answered():
                connection.ask_frame_extents(window)
                return wait_for(lambda: "=" in window_property(display, hex(window), "_NET_FRAME_EXTENTS"), 0.5)
            return wait_for(answered, PATIENCE, step=0)
        finally:
            connection.destroy(window)


@contextlib.contextmanager
def window_manager(display, config=None):
    """openbox on the display, managing: it holds the root's redirection, has announced itself
    and answers requests, so that a window mapped from now on is the window manager's. config:
    an rc.xml of the test's own instead of the system's."""
    manager = subprocess.Popen(["openbox"] + (["--config-file", config] if config else []), env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: manager.poll() is not None or redirects_the_root(display),
                   "openbox to take the root's SubstructureRedirect")
        assert manager.poll() is None, f"openbox ended with status {manager.returncode}"
        wait_until(lambda: announced_manager(display), "openbox to announce itself on the root")
        assert answers_requests(display), "openbox does not answer a request for frame extents"
        yield manager
    finally:
        manager.terminate()
        manager.wait(timeout=10)


def geometry_when(display, window, size, what):
    """The window's geometry once its size is the given one."""
    seen = []
    wait_until(lambda: (seen.append(geometry(display, window)) or seen[-1][2:] == size),
               lambda: f"{what}: the window {size[0]} x {size[1]} (last {seen[-1][2]} x {seen[-1][3]})")
    return seen[-1]
