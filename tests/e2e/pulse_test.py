"""The real velmora with a real sound server: a PulseAudio daemon that the test starts for
itself, with a null sink whose monitor the test records. The opening tune comes out with its
nine notes; ESC and SIGTERM end the program within half a second while the server is stopped
(SIGSTOP, as a stuck server is), and a server stopped before the start delays the window by a
second at most; when the server is killed the program goes on silently, and when it is started
again the next beep sounds.

The daemon is Debian's pulseaudio run as a user daemon in the test's own runtime folder
(XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and HOME in a temporary folder), with no configuration
script (-n) and only the two modules it needs. As root, as in CI, pulseaudio 16 only warns that
it is not meant to run as root and works as a user daemon; --system is not wanted (it would use
the system-wide socket and configuration). --exit-idle-time=-1 and --disallow-exit keep it up
with no client; --disable-shm=yes spares memfd blocks that a client of another user could not
map; the null sink has norewinds=1, or its monitor loses what the sink rewrites when a stream
starts. Clients get autospawn = no, so that no other daemon starts while the test's is away."""

import array
import os
import shutil
import signal
import subprocess
import sys
import time

import pytest

import states
import xlib
from ending_checks import end_time, running_copies
from harness import (PATIENCE, TICK_SECONDS, Display, Program, check_bound, frequency, screen_when, sounds,
                     wait_for, wait_until)

RATE = 48000
SINK = "velmora"
# The opening tune, l21o3cc+dd+ee-dd-c: each note at the timer's frequency over the whole
# divisor nearest below it, as the PC's speaker plays it.
TUNE_HZ = [523.25, 554.37, 587.33, 622.25, 659.26, 622.25, 587.33, 554.37, 523.25]
STRICT_TONES = [1193180 / (1193180 // f) for f in TUNE_HZ]
BEEP_HZ = 1175.0
BEEP_SECONDS = 31 * TICK_SECONDS


class PulseServer:
    """A pulseaudio daemon of the test's own, in a runtime folder of its own."""

    def __init__(self, folder):
        assert shutil.which("pulseaudio") and shutil.which("parec"), \
            "pulseaudio and pulseaudio-utils are not installed (bash scripts/setup.sh --tests)"
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        client_conf = os.path.join(folder, "client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.socket = os.path.join(runtime, "pulse", "native")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                        PULSE_RUNTIME_PATH=os.path.join(runtime, "pulse"), HOME=folder,
                        PULSE_SERVER=f"unix:{self.socket}", PULSE_CLIENTCONFIG=client_conf)
        self.log = open(os.path.join(folder, "pulseaudio.log"), "ab")
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
             f"--load=module-null-sink sink_name={SINK} rate={RATE} channels=1 norewinds=1",
             "--load=module-native-protocol-unix"],
            env=self.env, stdout=self.log, stderr=self.log)
        wait_until(lambda: self.pactl("info").returncode == 0, "pulseaudio to answer")

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=PATIENCE)

    def clients(self):
        return self.pactl("list", "short", "clients").stdout

    def kill(self):
        self.process.kill()
        self.process.wait()

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.kill()
        self.log.close()


class Recording:
    """The sink's monitor, from now until stop()."""

    def __init__(self, server, path):
        self.path = path
        self.process = subprocess.Popen(
            ["parec", "-d", f"{SINK}.monitor", f"--rate={RATE}", "--channels=1",
             "--format=s16le", "--latency-msec=20", "--raw"],
            env=server.env, stdout=open(path, "wb"), stderr=subprocess.DEVNULL)
        # Recording only once the stream is there, so nothing at the start is missed.
        wait_until(lambda: server.pactl("list", "short", "source-outputs").stdout.strip(),
                   "parec to connect")

    def size(self):
        return os.path.getsize(self.path)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            self.process.wait(timeout=10)
        samples = array.array("h")
        with open(self.path, "rb") as f:
            data = f.read()
        samples.frombytes(data[: len(data) // 2 * 2])
        if sys.byteorder != "little":
            samples.byteswap()
        return samples


def tune_notes(samples):
    """The pitch of each note of a recorded tune, in turn."""
    notes = []
    for start, end in sounds(samples):
        # A moment the server's stream ran dry on a busy machine splits a note, and may leave a
        # shred of a few samples: the tune's notes last 84 ms and no two like notes come in a
        # row, so a shred is no note and neighbours of one pitch are one note.
        f = frequency(samples, start, end)
        if end - start >= RATE // 100 and (not notes or abs(notes[-1] - f) >= 2):
            notes.append(f)
    return notes


def beeps(samples):
    """Seconds each beep sounds, in the order they sound. A moment the server's stream ran dry on
    a busy machine splits a beep with silence, and what follows it is played late, not lost:
    pieces that begin within two beeps' lengths of a beep's first are that beep."""
    found = []  # [first sample, samples sounding]
    for start, end in sounds(samples):
        if abs(frequency(samples, start, end) - BEEP_HZ) >= 0.01 * BEEP_HZ:
            continue
        if found and start - found[-1][0] < 2 * BEEP_SECONDS * RATE:
            found[-1][1] += end - start
        else:
            found.append([start, end - start])
    return [n / RATE for _, n in found]


@pytest.fixture
def server(tmp_path):
    s = PulseServer(str(tmp_path))
    yield s
    s.close()


@pytest.fixture
def display():
    with Display() as d:
        yield d


def client_env(server):
    """What a program needs to play through the test's server, as a desktop's programs play."""
    names = ("XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "HOME", "PULSE_SERVER", "PULSE_CLIENTCONFIG")
    return dict({name: server.env[name] for name in names}, SDL_AUDIODRIVER="pulseaudio")


@pytest.fixture
def program(display, server):
    p = Program(display, extra_env=client_env(server))
    yield p
    p.kill()


def stream_connected(server):
    return "velmora" in server.clients()


def to_waiting_image(display):
    """From the intro to an image that waits for a key after its beep (seen by the picture
    staying, since the sound may not be heard)."""
    states.to_images(display, "a")  # a letter ends the intro
    display.key("a")  # the wait on: the next image ends with the beep
    return states.waiting_picture(display)


def next_waiting_image(display, key, picture):
    """A key that ends the wait, and the next image, which waits again."""
    display.key(key)
    screen_when(display, lambda s: s != picture, f"a new image after {key}")
    return states.waiting_picture(display)


def test_tune_recorded(display, server, tmp_path):
    recording = Recording(server, str(tmp_path / "tune.raw"))
    program = Program(display, extra_env=client_env(server))
    try:
        states.at_intro_prompt(display)  # the tune has been played
        assert stream_connected(server), f"no stream on the server; the program {program.describe()}"
        # The tune's last note has left the server's buffers half a second of recording later.
        recorded = recording.size()
        wait_until(lambda: recording.size() > recorded + RATE, "the recording to go on past the tune")
    finally:
        program.kill()
    notes = tune_notes(recording.stop())
    print("tune:", ", ".join(f"{f:.1f}" for f in notes), "Hz")
    assert len(notes) == 9, f"{len(notes)} sounds recorded, not the tune's 9 notes"
    for n, (got, want) in enumerate(zip(notes, STRICT_TONES)):
        assert abs(got - want) < 2, f"note {n + 1}: {got:.1f} Hz, not {want:.1f} Hz"


def press_escape(display, program):
    with xlib.Connection(display) as keys:
        start = time.monotonic()
        keys.press("Escape")
    return start


def send_sigterm(display, program):
    start = time.monotonic()
    program.process.send_signal(signal.SIGTERM)
    return start


@pytest.mark.timing
@pytest.mark.parametrize("end", [press_escape, send_sigterm], ids=["ESC", "SIGTERM"])
def test_ends_with_the_server_stopped(display, server, program, end):
    picture = to_waiting_image(display)
    assert stream_connected(server), f"no stream on the server; the program {program.describe()}"
    server.process.send_signal(signal.SIGSTOP)
    # The device stops calling back; the timer goes on with the ticks, so the next image and
    # its beep still come, silently, and the program waits for a key again.
    next_waiting_image(display, "b", picture)
    assert program.process.poll() is None, f"the program {program.describe()}"
    start = end(display, program)
    elapsed = end_time(program.process, start)
    assert elapsed is not None, f"still running {PATIENCE:.0f} s after the end was asked for"
    print(f"{end.__name__} with the server stopped: {elapsed * 1000:.0f} ms to end")
    assert program.process.wait() == 0
    check_bound(elapsed < 0.5, f"{elapsed * 1000:.0f} ms to end")
    assert running_copies() == [], "a velmora process is still running"
    # The server, going on, sees the program's stream gone.
    server.process.send_signal(signal.SIGCONT)
    assert wait_for(lambda: not stream_connected(server)), "the stream stayed connected"


@pytest.mark.timing
def test_starts_with_the_server_stopped(display, server):
    """A sound server that does not answer delays the window by a second at most; the program
    runs silent, and SIGTERM ends it at once."""
    server.process.send_signal(signal.SIGSTOP)
    program = Program(display, extra_env=client_env(server))
    try:
        start = time.monotonic()
        screen_when(display, states.something_shown, lambda: f"the window; the program {program.describe()}")
        shown = time.monotonic() - start
        print(f"window shown {shown * 1000:.0f} ms after the start with the server stopped")
        check_bound(shown < 2.5, f"the window took {shown:.2f} s")
        states.at_intro_prompt(display)
        start = send_sigterm(display, program)
        elapsed = end_time(program.process, start)
        assert elapsed is not None, f"still running {PATIENCE:.0f} s after SIGTERM"
        check_bound(elapsed < 0.5, f"ending took {elapsed:.3f} s")
        assert program.process.wait() == 0
    finally:
        program.kill()


def test_sound_comes_back_with_the_server(display, server, program, tmp_path):
    picture = to_waiting_image(display)
    assert stream_connected(server), f"no stream on the server; the program {program.describe()}"
    server.kill()
    # Without a server the images and their beeps go on, silently.
    for key in ("b", "c"):
        picture = next_waiting_image(display, key, picture)
    assert program.process.poll() is None, f"the program {program.describe()}"

    server.start()
    recording = Recording(server, str(tmp_path / "back.raw"))
    # The first beep opens the device again as it starts and sounds from when it is open (about
    # 10 ms in; 40 ms under ThreadSanitizer); the one after it sounds whole.
    for key in ("d", "e"):
        picture = next_waiting_image(display, key, picture)
    samples = recording.stop()
    heard = beeps(samples)
    print("beeps after the server came back:", ", ".join(f"{b * 1000:.1f}" for b in heard), "ms")
    assert len(heard) == 2, f"{len(heard)} beeps recorded after the server came back"
    assert heard[0] > 0.005, f"the first beep back sounded for {heard[0] * 1000:.1f} ms only"
    assert abs(heard[1] - BEEP_SECONDS) < 0.002, f"the next beep lasted {heard[1] * 1000:.1f} ms"
    display.key("Escape")
    status, _ = program.wait(PATIENCE)
    assert status == 0, f"status {status}"

