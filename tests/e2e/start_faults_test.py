"""Faults around the window and the sound, each one clear line (or none) and a sensible status:
no sound device through ALSA, --mute, too little memory for a thread, the window destroyed by
another client; a display that refuses the program, no Wayland compositor, too few descriptors
and the X server killed in the middle of the start, each named as such. (A killed display and a
killed window client: ending_test.)"""

import contextlib
import os
import resource
import select
import socket
import struct
import subprocess
import threading
import time

import pytest

import states
import xlib
from desktop import window_of
from faults_test import check_hold, tune_hold
from harness import BUILD, PATIENCE, Display, held_display_name, sanitized, screen_when


def end_with_escape(display, velmora):
    display.key("space")
    states.at_image(display)
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    return status, velmora.stderr()


@pytest.mark.timing
@pytest.mark.parametrize("driver", ["alsa", None], ids=["alsa", "default drivers"])
def test_without_a_sound_device_the_program_is_silent_and_says_nothing(display, program, driver):
    if os.path.exists("/dev/snd"):
        pytest.skip("this machine has a sound card")
    env = {"SDL_AUDIODRIVER": driver} if driver else {"SDL_AUDIODRIVER": ""}
    # Nothing answers for pulse either: a server address that does not exist.
    env["PULSE_SERVER"] = "unix:/nonexistent/velmora-test"
    velmora = program("velmora", env=env)
    check_hold("no device", tune_hold(display, velmora.started))
    status, said = end_with_escape(display, velmora)
    assert (status, said) == (0, ""), f"status {status}, said {said!r}"


@pytest.mark.timing
def test_mute_opens_no_device_and_keeps_the_timing(display, program, sound_capture):
    velmora = program("velmora", sound=sound_capture, args=["--mute"])
    check_hold("--mute", tune_hold(display, velmora.started))
    status, said = end_with_escape(display, velmora)
    assert (status, said) == (0, ""), f"status {status}, said {said!r}"
    assert not os.path.exists(sound_capture.path), "--mute opened the sound device"


@pytest.mark.skipif(sanitized(), reason="a sanitizer's shadow memory alone is larger than the limit")
def test_too_little_memory_for_a_thread_gives_one_line_and_status_1(display):
    limit = 40960 * 1024  # ulimit -v 40960

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    ended = subprocess.run([os.path.join(BUILD, "velmora")], env={**display.env, "SDL_AUDIODRIVER": "dummy"},
                           preexec_fn=limited, capture_output=True, text=True, timeout=10)
    lines = ended.stderr.splitlines()
    print(f"ulimit -v 40960: {lines}")
    assert ended.returncode == 1, f"status {ended.returncode}: {ended.stderr!r}"
    assert len(lines) == 1 and lines[0].startswith("velmora: "), lines


def in_the_intro(display):
    screen_when(display, states.intro_dots_shown, "the intro's dots")


@pytest.mark.parametrize("reach", [in_the_intro, states.to_images], ids=["in the intro", "in the images"])
def test_a_window_destroyed_by_another_client_gives_one_line_and_status_1(display, program, reach):
    velmora = program("velmora")
    window = int(window_of(display, velmora))
    reach(display)
    with xlib.Connection(display) as connection:
        connection.destroy(window)
    status, elapsed = velmora.wait(PATIENCE)
    lines = velmora.stderr().splitlines()
    assert status == 1, f"status {status}: {lines}"
    print(f"destroyed window: {lines}")
    assert len(lines) == 1 and lines[0].startswith("velmora: the display "), lines


INTERN_ATOM = 16  # the X request's opcode: the first SDL makes once Xlib has connected


def request_lengths(stream, byte_order):
    """The lengths in bytes of the whole X requests at the start of stream, with their opcodes."""
    found, at = [], 0
    endian = "<" if byte_order == "l" else ">"
    while len(stream) - at >= 4:
        opcode, length = stream[at], struct.unpack_from(endian + "H", stream, at + 2)[0]
        if length == 0:  # BIG-REQUESTS: the length follows in four bytes
            if len(stream) - at < 8:
                break
            length = struct.unpack_from(endian + "I", stream, at + 4)[0]
        if len(stream) - at < 4 * length:
            break
        found.append((opcode, 4 * length))
        at += 4 * length
    return found


def setup_length(stream):
    """The length of the client's connection setup at the start of stream, or None if not whole."""
    if len(stream) < 12:
        return None
    endian = "<" if stream[:1] == b"l" else ">"
    name, data = struct.unpack_from(endian + "HH", stream, 6)
    length = 12 + (name + 3) // 4 * 4 + (data + 3) // 4 * 4
    return length if len(stream) >= length else None


def ended_with_the_server(pump, client):
    with contextlib.suppress(OSError):  # the connections closed under it
        pump(client)


@contextlib.contextmanager
def killed_in_the_start(display):
    """A display name whose connections go on to the display's server until a client asks it for
    an atom: then the server is killed, with Xlib connected and SDL in the middle of its start."""
    with held_display_name() as (name, listener):
        listener.listen(8)
        server_address = f"\0/tmp/.X11-unix/X{display.number}"
        pairs = []

        def pump(client):
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(server_address)
            pairs.append((client, server))
            pending, set_up, byte_order = b"", False, "l"
            while True:
                readable, _, _ = select.select([client, server], [], [])
                if server in readable:
                    answer = server.recv(65536)
                    if not answer:
                        return
                    client.sendall(answer)
                if client in readable:
                    asked = client.recv(65536)
                    if not asked:
                        return
                    pending += asked
                    if not set_up:
                        length = setup_length(pending)
                        if length is None:
                            continue
                        byte_order, set_up = pending[:1].decode(), True
                        server.sendall(pending[:length])
                        pending = pending[length:]
                    whole = request_lengths(pending, byte_order)
                    for opcode, length in whole:
                        if opcode == INTERN_ATOM:
                            display.server.kill()
                            display.server.wait()
                            for pair in pairs:
                                for end in pair:
                                    end.close()
                            return
                        server.sendall(pending[:length])
                        pending = pending[length:]

        def accept():
            while True:
                try:
                    client, _ = listener.accept()
                except OSError:
                    return  # the holder closed
                threading.Thread(target=ended_with_the_server, args=(pump, client), daemon=True).start()

        threading.Thread(target=accept, daemon=True).start()
        yield name


# How each start fault is brought about: the environment's changes (None: unset) and the limit of
# descriptors, from the display (its server takes a cookie), a folder and the test's stack.

def wrong_cookie(display, folder, stack):
    other = str(folder / "other-cookie")
    subprocess.run(["xauth", "-q", "-f", other, "add", display.name, ".", os.urandom(16).hex()], check=True)
    return {"XAUTHORITY": other}, None


def no_cookie(display, folder, stack):
    return {"XAUTHORITY": str(folder / "none")}, None


def wayland_driver_without_a_compositor(display, folder, stack):
    return {"SDL_VIDEODRIVER": "wayland", "XDG_RUNTIME_DIR": str(folder)}, None


def wayland_display_not_there(display, folder, stack):
    return {"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": str(folder)}, None


def wayland_without_a_runtime_folder(display, folder, stack):
    return {"SDL_VIDEODRIVER": "wayland", "XDG_RUNTIME_DIR": None}, None


def descriptors(limit):
    return lambda display, folder, stack: ({}, limit)


def server_killed_in_the_start(display, folder, stack):
    name = stack.enter_context(killed_in_the_start(display))
    subprocess.run(["xauth", "-q", "-f", display.env["XAUTHORITY"], "add", name, ".", display.secret], check=True)
    return {"DISPLAY": name}, None


# case, how it is brought about, the one line (with the environment's names in braces)
START_FAULTS = [
    ("a wrong XAUTHORITY", wrong_cookie,
     "cannot open a window: the X display {DISPLAY} refused the connection: Invalid MIT-MAGIC-COOKIE-1 key"),
    ("no cookie for the display", no_cookie,
     "cannot open a window: the X display {DISPLAY} refused the connection: Authorization required, but no "
     "authorization protocol specified"),
    ("SDL_VIDEODRIVER=wayland without a compositor", wayland_driver_without_a_compositor,
     "cannot open a window: no Wayland compositor answers at {XDG_RUNTIME_DIR}/wayland-0 (No such file or "
     "directory)"),
    ("WAYLAND_DISPLAY naming a compositor that is not there", wayland_display_not_there,
     "cannot open a window: no Wayland compositor answers at {XDG_RUNTIME_DIR}/wayland-gone (No such file or "
     "directory)"),
    ("Wayland without XDG_RUNTIME_DIR", wayland_without_a_runtime_folder,
     "cannot open a window: no Wayland display: XDG_RUNTIME_DIR is not set"),
    ("ulimit -n 4", descriptors(4), "cannot open a window: too few file descriptors are free (ulimit -n 4)"),
    ("ulimit -n 5", descriptors(5), "cannot open a window: too few file descriptors are free (ulimit -n 5)"),
    ("the X server killed during the start", server_killed_in_the_start,
     "lost the connection to the display {DISPLAY}"),
]


@pytest.mark.parametrize("case, bring_about, line", START_FAULTS, ids=[c[0] for c in START_FAULTS])
def test_a_start_fault_gives_one_line_with_its_reason_and_status_1(tmp_path, case, bring_about, line):
    with Display(cookie=str(tmp_path / "cookie")) as display, contextlib.ExitStack() as stack:
        changes, limit = bring_about(display, tmp_path, stack)
        env = {**display.env, "SDL_AUDIODRIVER": "dummy", **changes}
        env = {name: value for name, value in env.items() if value is not None}

        def limited():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))

        started = time.monotonic()
        ended = subprocess.run([os.path.join(BUILD, "velmora")], env=env, preexec_fn=limited,
                               capture_output=True, text=True, timeout=PATIENCE)
        print(f"{case}: {time.monotonic() - started:.2f} s, {ended.stderr!r}")
        expected = "velmora: " + line.format(**env)
        assert (ended.returncode, ended.stderr.splitlines()) == (1, [expected]), \
            f"{case}: status {ended.returncode}, said {ended.stderr!r}"
