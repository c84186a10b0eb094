"""PrintScreen: the screen as it was at the press, saved as an indexed PNG whose palette entry n
is colour n, in the user's pictures folder (XDG_PICTURES_DIR, the user-dirs file, ~/Pictures or
the current folder), named by the time and said on standard error; to the program it stays a
key press. One picture a press, however long the key is held; a save that fails says why in one
line and leaves no file."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import pytest

import states
from harness import PALETTE, PATIENCE, screen_when, wait_until
from install_test import read_png

NAME = re.compile(r"velmora-\d{8}-\d{6}(-\d+)?\.png")


def pictures(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("velmora-")) \
        if os.path.isdir(folder) else []


def test_printscreen_saves_the_screen_at_the_press(display, program, tmp_path, sound_capture):
    folder = tmp_path / "pictures"
    folder.mkdir()
    velmora = program("velmora", env={"HOME": str(tmp_path), "XDG_PICTURES_DIR": str(folder)},
                      sound=sound_capture)
    states.to_images(display)
    offset = sound_capture.size()
    display.key("a")  # the wait after the next image: a picture that stays until a key
    states.beep_over(sound_capture, states.first_sound(sound_capture, offset, "the beep after the image"))
    screen = states.waiting_picture(display)
    display.key("Print")
    wait_until(lambda: len(pictures(folder)) == 1, "the picture saved")
    # The press ended the wait as any key does: another image follows.
    screen_when(display, lambda s: s != screen, "the next image after the press")
    # Two in the same second keep both. (Pressed within 2 ms of each other, SDL takes the
    # second for the key's repeat.)
    display.key("Print", "Print", delay=50)
    wait_until(lambda: len(pictures(folder)) == 3, lambda: f"three pictures saved: {pictures(folder)}")
    # ESC in the wait that follows the next images and their beeps; typed before, it would wait
    # for one more key.
    states.waiting_picture(display)
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, velmora.describe()

    names = pictures(folder)
    assert all(NAME.fullmatch(n) for n in names), names
    lines = velmora.said()
    said = "velmora: saved the screen as "
    assert all(line.startswith(said) for line in lines), lines
    saved = [line[len(said):] for line in lines]
    assert sorted(saved) == [str(folder / n) for n in names], lines
    width, height, colour_type, depth, palette, rows = read_png(saved[0])
    assert (width, height, colour_type, depth) == (640, 480, 3, 4), \
        f"{width} x {height}, colour type {colour_type}, {depth} bits"
    assert palette == PALETTE, "palette entry n is not colour n"
    assert rows == screen, "the picture is not the screen at the press"


def user_dirs(home):
    (home / ".config").mkdir()
    (home / "Bilder").mkdir()
    (home / "Pictures").mkdir()
    (home / ".config" / "user-dirs.dirs").write_text(
        '# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\n'
        'XDG_PICTURES_DIR="$HOME/Bilder"\n')
    return home / "Bilder", {}


def environment(home):
    (home / "Pictures").mkdir()
    (home / "Shots").mkdir()
    return home / "Shots", {"XDG_PICTURES_DIR": str(home / "Shots")}


def pictures_folder(home):
    (home / "Pictures").mkdir()
    return home / "Pictures", {}


def current_folder(home):
    # A pictures folder named that does not exist is passed over.
    return home / "work", {"XDG_PICTURES_DIR": str(home / "gone")}


@pytest.mark.parametrize("setup", [environment, user_dirs, pictures_folder, current_folder],
                         ids=lambda s: s.__name__)
def test_the_picture_goes_to_the_pictures_folder(display, program, tmp_path, setup):
    home = tmp_path / "home"
    home.mkdir()
    (home / "work").mkdir()
    expected, env = setup(home)
    velmora = program("velmora", env={"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                                      **env}, cwd=home / "work")
    screen_when(display, states.intro_dots_shown, "the intro")
    display.key("Print")
    wait_until(lambda: pictures(expected), lambda: f"a picture in {expected}; {velmora.describe()}")
    velmora.kill()
    assert [p for p in home.rglob("velmora-*.png")] == [expected / pictures(expected)[0]]


def as_user_nobody(folder):
    """The folder the user may not write: root may write anywhere, so as root the program runs
    as nobody."""
    folder.chmod(0o555)
    if os.geteuid() != 0:
        return [], ""
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"], ""


def on_a_full_disk(folder):
    """A tmpfs of 64 KiB over the folder, filled, in a mount namespace of the program's own
    (unshare -r: a user namespace makes the mount unprivileged, and as root it changes nothing)."""
    mount = f"mount -t tmpfs -o size=64k velmora-full {folder}"
    if subprocess.run(["unshare", "-rm", "sh", "-c", mount], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        pytest.skip("no mount namespace of our own can be made here (unshare -rm)")
    return ["unshare", "-rm"], f"{mount} || exit 125; head -c 1M /dev/zero > {folder}/filler 2>/dev/null; "


# case, what is done to the pictures folder (the command the program runs under and what it
# runs first), the reason said
FAILED_SAVES = [
    ("a full disk", on_a_full_disk, "No space left on device"),
    ("no write permission", as_user_nobody, "Permission denied"),
]


def listing_afterwards(folder, prefix, setup):
    """The program run under prefix by a shell that runs setup first and lists the folder once
    the program has ended (on standard output, which the program leaves empty), there where the
    program saw it, and ends with the program's status."""
    return prefix + ["sh", "-c", f'{setup}"$0" "$@"; s=$?; ls -A {folder}; exit $s']


@pytest.fixture
def open_folder():
    """A folder that any user may reach (pytest's own are the user's alone)."""
    base = pathlib.Path(tempfile.mkdtemp(prefix="velmora-pictures-"))
    base.chmod(0o755)
    yield base
    for folder in base.iterdir():
        folder.chmod(0o755)
    shutil.rmtree(base)


@pytest.mark.parametrize("case, prepare, reason", FAILED_SAVES, ids=[c[0] for c in FAILED_SAVES])
def test_a_failed_save_says_why_in_one_line_and_leaves_no_file(display, program, open_folder, case, prepare,
                                                               reason):
    folder = open_folder / "pictures"
    folder.mkdir()
    velmora = program("velmora", env={"HOME": str(folder), "XDG_PICTURES_DIR": str(folder)},
                      prefix=listing_afterwards(folder, *prepare(folder)), cwd="/")
    states.at_intro_prompt(display)
    # ESC at the prompt ends the program once the press before it has been taken.
    display.key("Print", "Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, f"{case}: {velmora.describe()}"
    left = [name for name in velmora.stdout().split() if name != "filler"]
    assert left == [], f"{case}: left {left}"
    lines = velmora.said()
    expected = re.compile(rf"velmora: cannot save the screen as {re.escape(str(folder))}/{NAME.pattern}: {reason}")
    assert len(lines) == 1 and expected.fullmatch(lines[0]), f"{case}: {lines}"


def test_printscreen_held_down_saves_one_picture(display, program, tmp_path):
    velmora = program("velmora", env={"HOME": str(tmp_path), "XDG_PICTURES_DIR": str(tmp_path)})
    settings = subprocess.run(["xset", "q"], env=display.env, capture_output=True, text=True, check=True).stdout
    delay, rate = map(int, re.search(r"auto repeat delay:\s+(\d+)\s+repeat rate:\s+(\d+)", settings).groups())
    states.at_intro_prompt(display)
    # Held down long enough for the server to repeat the key ten times; ESC after the repeats
    # ends the program at the prompt once all of them were taken.
    subprocess.run(["xdotool", "keydown", "Print", "sleep", str(delay / 1000 + 10 / rate), "keyup", "Print",
                    "key", "Escape"], env=display.env, check=True)
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, velmora.describe()
    assert len(pictures(tmp_path)) == 1, f"held down: {pictures(tmp_path)}"
    assert len(velmora.said()) == 1, velmora.said()
