"""What the programs bring to a desktop: `cmake --install` gives exactly the expected tree,
desktop-file-validate, appstreamcli and mandoc find nothing to say about it, the icons are
indexed PNGs of the 16 colours showing a chase, and `cpack -G DEB` makes a package that
lintian accepts, with the same files, whose program started from where the desktop entry
points shows the intro."""

import configparser
import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

import pytest

import intro_test
from desktop import window_of, window_property
from harness import BUILD, PALETTE, PATIENCE, sanitized

# The installed tree and the package, not the code that runs: a sanitizer's build has
# nothing to add.
pytestmark = pytest.mark.skipif(sanitized(), reason="a sanitizer's build")

PROGRAMS = ["velmora", "velmora-nl", "velmora-lenient", "velmora-lenient-nl"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "share/metainfo/io.github.velmora.velmora.metainfo.xml"
# Name and Name[nl] of each desktop entry: a Dutch menu shows its own edition plainly.
NAMES = {
    "velmora": ("Velmora", "Velmora (Engels)"),
    "velmora-nl": ("Velmora (Nederlands)", "Velmora"),
    "velmora-lenient": ("Velmora (lenient)", "Velmora (Engels, soepel)"),
    "velmora-lenient-nl": ("Velmora (Nederlands, lenient)", "Velmora (soepel)"),
}

# Regular files of the install tree, relative to the prefix, and the links with their targets.
EXPECTED_FILES = (
    {f"bin/{p}" for p in PROGRAMS}
    | {f"share/applications/{p}.desktop" for p in PROGRAMS}
    | {f"share/icons/hicolor/{n}x{n}/apps/velmora.png" for n in ICON_SIZES}
    | {METAINFO, "share/man/man6/velmora.6.gz",
       "share/doc/velmora/copyright", "share/doc/velmora/changelog.gz"})
EXPECTED_LINKS = {f"share/man/man6/{p}.6.gz": "velmora.6.gz" for p in PROGRAMS[1:]}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache.read(), re.M).group(1)


def tree(root):
    """The regular files and the links under root, relative to it."""
    files, links = set(), {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                links[relative] = os.readlink(path)
            else:
                files.add(relative)
    return files, links


def read_png(path):
    """Width, height, colour type, bit depth, palette and rows of colour numbers of a
    non-interlaced indexed PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    position, chunks, idat = 8, {}, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        position += 12 + length
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    palette = [tuple(chunks[b"PLTE"][i:i + 3]) for i in range(0, len(chunks.get(b"PLTE", b"")), 3)]
    assert colour_type == 3 and interlace == 0, f"{path}: colour type {colour_type}"
    stride = (width * depth + 7) // 8
    raw, rows, previous = zlib.decompress(idat), [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, line = line[0], bytearray(line[1:])
        for i in range(stride):
            left = line[i - 1] if i >= 1 else 0
            up, corner = previous[i], previous[i - 1] if i >= 1 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        per_byte = 8 // depth
        rows.append([(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                     for x in range(width)])
    return width, height, colour_type, depth, palette, rows


def desktop_entry(path):
    parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


def check_install_tree(prefix):
    files, links = tree(prefix)
    assert files == EXPECTED_FILES, (
        f"missing {sorted(EXPECTED_FILES - files)}, unexpected {sorted(files - EXPECTED_FILES)}")
    assert links == EXPECTED_LINKS, links
    for program in PROGRAMS:
        assert os.access(os.path.join(prefix, "bin", program), os.X_OK), program


def check_desktop_entries(prefix):
    with open(os.path.join(prefix, METAINFO)) as f:
        metainfo = f.read()
    for program in PROGRAMS:
        path = os.path.join(prefix, "share/applications", f"{program}.desktop")
        result = run(["desktop-file-validate", path])
        assert result.returncode == 0 and not result.stdout + result.stderr, (
            f"{program}.desktop: {result.stdout}{result.stderr}")
        entry = desktop_entry(path)
        assert (entry["Name"], entry["Name[nl]"]) == NAMES[program], (program, dict(entry))
        assert entry["Exec"] == program and entry["Terminal"] == "false", dict(entry)
        assert entry["Comment"] and entry["Comment[nl]"] and entry["Keywords"], dict(entry)
        # The icon the entry names is in the theme at every size.
        for size in ICON_SIZES:
            icon = f"share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png"
            assert os.path.isfile(os.path.join(prefix, icon)), icon
        assert f'<launchable type="desktop-id">{program}.desktop</launchable>' in metainfo, program
        assert f"<binary>{program}</binary>" in metainfo, program


def check_metainfo(prefix):
    for command in (["appstreamcli", "validate", "--no-net", "--pedantic",
                     os.path.join(prefix, METAINFO)],
                    ["appstreamcli", "validate-tree", "--no-net", prefix]):
        result = run(command)
        said = result.stdout + result.stderr
        assert result.returncode == 0, said
        # Errors, warnings, notes and pedantic remarks each print a line with a tag.
        assert not re.search(r"^[EWIP]: ", said, re.M), said


def check_manual_page(prefix):
    page = os.path.join(prefix, "share/man/man6/velmora.6.gz")
    with gzip.open(page, "rt") as f:
        text = f.read()
    if shutil.which("mandoc"):
        result = run(["mandoc", "-Tlint", "-Wstyle"], input=text)
        assert result.returncode == 0 and not result.stdout + result.stderr, (
            result.stdout + result.stderr)
    names = run(["lexgrog", page])
    assert names.returncode == 0, names.stderr
    for program in PROGRAMS:
        assert f'"{program} - ' in names.stdout, names.stdout
    rendered = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="80")).stdout
    for word in ("--fullscreen", "--scale", "--mute", "--speed", "--help", "--version", "ESC",
                 "ENTER", "SPACE", "F1", "F4", "Alt+Enter", "PrintScreen", "Ctrl+Break",
                 "EXIT STATUS", "ENVIRONMENT", "DISPLAY", "SDL_AUDIODRIVER", "XDG_PICTURES_DIR",
                 "FILES", "velmora-YYYYMMDD-HHMMSS.png"):
        assert word in rendered, f"the manual page does not mention {word}"


def check_icons(prefix):
    for size in ICON_SIZES:
        path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/velmora.png")
        width, height, _, _, palette, rows = read_png(path)
        assert (width, height) == (size, size), (path, width, height)
        assert palette == PALETTE, f"{size} px: palette entry n is not colour n"
        # A chase of four points from the corners: the start ring in colour 8 along the edge,
        # the steps in the program's colour cycle, the final ring in 12, the centre left black.
        colours = {c for row in rows for c in row}
        far = size - 1
        assert [rows[0][0], rows[0][far], rows[far][0], rows[far][far]] == [8] * 4, size
        assert rows[size // 2][size // 2] == 0, f"{size} px: the centre is not black"
        assert {8, 9, 12} <= colours and 15 not in colours, (size, colours)
        if size >= 48:
            assert set(range(0, 15)) == colours, (size, colours)


def check_package(display, start_program):
    version, arch = project_version(), run(["dpkg", "--print-architecture"]).stdout.strip()
    with tempfile.TemporaryDirectory() as out:
        result = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                      "-B", out])
        assert result.returncode == 0, result.stdout + result.stderr
        debs = glob.glob(os.path.join(out, "*.deb"))
        assert [os.path.basename(d) for d in debs] == [f"velmora_{version}_{arch}.deb"], debs
        deb = debs[0]

        depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        for library in ("libc6", "libsdl2-2.0-0", "libstdc++6"):
            assert library in depends, f"Depends: {depends}"

        listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
        files = {line.split()[5][len("./usr/"):] for line in listing if line.startswith("-")}
        links = {line.split()[5][len("./usr/"):]: line.split()[7]
                 for line in listing if line.startswith("l")}
        assert files == EXPECTED_FILES, (
            f"missing {sorted(EXPECTED_FILES - files)}, unexpected {sorted(files - EXPECTED_FILES)}")
        assert links == EXPECTED_LINKS, links

        lintian = run(["lintian", deb])
        problems = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:")]
        assert not problems, "\n".join(problems)

        root = os.path.join(out, "root")
        assert run(["dpkg-deb", "-x", deb, root]).returncode == 0
        for program in PROGRAMS:
            described = run(["file", os.path.join(root, "usr/bin", program)]).stdout
            assert ", stripped" in described, described

        # Started as the menu would start it: the entry's Exec looked up on PATH.
        entry = desktop_entry(os.path.join(root, "usr/share/applications/velmora.desktop"))
        path = shutil.which(entry["Exec"], path=os.path.join(root, "usr/bin"))
        assert path == os.path.join(root, "usr/bin/velmora"), path
        program = start_program(path)
        _, prompt = intro_test.expected_cells("velmora")
        screen = intro_test.whole_screen(display, prompt)
        assert screen, f"the packaged velmora shows no intro: {program.describe()}"
        intro_test.check_picture(screen, "velmora")
        icon = window_property(display, window_of(display, program), "_NET_WM_ICON")
        assert "Icon (64 x 64)" in icon, f"the packaged velmora's window has no icon: {icon[:80]!r}"
        display.key("Escape")
        status, _ = program.wait(PATIENCE)
        assert status == 0, f"ESC at the intro: {program.describe()}"


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    """The build installed into a fresh prefix."""
    root = str(tmp_path_factory.mktemp("prefix"))
    result = run(["cmake", "--install", BUILD, "--prefix", root])
    assert result.returncode == 0, result.stdout + result.stderr
    return root


@pytest.mark.parametrize("check", [check_install_tree, check_desktop_entries, check_metainfo,
                                   check_manual_page, check_icons],
                         ids=lambda check: check.__name__[len("check_"):])
def test_installed_files(prefix, check):
    check(prefix)


def test_debian_package(display, program):
    check_package(display, program)
