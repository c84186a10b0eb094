"""Runs a real Velmora program in an Xvfb display, types keys with xdotool, reads the screen
back as colour numbers and the sound as 16-bit samples. The pytest fixtures in conftest.py,
scripts/measure.py and scripts/sanitize.sh all work through this module."""

import array
import contextlib
import os
import re
import select
import socket
import struct
import subprocess
import sys
import time

BUILD = os.environ.get("VELMORA_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAMS = ("velmora", "velmora-nl", "velmora-lenient", "velmora-lenient-nl")


def sanitized():
    """Whether the build's programs run under a sanitizer (VELMORA_SANITIZE)."""
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        return re.search(r"^VELMORA_SANITIZE:STRING=.+$", cache.read(), re.M) is not None


def check_bound(holds, message):
    """One of the program's own bounds on time, CPU or wake-ups (the tests marked timing). A
    sanitizer's build, two to twenty times slower, promises none of them: under one the figure
    is printed and the rest of the test, which the sanitizer is there for, goes on."""
    if not holds and sanitized():
        print(f"beyond the product's bound under a sanitizer: {message}")
        return
    assert holds, message

# The program's sound: signed 16 bit, mono, 48000 Hz; the player ticks at 1193182 / 2048 Hz.
SAMPLE_RATE = 48000
BYTES_PER_SECOND = SAMPLE_RATE * 2
TICK_SECONDS = 2048 / 1193182

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
COLOUR_OF_PIXEL = {r << 16 | g << 8 | b: n for n, (r, g, b) in enumerate(PALETTE)}


# How long a test waits for what must come (a window, a picture, a sound, an end): far beyond
# what a loaded machine of two cores takes, and spent only when it does not come.
PATIENCE = 60.0


def wait_for(predicate, timeout=PATIENCE, step=0.02):
    """predicate's first true value within timeout seconds, or its last false one."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def wait_until(predicate, what, timeout=PATIENCE, step=0.02):
    """predicate's first true value; when none comes within timeout seconds, the test fails
    saying what it waited for (what: a text, or a function that gives one)."""
    value = wait_for(predicate, timeout, step)
    if not value:
        raise AssertionError(f"waited {timeout:.0f} s for {what() if callable(what) else what}")
    return value


def screen_when(display, predicate, what, timeout=PATIENCE):
    """The first screen (rows of colour numbers) for which predicate holds."""
    return wait_until(lambda: (lambda s: s if predicate(s) else None)(display.screen()), what, timeout)


def steady(read, seconds, what, timeout=PATIENCE):
    """read()'s value once it has stayed the same for so many seconds."""
    since = [object(), None]

    def settled():
        value, now = read(), time.monotonic()
        if value != since[0]:
            since[:] = [value, now]
        return (value,) if now - since[1] >= seconds else None
    return wait_until(settled, what, timeout)[0]


def steady_screen(display, seconds, what, timeout=PATIENCE):
    """A screen that has stayed the same for so many seconds."""
    return steady(display.screen, seconds, what, timeout)


class Display:
    """An Xvfb server of 640 x 480 x 24, so the window opens at scale 1 and fills it (or of
    another size, for the window's own tests). Closing it ends the programs started on it
    first."""

    def __init__(self, white_root=False, size="640x480", cookie=None):
        """cookie: a file for the server's MIT-MAGIC-COOKIE-1 (Xvfb -auth); the display's
        clients (XAUTHORITY) then need it."""
        self.secret = os.urandom(16).hex()
        if cookie:
            # The server takes every cookie of its file, whatever display it is written for.
            subprocess.run(["xauth", "-q", "-f", cookie, "add", ":0", "MIT-MAGIC-COOKIE-1", self.secret],
                           check=True)
        # Xvfb picks a free display number itself and writes it to the pipe, so that servers
        # started side by side, by other users too, never race for one.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # Without -noreset the server resets whenever its last client leaves, and a
            # program connecting at that moment is refused.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp",
             "-noreset"] + (["-wr"] if white_root else []) + (["-auth", cookie] if cookie else []),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        self.programs = []
        if not number:
            self.server.wait(timeout=10)
            raise RuntimeError("Xvfb did not start")
        self.number = int(number)
        self.name = f":{number}"
        self.env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        self.env["DISPLAY"] = self.name
        if cookie:
            subprocess.run(["xauth", "-q", "-f", cookie, "add", self.name, ".", self.secret], check=True)
            self.env["XAUTHORITY"] = cookie
        # Ready when a client gets an answer, not only when the number is known.
        ready = wait_for(lambda: subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0)
        if not ready:
            self.close()
            raise RuntimeError(f"Xvfb on {self.name} does not answer")

    def close(self):
        for program in self.programs:
            program.kill()
        self.server.terminate()
        self.server.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def key(self, *names, delay=30):
        subprocess.run(["xdotool", "key", "--delay", str(delay), *names], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], env=self.env, check=True)

    def screenshot(self):
        # xwd fails when a window goes away while it reads the screen; read it again.
        for _ in range(3):
            taken = subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if taken.returncode == 0:
                return Screenshot(taken.stdout)
        raise RuntimeError(f"xwd cannot read the screen of {self.name}")

    def screen(self):
        """The whole screen as a list of rows of colour numbers (-1 for other colours)."""
        return self.screenshot().colours()


class Screenshot:
    """An xwd dump of the screen: pixels as 0xRRGGBB and as colour numbers."""

    def __init__(self, raw):
        fields = struct.unpack(">25I", raw[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        start = header_size + 12 * ncolors
        if bits_per_pixel == 32 and bytes_per_line == 4 * self.width:
            data = raw[start:start + 4 * self.width * self.height]
        elif bits_per_pixel == 24 and bytes_per_line >= 3 * self.width:
            # Some screen sizes come three bytes a pixel, each row padded: widen them to four.
            packed = b"".join(raw[start + y * bytes_per_line:start + y * bytes_per_line + 3 * self.width]
                              for y in range(self.height))
            wide = bytearray(4 * self.width * self.height)
            low = 0 if byte_order == 0 else 1
            for i in range(3):
                wide[low + i::4] = packed[i::3]
            data = bytes(wide)
        else:
            raise RuntimeError(f"unexpected screen layout: {bits_per_pixel} bits, {bytes_per_line} bytes a row")
        self.pixels = array.array("I", data)
        # Byte order 0 is least significant byte first.
        if (byte_order == 0) != (sys.byteorder == "little"):
            self.pixels.byteswap()

    def rgb(self, x, y):
        return self.pixels[y * self.width + x] & 0xFFFFFF

    def colour(self, x, y):
        return COLOUR_OF_PIXEL.get(self.rgb(x, y), -1)

    def __getitem__(self, y):
        """Row y as colour numbers: a screenshot can be read where a whole screen can."""
        w = self.width
        return [COLOUR_OF_PIXEL.get(p & 0xFFFFFF, -1) for p in self.pixels[y * w:(y + 1) * w]]

    def colours(self):
        return [self[y] for y in range(self.height)]


def count(screen, colour):
    return sum(row.count(colour) for row in screen)


@contextlib.contextmanager
def unreachable_display():
    """A display name that nothing answers: the number of an Xvfb that has just ended, whose
    local socket address this process holds, unlistened, while the name is in use, so that no
    other X server can take that number meanwhile. "unix:" keeps clients off TCP."""
    with held_display_name() as (name, _):
        yield name


@contextlib.contextmanager
def held_display_name():
    """A display name and the bound local socket of its address (see unreachable_display); a
    test may listen on it to stand between the program and a server."""
    while True:
        with Display() as ended:
            number = ended.number
        holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            holder.bind(f"\0/tmp/.X11-unix/X{number}")
            break
        except OSError:
            holder.close()  # another server took the number already
    try:
        yield f"unix:{number}", holder
    finally:
        holder.close()


class Program:
    """A Velmora program running on a display (a Display, a display name, or None for no
    display at all); sound goes to a file through SDL's disk driver, or nowhere."""

    def __init__(self, display, name="velmora", sound_file=None, extra_env=None, ignore_sigpipe=False,
                 args=(), cwd=None, prefix=()):
        if isinstance(display, Display):
            env = dict(display.env)
            display.programs.append(self)
        else:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            if display is not None:
                env["DISPLAY"] = display
        if sound_file:
            env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound_file)
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
        env.update(extra_env or {})
        self.name = name
        self.started = time.monotonic()
        # Python ignores SIGPIPE; restore_signals=False hands that on, so that a write to a
        # pipe nobody reads fails instead of ending the program.
        # prefix: a command that sets something up and then executes the program in its place.
        self.process = subprocess.Popen([*prefix, *self.command(name, args)], env=env, stdin=subprocess.DEVNULL, cwd=cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        restore_signals=not ignore_sigpipe)

    def command(self, name, args):
        """The command line that starts the program (the Windows edition's runs it under wine)."""
        return [os.path.join(BUILD, name), *args]

    @property
    def pid(self):
        return self.process.pid

    def wait(self, timeout, since=None):
        """The exit status (None when still running after timeout seconds) and the seconds from
        since (default: now) to the end, seen at once on the process's pid descriptor."""
        start = time.monotonic() if since is None else since
        if self.process.returncode is None:
            descriptor = os.pidfd_open(self.process.pid)
            try:
                ended, _, _ = select.select([descriptor], [], [], max(0.0, start + timeout - time.monotonic()))
            finally:
                os.close(descriptor)
            elapsed = time.monotonic() - start
            if not ended:
                return None, elapsed
        else:
            elapsed = time.monotonic() - start
        return self.process.wait(), elapsed

    def stdout(self):
        """All the program wrote to standard output; only once it has ended."""
        return self.process.stdout.read().decode(errors="replace")

    def stderr(self):
        """All the program said on standard error; only once it has ended."""
        return self.process.stderr.read().decode(errors="replace")

    def said(self):
        """The lines the program wrote on standard error, once it has ended, without those in
        which SDL's disk driver says where it writes (the test's doing, not the program's)."""
        return [line for line in self.stderr().splitlines() if not line.startswith("CRITICAL: ")]

    def describe(self):
        """For a failure message: still running, or how it ended and what it said."""
        status = self.process.poll()
        if status is None:
            return "still running"
        return f"ended with status {status}: {self.stderr()[-500:]!r}"

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class SoundCapture:
    """The file SDL's disk driver writes the program's samples to."""

    def __init__(self, path):
        self.path = path

    def size(self):
        """Bytes written so far (0 before the program has opened the file)."""
        return os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def read(self, offset=0):
        """The whole samples written from the byte offset on."""
        if not os.path.exists(self.path):
            return b""
        with open(self.path, "rb") as f:
            f.seek(offset)
            data = f.read()
        return data[: len(data) // 2 * 2]

    def samples(self, offset=0):
        samples = array.array("h")
        samples.frombytes(self.read(offset))
        if sys.byteorder != "little":
            samples.byteswap()
        return samples


def sounds(samples, gap=48):
    """The stretches of sound, split at runs of more than `gap` silent samples (1 ms)."""
    found = []
    i, n = 0, len(samples)
    while i < n:
        if samples[i] == 0:
            i += 1
            continue
        start = last = i
        while i < n and i - last <= gap:
            if samples[i] != 0:
                last = i
            i += 1
        found.append((start, last + 1))
        i = last + 1
    return found


def frequency(samples, start, end, rate=SAMPLE_RATE):
    """From the rising zero crossings, interpolated between samples."""
    crossings = []
    for k in range(start + 1, end):
        a, b = samples[k - 1], samples[k]
        if a < 0 <= b:
            crossings.append(k - 1 + (-a) / (b - a))
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def cpu_seconds(pid):
    """User and system time of the process so far, all its threads together, from
    /proc/PID/stat (in steps of a clock tick)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wakeups_by_thread(pid, seconds):
    """Each thread's wake-ups a second over the next seconds: {thread id: (name, rate)}. A wake-up
    is a voluntary context switch (the thread slept and was woken); the involuntary ones are
    other programs' load taking the core away, and are not counted."""
    def switches():
        counts = {}
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/comm") as f:
                    name = f.read().strip()
                with open(f"/proc/{pid}/task/{task}/status") as f:
                    counts[int(task)] = (name, sum(int(line.split()[1]) for line in f
                                                   if line.startswith("voluntary_ctxt_switches")))
            except FileNotFoundError:
                continue  # a thread that ended meanwhile
        return counts
    before = switches()
    time.sleep(seconds)
    after = switches()
    return {task: (name, (n - before.get(task, (name, 0))[1]) / seconds) for task, (name, n) in after.items()}
