"""Fixtures of the Windows edition's tests under wine (scripts/windows.sh --test): the
end-to-end tests' helpers, a display, the programs under wine in the build's prefix or in one
of the test's own. VELMORA_BUILD names the Windows build, VELMORA_WINE_PREFIX its wine prefix,
VELMORA_RENDER_NATIVE the native program on the virtual machine (the reference screens)."""

import os
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

import harness  # noqa: E402

WINE_SH = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "wine.sh")
PREFIX = os.environ.get("VELMORA_WINE_PREFIX", os.path.join(harness.BUILD, "wine"))
RENDER_NATIVE = os.environ.get("VELMORA_RENDER_NATIVE", "render_native")


class WineProgram(harness.Program):
    """A program of the Windows build, under wine in a prefix."""

    def __init__(self, display, name, prefix=PREFIX, **options):
        self.prefix = prefix
        super().__init__(display, name, **options)

    def command(self, name, args):
        return ["bash", WINE_SH, self.prefix, os.path.join(harness.BUILD, name + ".exe"), *args]


def end_wine_server(prefix, environment=os.environ):
    """Ends the prefix's wine server, which writes its registry out as it ends. One started
    without a display keeps a desktop without one, on which no program opens a window."""
    for option in ("-k", "-w"):
        subprocess.run(["wineserver", option], env=dict(environment, WINEPREFIX=prefix),
                       timeout=harness.PATIENCE, check=False)


def prefix_with(folder, registry):
    """A wine prefix of the test's own: the build's registry with these .reg lines added, its
    drive C the build prefix's own (a prefix takes a quarter of a minute to make). The wine
    server that runs its programs stops with the test."""
    os.makedirs(folder)
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp", ".made"):
        shutil.copy2(os.path.join(PREFIX, name), folder)
    os.symlink(os.path.realpath(os.path.join(PREFIX, "drive_c")), os.path.join(folder, "drive_c"))
    shutil.copytree(os.path.join(PREFIX, "dosdevices"), os.path.join(folder, "dosdevices"), symlinks=True)
    changes = os.path.join(folder, "changes.reg")
    with open(changes, "w", encoding="utf-16") as f:
        f.write("Windows Registry Editor Version 5.00\n\n" + registry)
    without_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    subprocess.run(["bash", WINE_SH, folder, "regedit", "/S", changes], check=True,
                   timeout=harness.PATIENCE, env=without_display)
    end_wine_server(folder, without_display)
    return folder


def pytest_configure(config):
    # The end-to-end tests' mark, on the helpers this suite takes from their modules.
    config.addinivalue_line("markers", "timing: checks one of the program's own bounds on time")


@pytest.fixture(scope="session", autouse=True)
def wine_prefix():
    """The build's prefix, made once if the unit tests have not made it yet."""
    subprocess.run(["bash", WINE_SH, PREFIX, os.path.join(harness.BUILD, "velmora.exe"), "--version"],
                   check=True, capture_output=True, timeout=5 * harness.PATIENCE)
    end_wine_server(PREFIX)
    yield PREFIX


@pytest.fixture
def own_prefix(tmp_path):
    """own_prefix(registry) makes a prefix of the test's own with those registry lines."""
    made = []

    def make(registry):
        made.append(prefix_with(str(tmp_path / f"wine{len(made)}"), registry))
        return made[-1]
    yield make
    for prefix in made:
        end_wine_server(prefix)


@pytest.fixture
def display():
    with harness.Display() as server:
        yield server


@pytest.fixture
def program(display):
    """start(name, on=the test's display, prefix=the build's, env=None, args=()) starts a
    Windows program under wine, silent unless env says otherwise; whatever still runs at the end
    of the test is killed."""
    started = []

    def start(name="velmora", on=None, prefix=PREFIX, env=None, args=()):
        running = WineProgram(on or display, name, prefix=prefix, extra_env=env, args=args)
        started.append(running)
        return running
    yield start
    for running in started:
        running.kill()
