"""The Windows edition's real programs under wine on Xvfb: the intro pixel for pixel as the
native program draws it, a key and the first image, a parameter entry that gives three-point
images, ESC ending with status 0, and the window's close too; PrintScreen's PNG in a Pictures folder of Unicode name with
its path said whole; the window at 150 % display scaling; the command line; the opening tune
through a PulseAudio server of the test's own."""

import datetime
import os
import re
import subprocess
import time

import pytest

import states
import xlib
from conftest import RENDER_NATIVE
from ending_checks import end_time
from harness import PALETTE, PATIENCE, Display, screen_when, steady, wait_until
from install_test import project_version, read_png
from parameter_entry_test import outline_is_a_triangle
from pulse_test import PulseServer, Recording, STRICT_TONES, client_env, tune_notes

PROGRAMS = ["velmora", "velmora-lenient-nl"]
WIDTH, HEIGHT = 640, 480


def native_screens(name, times):
    """The native program's intro screens at these seconds after its start, each as bytes of
    colour numbers (render_native, the program on the virtual machine)."""
    drawn = subprocess.run([RENDER_NATIVE, name, "intro"], input="".join(f"{t}\n" for t in times).encode(),
                           capture_output=True, check=True, timeout=PATIENCE).stdout
    size = WIDTH * HEIGHT
    return [drawn[i:i + size] for i in range(0, len(drawn), size)]


def colour_bytes(screen, left=0, top=0, scale=1):
    """The picture at (left, top) on the screen, read one pixel of every scale x scale block."""
    return bytes(screen[top + scale * y][left + scale * x] & 255 for y in range(HEIGHT) for x in range(WIDTH))


def nearest_difference(shot, screens):
    """How many pixels the shot has apart from the native screen nearest to it, and the first."""
    best = min(screens, key=lambda s: sum(a != b for a, b in zip(s, shot)))
    apart = [i for i, (a, b) in enumerate(zip(best, shot)) if a != b]
    return f"{len(apart)} pixels apart from the nearest native intro screen" + (
        f", the first at ({apart[0] % WIDTH}, {apart[0] // WIDTH}): {shot[apart[0]]}, not {best[apart[0]]}"
        if apart else "")


def intro_as_native(display, name):
    """Waits for the intro's prompt and then for both of its colours, every screen seen being
    one of the native intro's."""
    native = set(native_screens(name, [t / 10 for t in range(0, 41)]))
    states.at_intro_prompt(display)
    seen = set()

    def both_colours():
        shot = colour_bytes(display.screen())
        assert shot in native, f"{name}: the intro is not the native one: {nearest_difference(shot, native)}"
        seen.add(shot)
        return len(seen) == 2
    wait_until(both_colours, f"{name}: the intro's prompt in its second colour")


def rows_with_text(screen):
    return [r for r in range(30) if any(v == 15 for line in screen[16 * r:16 * r + 16] for v in line)]


@pytest.mark.parametrize("name", PROGRAMS)
def test_intro_images_entry_and_escape(display, program, name):
    velmora = program(name)
    intro_as_native(display, name)
    states.to_images(display, "a")
    display.key("Return")
    screen_when(display, states.parameter_prompt_shown, "the parameter prompt after ENTER")
    # Each answer brings the next prompt a row below.
    for row, answer in enumerate(["3", "1000", "0.9"], start=1):
        display.type(answer)
        display.key("Return")
        if row < 3:
            screen_when(display, lambda s: rows_with_text(s)[-1:] == [row], f"the prompt after {answer}")
    states.at_image(display)
    display.key("a")  # the wait on: the next image stays
    screen = states.waiting_picture(display)
    assert outline_is_a_triangle(screen), f"{name}: the image after 3, 1000, 0.9 is not of a three-point ring"
    with xlib.Connection(display) as keys:
        start = time.monotonic()
        keys.press("Escape")
    elapsed = end_time(velmora.process, start)
    assert elapsed is not None, f"{name}: still running {PATIENCE:.0f} s after ESC"
    print(f"{name}.exe under wine: ESC to the end {elapsed * 1000:.0f} ms")
    assert velmora.process.wait() == 0, velmora.describe()


def windows_path(path):
    """A Linux path as wine's programs see it, on drive Z."""
    return "Z:" + str(path).replace("/", "\\")


def test_printscreen_saves_the_screen_in_a_unicode_folder(display, program, own_prefix, tmp_path):
    folder = tmp_path / "Bilder \u00e9\u20ac \U0001f600"
    folder.mkdir()
    # The Pictures folder moved, as Explorer's Properties > Location moves it.
    shown_as = windows_path(folder).replace("\\", "\\\\")
    prefix = own_prefix(
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n"
        f'"My Pictures"="{shown_as}"\n\n'
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
        f'"My Pictures"="{shown_as}"\n')
    velmora = program("velmora", prefix=prefix)
    states.to_images(display, "a")
    display.key("a")
    screen = states.waiting_picture(display)
    before = datetime.datetime.now().replace(microsecond=0)
    display.key("Print")
    saved = wait_until(lambda: os.listdir(folder), lambda: f"a picture in {folder}; the program {velmora.describe()}")
    after = datetime.datetime.now()
    states.waiting_picture(display)
    display.key("Escape")
    status, _ = velmora.wait(PATIENCE)
    assert status == 0, velmora.describe()

    assert len(saved) == 1, saved
    stamp = re.fullmatch(r"velmora-(\d{8}-\d{6})\.png", saved[0])
    assert stamp, saved
    taken = datetime.datetime.strptime(stamp.group(1), "%Y%m%d-%H%M%S")
    assert before <= taken <= after, f"named {taken}, taken between {before} and {after} local time"
    said = [line for line in velmora.said() if line.startswith("velmora: ")]
    assert said == [f"velmora: saved the screen as {windows_path(folder)}\\{saved[0]}"], said
    width, height, colour_type, depth, palette, rows = read_png(folder / saved[0])
    assert (width, height, colour_type, depth) == (640, 480, 3, 4), \
        f"{width} x {height}, colour type {colour_type}, {depth} bits"
    assert palette == PALETTE, "palette entry n is not colour n"
    assert rows == screen, "the picture is not the screen at the press"


def window_geometry(display, title="Velmora"):
    """Width, height, x and y of the program's window, or None while it has none."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=display.env, capture_output=True,
                          text=True, timeout=PATIENCE).stdout
    found = re.search(rf'"{title}": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree)
    return tuple(int(v) for v in found.groups()) if found else None


def test_window_at_150_percent_scaling_fits_in_real_pixels(own_prefix, program):
    """At 144 dots an inch the desktop of 1600 x 1200 real pixels holds the window at scale 2,
    each of its pixels a sharp block of 2 x 2."""
    prefix = own_prefix('[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:00000090\n')
    with Display(size="1600x1200") as large:
        program("velmora", on=large, prefix=prefix)
        # Made at 640 x 480, it gets the size that fits and its place after.
        wait_until(lambda: window_geometry(large), "the window")
        width, height, left, top = steady(lambda: window_geometry(large), 1.0, "the window in its place")
        assert (width, height) == (1280, 960), f"the window is {width} x {height}, not at scale 2"

        def at_scale_2(screen):
            return [v for y in range(top, top + height) for v in screen[y][left:left + width]] == [
                screen[top + 2 * (y // 2)][left + 2 * (x // 2)] for y in range(height) for x in range(width)]
        screen = screen_when(large, lambda s: states.intro_prompt_shown([row[left::2] for row in s[top::2]]),
                             "the intro's prompt")
        assert at_scale_2(screen), "the picture is not in sharp blocks of 2 x 2 pixels"
        shot = colour_bytes(screen, left, top, 2)
        native = native_screens("velmora", [t / 10 for t in range(0, 41)])
        assert shot in native, nearest_difference(shot, native)


@pytest.mark.parametrize("name, edition", [("velmora", "English edition, strict profile"),
                                           ("velmora-lenient-nl", "Dutch edition, lenient profile")])
def test_version_and_a_bad_option(program, name, edition):
    version = program(name, args=["--version"])
    status, _ = version.wait(PATIENCE)
    assert status == 0, version.describe()
    assert version.stdout().splitlines() == [f"{name} (Velmora) {project_version()}", edition]
    refused = program(name, args=["--bogus"])
    status, _ = refused.wait(PATIENCE)
    assert status == 2, refused.describe()
    assert refused.stdout() == ""
    assert refused.stderr().splitlines() == [f"{name}: unrecognized option '--bogus'",
                                            f"Try '{name} --help' for more information."]


def test_opening_tune_through_wasapi_into_pulseaudio(display, program, tmp_path):
    server = PulseServer(str(tmp_path))
    try:
        recording = Recording(server, str(tmp_path / "tune.raw"))
        velmora = program("velmora", env=dict(client_env(server), SDL_AUDIODRIVER="wasapi"))
        states.at_intro_prompt(display)
        # The tune's last note has left the server's buffers half a second of recording later.
        recorded = recording.size()
        wait_until(lambda: recording.size() > recorded + 48000, "the recording to go on past the tune")
        velmora.kill()
        notes = tune_notes(recording.stop())
    finally:
        server.close()
    print("tune under wine:", ", ".join(f"{f:.1f}" for f in notes), "Hz")
    assert len(notes) == 9, f"{len(notes)} sounds recorded, not the tune's 9 notes"
    for n, (got, want) in enumerate(zip(notes, STRICT_TONES)):
        assert abs(got - want) < 2, f"note {n + 1}: {got:.1f} Hz, not {want:.1f} Hz"


def test_closing_the_window_ends_with_status_0(display, program):
    velmora = program("velmora-lenient-nl")
    states.at_intro_prompt(display)
    # Windows turns Alt+F4 into the WM_CLOSE that the window's close button sends.
    start = time.monotonic()
    display.key("alt+F4")
    elapsed = end_time(velmora.process, start)
    assert elapsed is not None, f"still running {PATIENCE:.0f} s after the window was closed"
    assert velmora.process.wait() == 0, velmora.describe()
