"""The session bus at the start (SDL's input methods and screen saver use it): a bus that exists
is used, whether named by DBUS_SESSION_BUS_ADDRESS or listening in XDG_RUNTIME_DIR; without
one, dbus-launch is asked when it is installed, and nothing is started when it is not."""

import os
import re
import stat
import subprocess

import pytest

import states
from harness import BUILD, PATIENCE, screen_when, wait_until

SESSION_CONFIG = "/usr/share/dbus-1/session.conf"


def base_env(display, tmp_path):
    """The display and nothing of this machine's own bus."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY")}
    env.update(DISPLAY=display.name, SDL_AUDIODRIVER="dummy", HOME=str(tmp_path))
    return env


def start_bus(socket_path):
    daemon = subprocess.Popen(["dbus-daemon", "--config-file", SESSION_CONFIG, "--nofork",
                               f"--address=unix:path={socket_path}"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: os.path.exists(socket_path), "dbus-daemon's socket")
    return daemon


def bus_peer_pids(address):
    """The process of every connection to the bus at address."""
    def call(method, *args):
        return subprocess.run(["dbus-send", f"--bus={address}", "--dest=org.freedesktop.DBus",
                               "--type=method_call", "--print-reply", "/org/freedesktop/DBus",
                               f"org.freedesktop.DBus.{method}", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    pids = set()
    for name in re.findall(r'string "(:[0-9.]+)"', call("ListNames")):
        found = re.search(r"uint32 (\d+)", call("GetConnectionUnixProcessID", f"string:{name}"))
        if found:
            pids.add(int(found.group(1)))
    return pids


def fake_dbus_launch(directory, record):
    """A dbus-launch that notes how it was run and finds no bus."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "dbus-launch")
    with open(path, "w") as script:
        script.write(f'#!/bin/sh\necho "$@" >> {record}\nexit 1\n')
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def ends_cleanly(display, velmora):
    # The intro is drawn once the window is there, and takes the keys.
    screen_when(display, states.intro_dots_shown, "the intro in the window")
    display.key("space")
    display.key("Escape")
    try:
        _, said = velmora.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        velmora.kill()
        raise AssertionError("ESC did not end the program")
    assert (velmora.returncode, said) == (0, ""), f"status {velmora.returncode}, said {said!r}"


@pytest.mark.parametrize("bus", ["named by DBUS_SESSION_BUS_ADDRESS", "in XDG_RUNTIME_DIR"])
def test_a_session_bus_that_exists_is_used(display, tmp_path, bus):
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    socket_path = str(runtime / "bus")
    daemon = start_bus(socket_path)
    try:
        env = base_env(display, tmp_path)
        if bus == "in XDG_RUNTIME_DIR":
            env["XDG_RUNTIME_DIR"] = str(runtime)
        else:
            env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket_path}"
        velmora = subprocess.Popen([os.path.join(BUILD, "velmora")], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            wait_until(lambda: velmora.pid in bus_peer_pids(f"unix:path={socket_path}"),
                       "the program's connection to the session bus")
            ends_cleanly(display, velmora)
        finally:
            if velmora.poll() is None:
                velmora.kill()
                velmora.wait()
    finally:
        daemon.terminate()
        daemon.wait(timeout=10)


@pytest.mark.parametrize("installed", [True, False], ids=["dbus-launch installed", "without dbus-launch"])
def test_without_a_session_bus_dbus_launch_is_asked_only_when_installed(display, tmp_path, installed):
    if not installed and any(os.access(os.path.join(d, "dbus-launch"), os.X_OK)
                                  for d in ["/usr/bin"] + os.environ.get("PATH", "").split(":") if d):
        pytest.skip("this machine has dbus-launch")
    record = tmp_path / "dbus-launch-runs"
    env = base_env(display, tmp_path)
    fake_bin = tmp_path / "bin"
    if installed:
        fake_dbus_launch(fake_bin, record)
    env["PATH"] = f"{fake_bin}:{env.get('PATH', '/usr/bin:/bin')}"
    trace = tmp_path / "trace"
    # strace sees every program the process and its children try to run.
    velmora = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=execve", "-o", str(trace),
                                os.path.join(BUILD, "velmora")], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        # The bus was asked for before the window showed the intro.
        ends_cleanly(display, velmora)
    finally:
        if velmora.poll() is None:
            velmora.kill()
            velmora.wait()
    tried = [line for line in trace.read_text().splitlines() if "dbus-launch" in line]
    if installed:
        assert record.exists() and "--autolaunch" in record.read_text(), "dbus-launch was not asked"
    else:
        assert tried == [], f"without dbus-launch the start still looked for it: {tried[:3]}"
