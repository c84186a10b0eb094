"""Runs a real Velmora program in an Xvfb display, types keys with xdotool and reads the
screen back as colour numbers."""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

BUILD = os.environ.get("VELMORA_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
COLOUR_OF_RGB = {rgb: n for n, rgb in enumerate(PALETTE)}


class Display:
    """An Xvfb server of 640 x 480 x 24, so the window opens at scale 1 and fills it."""

    def __init__(self):
        # Xvfb picks a free display number itself and writes it to the pipe, so that tests
        # running side by side never race for one.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # Without -noreset the server resets whenever its last client leaves, and a
            # program connecting at that moment is refused.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        # Ready when a client gets an answer, not only when the number is known.
        ready = wait_for(lambda: subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, 10)
        if not ready:
            self.close()
            raise RuntimeError(f"Xvfb on {self.name} does not answer")

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "30", *names], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], env=self.env, check=True)

    def screen(self):
        """The whole screen as a list of rows of colour numbers (-1 for other colours)."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True,
                             stdout=subprocess.PIPE).stdout
        return parse_xwd(raw)


def parse_xwd(raw):
    fields = struct.unpack(">25I", raw[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise RuntimeError(f"unexpected {bits_per_pixel} bits per pixel")
    data = raw[header_size + 12 * ncolors:]
    rows = []
    for y in range(height):
        line = data[y * bytes_per_line: y * bytes_per_line + 4 * width]
        row = []
        for x in range(width):
            b0, b1, b2, _ = line[4 * x: 4 * x + 4]
            rgb = (b2, b1, b0) if byte_order == 0 else (b1, b2, _)
            row.append(COLOUR_OF_RGB.get(rgb, -1))
        rows.append(row)
    return rows


def count(screen, colour):
    return sum(row.count(colour) for row in screen)


class Program:
    """A Velmora program running on the display; sound goes to a file or nowhere."""

    def __init__(self, display, name="velmora", sound_file=None, extra_env=None):
        env = dict(display.env)
        if sound_file:
            env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound_file)
        else:
            env.setdefault("SDL_AUDIODRIVER", "dummy")
        env.update(extra_env or {})
        self.started = time.time()
        self.process = subprocess.Popen([os.path.join(BUILD, name)], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait(self, timeout):
        """The exit status and the seconds it took, or None when it is still running."""
        start = time.time()
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, time.time() - start
        return status, time.time() - start

    def describe(self):
        """For a failure message: still running, or how it ended and what it said."""
        status = self.process.poll()
        if status is None:
            return "still running"
        return f"ended with status {status}: {self.process.stderr.read().decode()[-500:]!r}"

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def wait_for(predicate, timeout, step=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()
