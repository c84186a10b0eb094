"""PrintScreen: the screen as it was at the press, saved as an indexed PNG whose palette entry n
is colour n, in the user's pictures folder (XDG_PICTURES_DIR, the user-dirs file, ~/Pictures or
the current folder), named by the time and said on standard error; to the program it stays a
key press."""

import os
import re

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
    display.key("Print", "Print", delay=0)  # two in the same second keep both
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
