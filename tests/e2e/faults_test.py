"""Faults from outside the program: a display that cannot be reached, no sound device or one
lost in the middle of a tune, SIGINT, SIGTERM and the window's close button."""

import ctypes
import os
import signal
import subprocess
import threading
import time

from harness import BYTES_PER_SECOND, TICK_SECONDS, unreachable_display
from intro_layout import PROMPT_COLUMN, PROMPT_ROW, cell_box, dot

# The intro's tune holds the program for 433 player ticks (0.743 s) before the key prompt shows.
TUNE_HOLD = 433 * TICK_SECONDS
# The hold is read off the screen between screenshots whose times the test knows, so their
# spacing widens the reading, not the error. Beyond the reading, the player's ticks come up to
# 10 ms late and either picture may reach the screen a frame (17 ms) late or, on a busy
# machine, a little more: 50 ms, under the 74 ms of a tenth too short or too long a hold.
HOLD_SLACK = 0.05
# A reading wider than this could not tell the hold from one a fifth shorter or longer; the
# screenshots come some 20 ms apart here.
WIDEST_READING = 0.3
# The program promises to end within 100 ms of a signal or the close button, sound stopped;
# it takes 25 to 35 ms here, so the promise itself leaves three times the time it needs.
EXIT_SECONDS = 0.1


def dots_shown(shot):
    # The dots at 90 and 270 degrees.
    return all(shot.colour(*place) == colour for place, colour in (dot(18), dot(54)))


def prompt_shown(shot):
    # The key prompt in colour 11: somewhere in its first three cells.
    return any(shot.colour(x, y) == 11 for column in range(PROMPT_COLUMN, PROMPT_COLUMN + 3)
               for xs, ys in [cell_box(PROMPT_ROW, column)] for y in ys for x in xs)


def tune_hold(display, since):
    """The least and the most seconds from the intro's dots to its key prompt that the screen
    allows: each showed up after the last screenshot without it began (since: the program's
    start) and before the first one with it ended."""
    dots = prompt = None
    previous = since
    deadline = time.monotonic() + 20
    while prompt is None and time.monotonic() < deadline:
        began = time.monotonic()
        shot = display.screenshot()
        ended = time.monotonic()
        if dots is None and dots_shown(shot):
            dots = (previous, ended)
        if dots is not None and prompt_shown(shot):
            prompt = (previous, ended)
        previous = began
    assert dots is not None and prompt is not None, "the intro never showed its dots and prompt"
    return prompt[0] - dots[1], prompt[1] - dots[0]


def check_hold(case, hold):
    least, most = hold
    print(f"intro tune hold, {case}: {least * 1000:.0f} to {most * 1000:.0f} ms")
    assert most - least < WIDEST_READING, \
        f"{case}: the screen was read too seldom to time the tune ({least:.3f} to {most:.3f} s)"
    assert least - HOLD_SLACK <= TUNE_HOLD <= most + HOLD_SLACK, \
        f"{case}: the tune held the intro {least:.3f} to {most:.3f} s, not {TUNE_HOLD:.3f} s"


def window_of(display, process):
    found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(process.pid)],
                           env=display.env, check=True, stdout=subprocess.PIPE, timeout=10)
    return int(found.stdout.split()[0])


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]


def press_close_button(display, window):
    """What a window manager sends when the user closes the window: WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.name.encode())
    assert connection, "cannot reach the X server"
    event = XEvent()
    event.message.type = 33  # ClientMessage
    event.message.window = window
    event.message.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.message.format = 32
    event.message.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def test_an_unreachable_display_gives_one_line_and_status_1(program):
    with unreachable_display() as name:
        velmora = program("velmora", display=name)
        status, _ = velmora.wait(10)
    assert status is not None, f"still running 10 s later on the unreachable {name}"
    lines = velmora.stderr().splitlines()
    assert status == 1, f"status {status}"
    assert len(lines) == 1 and "display" in lines[0], lines


def test_the_tune_holds_the_intro_with_sound(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture)
    check_hold("sound", tune_hold(display, velmora.started))


def test_without_a_device_the_tune_holds_the_intro_as_long_silently(display, program):
    velmora = program("velmora", env={"SDL_AUDIODRIVER": "none-such"})
    check_hold("no device", tune_hold(display, velmora.started))
    display.key("space")
    time.sleep(1)
    display.key("Escape")
    status, _ = velmora.wait(5)
    assert status == 0, f"no device: status {status}"
    assert velmora.stderr() == "", "no device: the program said something"


def test_a_device_lost_in_the_tune_holds_the_intro_as_long(display, program, tmp_path):
    """The sound goes to a pipe that the test stops reading 0.25 s into the tune: the device's
    writes fail and SDL reports it lost."""
    fifo = str(tmp_path / "fifo")
    os.mkfifo(fifo)
    # A write to a pipe nobody reads raises SIGPIPE; the program inherits it ignored, so the
    # write fails as a lost device's does instead of ending the program.
    velmora = program("velmora", env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": fifo},
                      ignore_sigpipe=True)
    tune_started = threading.Event()

    def listen():
        with open(fifo, "rb") as pipe:
            while not tune_started.is_set():
                block = pipe.read(4800)
                if not block:
                    return
                if any(block):
                    tune_started.set()
            pipe.read(int(0.25 * BYTES_PER_SECOND))

    # A daemon, so that a program that never opens the pipe cannot hold the test run open.
    listener = threading.Thread(target=listen, daemon=True)
    listener.start()
    try:
        hold = tune_hold(display, velmora.started)
        assert tune_started.is_set(), "the tune never reached the device"
        display.key("space")
        time.sleep(1.5)
        assert velmora.process.poll() is None, "the program ended when the device was lost"
        display.key("Escape")
        status, _ = velmora.wait(5)
        assert status is not None, "device lost: still running 5 s after ESC"
        assert status == 0, f"device lost: status {status}"
    finally:
        velmora.kill()
        listener.join(timeout=5)
    check_hold("device lost", hold)


def check_exit(case, velmora, start):
    status, elapsed = velmora.wait(5, since=start)
    print(f"{case}: {elapsed * 1000:.1f} ms to exit")
    assert status is not None, f"{case}: still running 5 s later"
    assert status == 0 and elapsed < EXIT_SECONDS, (status, elapsed)


def test_sigint_in_the_tune_ends_at_once_and_the_sound_stops(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture)
    deadline = time.monotonic() + 20
    while not dots_shown(display.screenshot()):
        assert time.monotonic() < deadline, "the intro never showed its dots"
    time.sleep(0.2)  # the tune is playing now
    size_at_signal = sound_capture.size()
    start = time.monotonic()
    velmora.process.send_signal(signal.SIGINT)
    check_exit("SIGINT during the tune", velmora, start)
    size_at_exit = sound_capture.size()
    time.sleep(0.5)
    assert sound_capture.size() == size_at_exit, "sound went on after the exit"
    late = (size_at_exit - size_at_signal) / BYTES_PER_SECOND
    print(f"sound after SIGINT: {late * 1000:.0f} ms")
    assert late < EXIT_SECONDS, f"{late:.3f} s of sound after the signal"


def test_sigterm_in_the_images_ends_at_once(display, program):
    velmora = program("velmora")
    time.sleep(2)
    display.key("space")
    time.sleep(1.5)
    start = time.monotonic()
    velmora.process.send_signal(signal.SIGTERM)
    check_exit("SIGTERM during the images", velmora, start)


def test_the_close_button_in_a_prompt_ends_at_once(display, program):
    velmora = program("velmora")
    window = window_of(display, velmora.process)
    time.sleep(2)
    display.key("space")
    time.sleep(1)
    display.key("Return")
    time.sleep(0.5)
    display.type("12")
    start = time.monotonic()
    press_close_button(display, window)
    check_exit("close button in a prompt", velmora, start)
