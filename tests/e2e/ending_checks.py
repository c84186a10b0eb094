"""What the ending tests check a program with: keys sent at a known moment, the moment it
ended, and whether anything of it still runs."""

import ctypes
import os
import select
import time

from harness import BUILD


class Keys:
    """Presses keys through XTest from this process: timed to the moment the server gets them,
    without xdotool's start-up in between."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.connection = self.x11.XOpenDisplay(display.name.encode())
        assert self.connection, "cannot reach the X server"

    def press(self, *names):
        """Holds the keys down in order and lets them go; returns when the server has them."""
        codes = [self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(n.encode()))
                 for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XFlush(self.connection)

    def close(self):
        self.x11.XCloseDisplay(self.connection)


def running_copies(name="velmora"):
    """Processes that run this build's program of that name."""
    program = os.path.realpath(os.path.join(BUILD, name))
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.path.realpath(f"/proc/{entry}/exe") == program:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def end_time(process, start, timeout=5.0):
    """Seconds from start until the process ends, seen on its pid descriptor; None if it runs on."""
    fd = os.pidfd_open(process.pid)
    try:
        ready, _, _ = select.select([fd], [], [], max(0.0, start + timeout - time.monotonic()))
    finally:
        os.close(fd)
    return time.monotonic() - start if ready else None
