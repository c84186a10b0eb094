"""Measures a Velmora program as a user runs it, on an Xvfb display of 640 x 480 x 24: the time
from start to the first frame on screen (read every millisecond by build/first_frame_probe,
bench/first_frame_probe.cpp), the CPU it uses at the intro, in a pause with the wait
on and at the parameter prompt, its peak memory, and the time ESC takes to end it. Prints a
Markdown table.

    python3 scripts/measure.py [--runs N] [--sound device|none] [PROGRAM]
    python3 scripts/measure.py --first-frame [--runs N] [--window-manager] [--user NAME] [PROGRAM]

With --first-frame only the start to the first frame is measured, N times, each on a display
of its own (with openbox running when --window-manager is given), and in every run the same
of its anchor, build/first_frame_anchor (bench/first_frame_anchor.cpp), a minimal SDL program
that opens the window and the sound device and shows one frame: the two take turns at going
first. With --user (as root) both run as that user, with a home of their own kept for all the
runs. The status is 1 when an empty black frame came first in any run of the program.

PROGRAM defaults to velmora in $VELMORA_BUILD, or else in build/.
"""

import argparse
import array
import contextlib
import ctypes
import os
import platform
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import desktop  # and their window manager
import harness  # the end-to-end tests' display and program

CPU_SECONDS = 5.0  # each CPU figure is the use over this long
TICKS = os.sysconf("SC_CLK_TCK")


class ScreenReader:
    """Reads the screen over one connection kept open, as xwd -root reads it but without
    starting a process for every look."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.connection = self.x11.XOpenDisplay(display.name.encode())
        if not self.connection:
            raise RuntimeError(f"cannot connect to {display.name}")
        self.root = self.x11.XDefaultRootWindow(self.connection)

    def close(self):
        self.x11.XCloseDisplay(self.connection)

    def screen(self):
        """The screen as 32-bit pixels 0x00RRGGBB, row by row."""
        all_planes, z_pixmap = 0xFFFFFFFFFFFFFFFF, 2
        image = self.x11.XGetImage(self.connection, self.root, 0, 0, 640, 480, all_planes, z_pixmap)
        try:
            i = image.contents
            if i.bits_per_pixel != 32 or i.bytes_per_line != 4 * i.width:
                raise RuntimeError(f"unexpected screen layout: {i.bits_per_pixel} bits, {i.bytes_per_line} bytes a row")
            pixels = array.array("I", ctypes.string_at(i.data, i.bytes_per_line * i.height))
            if (i.byte_order == 1) == (sys.byteorder == "little"):
                pixels.byteswap()
            return Screen(pixels, i.width)
        finally:
            self.x11.XDestroyImage(image)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, pixels, width):
        self.pixels = pixels
        self.width = width

    def count(self, rgb, first_row=0, last_row=None):
        part = self.pixels[first_row * self.width:None if last_row is None else (last_row + 1) * self.width]
        return part.count(rgb) + part.count(rgb | 0xFF000000)

    def shows_prompt(self):
        """Text in white on the first text row and nothing below the third: the parameter entry."""
        return self.count(0xFFFFFF, 0, 15) > 0 and self.count(0, 48) == len(self.pixels) - 48 * self.width


def run_seconds(pid):
    """The time on a CPU of the threads alive now, to the nanosecond, from their schedstat."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def context_switches(pid):
    """Each thread's name and its voluntary plus involuntary context switches so far."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except FileNotFoundError:
            continue
        counts[task] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]) +
                        int(fields["nonvoluntary_ctxt_switches"]))
    return counts


WAKEUPS = {}  # the last cpu_use's wake-ups a second of each thread, by name


def cpu_use(pid, server_pid):
    """Per cent of one core over CPU_SECONDS: the program from /proc/PID/stat and from its
    threads' schedstat, and the X server; the wake-ups a second of all its threads (each
    switch away from a thread counts as one wake-up of it), by thread in WAKEUPS."""
    readings = lambda: (harness.cpu_seconds(pid), run_seconds(pid), harness.cpu_seconds(server_pid), time.monotonic(),
                        context_switches(pid))
    before = readings()
    time.sleep(CPU_SECONDS)
    after = readings()
    elapsed = after[3] - before[3]
    WAKEUPS.clear()
    for task, (name, count) in after[4].items():
        rate = (count - before[4].get(task, (name, 0))[1]) / elapsed
        WAKEUPS[name] = WAKEUPS.get(name, 0) + rate
    return tuple(100 * (after[i] - before[i]) / elapsed for i in range(3)) + (sum(WAKEUPS.values()),
                                                                             dict(WAKEUPS))


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


class Started:
    """A program started as another user (through setpriv), ended by kill() as harness.Program."""

    def __init__(self, display, program, user, sound_env=None):
        env = dict(display.env, SDL_AUDIODRIVER="dummy", HOME=user.home, **(sound_env or {}))
        command = ["setpriv", f"--reuid={user.name}", f"--regid={user.gid}", "--clear-groups", program]
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        display.programs.append(self)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class User:
    """A user other than root with a home of its own, made for the measurement and removed after."""

    def __init__(self, name):
        account = pwd.getpwnam(name)
        self.name, self.gid = name, account.pw_gid
        self.home = tempfile.mkdtemp(prefix="velmora-measure-home-")
        os.chown(self.home, account.pw_uid, account.pw_gid)

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


def first_frame(display, program, probe, figures, notes, sound_env=None, user=None):
    """Starts the program and times its first frame on the screen: the probe reads the screen
    every millisecond from before the start until it shows the picture. Returns the program."""
    watcher = subprocess.Popen([probe, "10"], env=display.env, stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        raise RuntimeError("the first frame's probe could not read the screen")
    started = time.monotonic()
    if user is None:
        running = harness.Program(display, program, extra_env=sound_env)
    else:
        running = Started(display, program, user, sound_env)
    seen = watcher.stdout.readline().split()
    watcher.wait()
    if len(seen) != 3:
        raise RuntimeError(f"{os.path.basename(program)} showed no picture within 10 s")
    without, shown, black = (int(us) / 1e6 for us in seen)
    figures["first_frame_ms"] = 1000 * (shown - started)
    notes.append(f"first frame seen between {1000 * (without - started):.1f} and "
                 f"{1000 * (shown - started):.1f} ms")
    if black:
        figures["black_frame"] = True
        notes.append(f"an empty black frame was on the screen at {1000 * (black - started):.1f} ms, "
                     "before the first picture")
    return running


def measure_first_frame(program, probe, window_manager=False, sound_env=None, user=None):
    """The first frame alone, on a display of its own (with openbox framing the window when
    asked); the program is ended at once."""
    figures, notes = {}, []
    display = harness.Display(white_root=True)
    try:
        with desktop.window_manager(display) if window_manager else contextlib.nullcontext():
            first_frame(display, program, probe, figures, notes, sound_env, user)
    finally:
        display.close()
    return figures, notes


def measure_once(program, probe, sound_env=None):
    """One run from start to ESC; a figure that could not be reached is None, with a reason."""
    figures, notes = {}, []
    # A white root window, so that the program's black frame shows.
    display = harness.Display(white_root=True)
    reader = None
    try:
        reader = ScreenReader(display)
        running = first_frame(display, program, probe, figures, notes, sound_env)
        process = running.process

        # The intro: its tune is over well within two seconds, then the prompt blinks.
        time.sleep(2)
        intro = reader.screen().pixels
        (figures["intro_cpu"], figures["intro_run_cpu"], figures["intro_server_cpu"], figures["intro_wakeups"],
             figures["intro_threads"]) = cpu_use(process.pid, display.server.pid)

        # Any key ends the intro; once an image is there, "a" switches the wait on, and the
        # image after it stays on the screen until a key.
        display.key("x", delay=0)
        if not harness.wait_for(lambda: reader.screen().pixels != intro, 3):
            raise RuntimeError("the intro did not end")
        display.key("a", delay=0)
        time.sleep(2.5)
        paused = reader.screen().pixels
        (figures["pause_cpu"], figures["pause_run_cpu"], figures["pause_server_cpu"], figures["pause_wakeups"],
             figures["pause_threads"]) = cpu_use(process.pid, display.server.pid)
        if reader.screen().pixels != paused:
            notes.append("the screen changed during the pause: the wait was not on")
            figures["pause_cpu"] = figures["pause_run_cpu"] = figures["pause_server_cpu"] = None
            figures["pause_wakeups"] = None

        # ENTER opens the parameter entry; an empty answer takes each default.
        display.key("Return", delay=0)
        if harness.wait_for(lambda: reader.screen().shows_prompt(), 2):
            time.sleep(0.5)
            (figures["prompt_cpu"], figures["prompt_run_cpu"], figures["prompt_server_cpu"], figures["prompt_wakeups"],
             figures["prompt_threads"]) = cpu_use(process.pid, display.server.pid)
            for _ in range(3):
                display.key("Return", delay=0)
                time.sleep(0.3)
        else:
            notes.append("no parameter prompt appeared after ENTER")
            figures["prompt_cpu"] = figures["prompt_run_cpu"] = figures["prompt_server_cpu"] = None
            figures["prompt_wakeups"] = None
        time.sleep(2)  # the next image, and its pause with the wait still on

        figures["peak_memory_mb"] = peak_memory_mb(process.pid)
        # ESC is timed from the start of xdotool, so its own start-up is timed too.
        xdotool_started = time.monotonic()
        subprocess.run(["xdotool", "getmouselocation"], env=display.env, check=True,
                       stdout=subprocess.DEVNULL)
        figures["xdotool_ms"] = 1000 * (time.monotonic() - xdotool_started)
        pressed = time.monotonic()
        display.key("Escape", delay=0)
        status, took = running.wait(5, since=pressed)
        if status is None:
            figures["esc_exit_ms"] = None
            notes.append("ESC did not end the program within 5 s")
        else:
            figures["esc_exit_ms"] = 1000 * took
            if status != 0:
                notes.append(f"exit status {status} after ESC")
    finally:
        if reader is not None:
            reader.close()
        display.close()
    return figures, notes


def measure_anchor(program):
    """The idle anchor: a minimal SDL program with the same window and a prompt blinking twice a
    second, measured as the program is at its prompt."""
    display = harness.Display(white_root=True)
    try:
        process = subprocess.Popen([program], env=dict(display.env, SDL_AUDIODRIVER="dummy"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.5)
            figures = {}
            (figures["prompt_cpu"], figures["prompt_run_cpu"], figures["prompt_server_cpu"],
             figures["prompt_wakeups"], figures["prompt_threads"]) = cpu_use(process.pid, display.server.pid)
            return figures
        finally:
            process.kill()
            process.wait()
    finally:
        display.close()


def read_clock(build, clocks):
    """Notes the processor's clock now, as the benchmarks read it (tests/web/clock_ghz.cpp), where
    the build has it."""
    path = os.path.join(ROOT, build, "clock_ghz")
    if os.path.exists(path):
        clocks.append(float(subprocess.run([path], capture_output=True, text=True, check=True).stdout))


def clock_figure(clocks):
    if not clocks:
        return "the clock not read (no clock_ghz in the build)"
    return f"at {statistics.median(clocks):.2f} GHz ({min(clocks):.2f} to {max(clocks):.2f})"


def report_first_frame(program, anchor, probe, count, window_manager, sound_env, user_name, build):
    """The program and its anchor in turns, each run on a display of its own; the figures of
    both, and the program's lead or lag in the median of the runs' differences, with the clock
    read before every pair of runs and after the last."""
    user = User(user_name) if user_name else None
    times = {program: [], anchor: []}
    black = 0
    clocks = []
    try:
        for run in range(count):
            read_clock(build, clocks)
            for measured in (program, anchor) if run % 2 == 0 else (anchor, program):
                figures, notes = measure_first_frame(measured, probe, window_manager, sound_env, user)
                times[measured].append(figures["first_frame_ms"])
                if measured == program:
                    black += figures.get("black_frame", False)
                print(f"run {run + 1}, {os.path.basename(measured)}: {'; '.join(notes)}", file=sys.stderr)
        read_clock(build, clocks)
    finally:
        if user is not None:
            user.close()

    def spread(values):
        return f"{min(values):.1f} / {statistics.median(values):.1f} / {max(values):.1f} ms"

    differences = [ours - theirs for ours, theirs in zip(times[program], times[anchor])]
    conditions = ", ".join(filter(None, ["framed by openbox" if window_manager else "no window manager",
                                         f"as {user_name}" if user_name else "as root" if os.geteuid() == 0 else None]))
    print(f"start to first frame on screen, {conditions}, {count} run(s) each, in turns "
          f"(min / median / max): {os.path.basename(program)} {spread(times[program])}; "
          f"anchor {os.path.basename(anchor)} {spread(times[anchor])}; "
          f"{os.path.basename(program)} minus anchor, run by run: {spread(differences)}; "
          f"an empty black frame first in {black} run(s); {clock_figure(clocks)}")
    return 1 if black else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.environ.get("VELMORA_BUILD", "build")
    parser.add_argument("program", nargs="?", default=os.path.join(ROOT, build, "velmora"))
    parser.add_argument("--runs", type=int, default=1, help="runs to take the median of")
    parser.add_argument("--anchor", default=os.path.join(ROOT, build, "blinking_prompt"),
                        help="the idle anchor (bench/blinking_prompt.cpp), measured beside it")
    parser.add_argument("--sound", choices=["device", "none"], default="device",
                        help="with SDL's dummy sound device, or with none to be had")
    parser.add_argument("--first-frame", action="store_true",
                        help="measure only the start to the first frame, N runs")
    parser.add_argument("--window-manager", action="store_true",
                        help="with --first-frame: with openbox framing the window")
    parser.add_argument("--first-frame-anchor", default=os.path.join(ROOT, build, "first_frame_anchor"),
                        help="with --first-frame: the anchor (bench/first_frame_anchor.cpp), measured in turns")
    parser.add_argument("--user", help="with --first-frame, as root: run both as this user")
    args = parser.parse_args()
    sound_env = {"SDL_AUDIODRIVER": "no-such-driver"} if args.sound == "none" else None
    probe = os.path.join(ROOT, build, "first_frame_probe")
    if args.first_frame:
        if args.user and os.geteuid() != 0:
            parser.error("--user needs root")
        return report_first_frame(os.path.abspath(args.program), os.path.abspath(args.first_frame_anchor),
                                  probe, args.runs, args.window_manager, sound_env, args.user, build)
    anchors = [measure_anchor(args.anchor) for _ in range(args.runs)] if os.path.exists(args.anchor) else []

    runs = []
    clocks = []
    for run in range(args.runs):
        read_clock(build, clocks)
        figures, notes = measure_once(os.path.abspath(args.program), probe, sound_env)
        runs.append(figures)
        for note in notes:
            print(f"run {run + 1}: {note}", file=sys.stderr)

    def median(key):
        values = [r[key] for r in runs if r.get(key) is not None]
        return statistics.median(values) if values else None

    def spread(key, unit, digits=1):
        """min / median / max over the runs."""
        values = [r[key] for r in runs if r.get(key) is not None]
        if not values:
            return "not measured"
        return f"{min(values):.{digits}f} / {statistics.median(values):.{digits}f} / {max(values):.{digits}f} {unit}"

    def shown(value, unit, digits=1):
        return "not measured" if value is None else f"{value:.{digits}f} {unit}"

    def cpu(key):
        value, server = median(key + "_cpu"), median(key + "_server_cpu")
        if value is None:
            return "not measured"
        return f"{value:.1f} % (schedstat {spread(key + '_run_cpu', '%', 3)}; X server {server:.1f} %)"

    def wakeups(key):
        threads = {}
        for r in runs:
            for name, rate in (r.get(key + "_threads") or {}).items():
                threads.setdefault(name, []).append(rate)
        each = ", ".join(f"{name} {statistics.median(rates):.0f}" for name, rates in sorted(threads.items())
                         if statistics.median(rates) >= 0.5)
        return f"{spread(key + '_wakeups', 'a second', 0)} ({each})"

    with open("/proc/cpuinfo") as f:
        model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "?")
    print(f"{os.path.basename(args.program)} on Xvfb 640x480x24, {os.cpu_count()} cores, {model}, "
          f"{platform.system()} {platform.release()}; sound: {args.sound}; median of {args.runs} run(s); "
          f"CPU over {CPU_SECONDS:.0f} s from /proc/PID/stat, in steps of {100 / TICKS / CPU_SECONDS:.1f} %; "
          f"{clock_figure(clocks)}")
    print()
    print("| Figure | Measured | Goal |")
    print("|---|---|---|")
    print(f"| Start to first frame on screen (min / median / max) | {spread('first_frame_ms', 'ms', 0)} | below 30 ms |")
    print(f"| CPU at the intro | {cpu('intro')} | below 0.1 % of one core |")
    print(f"| CPU in a pause, wait on | {cpu('pause')} | below 0.1 % of one core |")
    print(f"| CPU at the parameter prompt | {cpu('prompt')} | below 0.1 % of one core |")
    print(f"| Wake-ups at the intro (by thread, median) | {wakeups('intro')} | at most 10 a second |")
    print(f"| Wake-ups in a pause | {wakeups('pause')} | at most 10 a second |")
    print(f"| Wake-ups at the prompt | {wakeups('prompt')} | at most 10 a second |")
    if anchors:
        runs, measured = anchors, runs
        print(f"| Anchor: a minimal SDL program with the window and a prompt blinking twice a second, CPU "
              f"| {cpu('prompt')} | — |")
        print(f"| Anchor's wake-ups | {wakeups('prompt')} | — |")
        runs = measured
    print(f"| Peak memory (VmHWM) | {shown(median('peak_memory_mb'), 'MB')} | below 40 MB |")
    print(f"| ESC to exit (xdotool's start included, {shown(median('xdotool_ms'), 'ms', 0)}) "
          f"| {spread('esc_exit_ms', 'ms', 0)} | below 10 ms |")


if __name__ == "__main__":
    sys.exit(main())
