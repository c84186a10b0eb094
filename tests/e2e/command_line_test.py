"""The real programs' command line: what they print, where, and the exit status, before any
window opens (they run without a display here, where opening one would fail with status 1).
The window options' effect on the window: window_test."""

import os
import re
import subprocess

import pytest

from harness import BUILD, PATIENCE
from install_test import project_version

VERSION = project_version()
HINT = "Try '{0} --help' for more information."

# program, arguments, status, the stream written to, its first line, its second line (or None)
CASES = [
    ("velmora", ["--help"], 0, "out", "Usage: velmora [OPTION]...", None),
    ("velmora-nl", ["-h"], 0, "out", "Usage: velmora-nl [OPTION]...", None),
    ("velmora", ["--he"], 0, "out", "Usage: velmora [OPTION]...", None),
    ("velmora", ["--version"], 0, "out", f"velmora (Velmora) {VERSION}", "English edition, strict profile"),
    ("velmora-nl", ["--version"], 0, "out", f"velmora-nl (Velmora) {VERSION}", "Dutch edition, strict profile"),
    ("velmora-lenient", ["--version"], 0, "out", f"velmora-lenient (Velmora) {VERSION}",
     "English edition, lenient profile"),
    ("velmora-lenient-nl", ["--version"], 0, "out", f"velmora-lenient-nl (Velmora) {VERSION}",
     "Dutch edition, lenient profile"),
    ("velmora", ["--bogus"], 2, "err", "velmora: unrecognized option '--bogus'", HINT),
    ("velmora-nl", ["-x"], 2, "err", "velmora-nl: invalid option -- 'x'", HINT),
    ("velmora", ["stray"], 2, "err", "velmora: unexpected argument 'stray'", HINT),
    ("velmora", ["--mute", "--", "--help"], 2, "err", "velmora: unexpected argument '--help'", HINT),
    ("velmora", ["--scale", "0"], 2, "err", "velmora: --scale needs a whole number from 1 to 16, not '0'", HINT),
    ("velmora", ["--scale=2.5"], 2, "err", "velmora: --scale needs a whole number from 1 to 16, not '2.5'", HINT),
    ("velmora", ["--speed"], 2, "err", "velmora: option '--speed' requires an argument", HINT),
    ("velmora", ["--mute=yes"], 2, "err", "velmora: option '--mute' doesn't allow an argument", HINT),
    ("velmora", ["--s", "2"], 2, "err",
     "velmora: option '--s' is ambiguous; possibilities: '--scale' '--speed'", HINT),
    # Options to run with: the machine starts, and finds no display.
    ("velmora", ["--fullscreen", "--scale", "2", "--mute", "--speed", "2000"], 1, "err",
     "velmora: cannot open a window: no display is available (set DISPLAY or WAYLAND_DISPLAY)", None),
]


@pytest.mark.parametrize("name, args, status, stream, first, second", CASES,
                         ids=[f"{c[0]} {' '.join(c[1])}" for c in CASES])
def test_the_command_line(program, name, args, status, stream, first, second):
    velmora = program(name, display=None, args=args)
    got, _ = velmora.wait(PATIENCE)
    out, err = velmora.stdout(), velmora.stderr()
    assert got == status, f"status {got}: {out!r} {err!r}"
    written, other = (out, err) if stream == "out" else (err, out)
    assert other == "", f"the other stream got {other!r}"
    lines = written.splitlines()
    assert lines and lines[0] == first, lines[:2]
    if second is not None:
        assert lines[1] == second.format(name), lines[:2]
    if stream == "err":
        assert len(lines) == (2 if second else 1), lines


def test_help_names_every_option_and_key():
    shown = subprocess.run([os.path.join(BUILD, "velmora"), "--help"], capture_output=True,
                           text=True, timeout=5).stdout
    for word in ("--fullscreen", "--scale N", "--mute", "--speed LINES", "--help", "--version",
                 "Alt+Enter", "PrintScreen", "ESC", "F4", "Exit status"):
        assert word in shown, f"--help does not mention {word}"
    assert re.search(r"0 when you end the program, 1 when the machine fails", shown)
