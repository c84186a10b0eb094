"""Faults from outside the program: a display that cannot be reached, no sound device or one
lost in the middle of a tune, SIGINT, SIGTERM and the window's close button."""

import ctypes
import os
import select
import signal
import struct
import subprocess
import tempfile
import threading
import time

from harness import BUILD, Display, Program

# The intro's tune holds the program for 433 player ticks (0.743 s) before the key prompt shows.
TUNE_HOLD = 433 * 2048 / 1193182
BYTES_PER_SECOND = 48000 * 2


def pixel_reader(display):
    """Colour of single pixels from one screenshot, without decoding the whole screen."""
    for attempt in range(3):
        # xwd fails when a window goes away while it reads the screen; read it again.
        taken = subprocess.run(["xwd", "-root", "-silent"], env=display.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if taken.returncode == 0:
            break
    assert taken.returncode == 0, "xwd cannot read the screen"
    raw = taken.stdout
    fields = struct.unpack(">25I", raw[:100])
    header, bytes_per_line, ncolors = fields[0], fields[12], fields[19]
    data = raw[header + 12 * ncolors:]

    def rgb(x, y):
        b, g, r, _ = data[y * bytes_per_line + 4 * x: y * bytes_per_line + 4 * x + 4]
        return r, g, b
    return rgb


def dots_shown(rgb):
    # Intro dots at 90 and 270 degrees: colour 15 at (320, 440), colour 11 at (320, 40).
    return rgb(320, 440) == (255, 255, 255) and rgb(320, 40) == (85, 255, 255)


def prompt_shown(rgb):
    # The key prompt, row 27 from column 28, in colour 11: somewhere in its first cells.
    return any(rgb(x, y) == (85, 255, 255) for y in range(418, 430) for x in range(216, 240))


def tune_hold(display):
    """Seconds from the intro's dots to its key prompt, as the screen shows them."""
    dots = prompt = None
    deadline = time.monotonic() + 20
    while prompt is None and time.monotonic() < deadline:
        now = time.monotonic()
        rgb = pixel_reader(display)
        if dots is None and dots_shown(rgb):
            dots = now
        if dots is not None and prompt_shown(rgb):
            prompt = now
    assert dots is not None and prompt is not None, "the intro never showed its dots and prompt"
    return prompt - dots


def exit_time(process, start=None, timeout=5.0):
    """Seconds from start (default: now) until the process ends, seen on its pid descriptor."""
    start = time.monotonic() if start is None else start
    fd = os.pidfd_open(process.pid)
    try:
        ready, _, _ = select.select([fd], [], [], timeout)
    finally:
        os.close(fd)
    elapsed = time.monotonic() - start
    assert ready, f"still running {timeout} s later"
    return process.wait(), elapsed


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


def unreachable_display():
    env = dict(os.environ, DISPLAY=":199", SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    result = subprocess.run([os.path.join(BUILD, "velmora")], env=env, capture_output=True,
                            timeout=10, stdin=subprocess.DEVNULL)
    lines = result.stderr.decode().splitlines()
    assert result.returncode == 1, f"status {result.returncode}"
    assert len(lines) == 1 and "display" in lines[0], lines


def silent_timing(display):
    """The tune holds the intro as long with sound, without a device, and with the device lost
    in the middle of the tune."""
    holds = {}
    with tempfile.TemporaryDirectory() as tmp:
        sound = os.path.join(tmp, "sound.raw")
        program = Program(display, sound_file=sound)
        try:
            holds["sound"] = tune_hold(display)
        finally:
            program.kill()

        program = Program(display, extra_env={"SDL_AUDIODRIVER": "none-such"})
        try:
            holds["no device"] = tune_hold(display)
            display.key("space")
            time.sleep(1)
            display.key("Escape")
            status, _ = exit_time(program.process)
            assert status == 0, f"no device: status {status}"
            assert program.process.stderr.read() == b"", "no device: the program said something"
        finally:
            program.kill()

        holds["device lost"] = lost_device_hold(display, os.path.join(tmp, "fifo"))
    for name, hold in holds.items():
        print(f"intro tune hold, {name}: {hold * 1000:.0f} ms")
        # The screenshots come about 25 ms apart, the player's ticks up to 10 ms late.
        assert abs(hold - TUNE_HOLD) < 0.06, f"{name}: the tune held the intro {hold:.3f} s"


def lost_device_hold(display, fifo):
    """The sound goes to a pipe that the test stops reading 0.25 s into the tune: the device's
    writes fail and SDL reports it lost."""
    os.mkfifo(fifo)
    env = dict(display.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=fifo)
    # A write to a pipe nobody reads raises SIGPIPE; the program inherits it ignored here, so
    # the write fails as a lost device's does instead of ending the program.
    process = subprocess.Popen([os.path.join(BUILD, "velmora")], env=env, restore_signals=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    listener = threading.Thread(target=listen)
    listener.start()
    try:
        hold = tune_hold(display)
        assert tune_started.is_set(), "the tune never reached the device"
        display.key("space")
        time.sleep(1.5)
        assert process.poll() is None, "the program ended when the device was lost"
        display.key("Escape")
        status, _ = exit_time(process)
        assert status == 0, f"device lost: status {status}"
        return hold
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        listener.join(timeout=5)


def ends_at_once(display):
    """SIGINT in the intro's tune, SIGTERM in the images, the close button in a prompt: each
    ends the program within 100 ms with status 0, and the sound stops."""
    with tempfile.TemporaryDirectory() as tmp:
        sound = os.path.join(tmp, "sound.raw")
        program = Program(display, sound_file=sound)
        try:
            deadline = time.monotonic() + 20
            while not dots_shown(pixel_reader(display)) and time.monotonic() < deadline:
                pass
            time.sleep(0.2)  # the tune is playing now
            size_at_signal = os.path.getsize(sound)
            start = time.monotonic()
            program.process.send_signal(signal.SIGINT)
            status, elapsed = exit_time(program.process, start)
            size_at_exit = os.path.getsize(sound)
            time.sleep(0.5)
            print(f"SIGINT during the tune: {elapsed * 1000:.1f} ms to exit")
            assert status == 0 and elapsed < 0.1, (status, elapsed)
            assert os.path.getsize(sound) == size_at_exit, "sound went on after the exit"
            late = (size_at_exit - size_at_signal) / BYTES_PER_SECOND
            assert late < 0.1, f"{late:.3f} s of sound after the signal"
        finally:
            program.kill()

    program = Program(display)
    try:
        time.sleep(2)
        display.key("space")
        time.sleep(1.5)
        start = time.monotonic()
        program.process.send_signal(signal.SIGTERM)
        status, elapsed = exit_time(program.process, start)
        print(f"SIGTERM during the images: {elapsed * 1000:.1f} ms to exit")
        assert status == 0 and elapsed < 0.1, (status, elapsed)
    finally:
        program.kill()

    program = Program(display)
    try:
        window = window_of(display, program.process)
        time.sleep(2)
        display.key("space")
        time.sleep(1)
        display.key("Return")
        time.sleep(0.5)
        display.type("12")
        start = time.monotonic()
        press_close_button(display, window)
        status, elapsed = exit_time(program.process, start)
        print(f"close button in a prompt: {elapsed * 1000:.1f} ms to exit")
        assert status == 0 and elapsed < 0.1, (status, elapsed)
    finally:
        program.kill()


def main():
    unreachable_display()
    with Display() as display:
        silent_timing(display)
        ends_at_once(display)


if __name__ == "__main__":
    main()
    print("1 passed, 0 failed")
