"""What the programs bring to a desktop: `cmake --install` gives exactly the expected tree,
desktop-file-validate, appstreamcli and mandoc find nothing to say about it, the manual page
tells the environment, files and exit statuses, the icons are indexed PNGs of the 16 colours
showing a chase, and `cpack -G DEB` makes a package that lintian accepts, with the same files,
hardened programs, and the same bytes from two clones at two paths, whose program started
from where the desktop entry points shows the intro. The build adds its hardening where a
packager's flags leave it out, and never against them."""

import configparser
import glob
import gzip
import io
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import tarfile
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

import pytest

import intro_test
from desktop import window_of, window_property
from harness import BUILD, PALETTE, PATIENCE, sanitized

# The installed tree and the package, not the code that runs: a sanitizer's build has
# nothing to add.
pytestmark = pytest.mark.skipif(sanitized(), reason="a sanitizer's build")

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = ["velmora", "velmora-nl", "velmora-lenient", "velmora-lenient-nl"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "share/metainfo/io.github.velmora.velmora.metainfo.xml"
MANUAL = "share/man/man1/velmora.1.gz"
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
    | {METAINFO, MANUAL, "share/doc/velmora/copyright", "share/doc/velmora/changelog.gz"})
EXPECTED_LINKS = {f"share/man/man1/{p}.1.gz": "velmora.1.gz" for p in PROGRAMS[1:]}

# What the manual page must tell: the environment the programs read, the files they read and
# write, and every status they end with.
MANUAL_ENVIRONMENT = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER",
                      "SDL_AUDIODRIVER", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                      "XCOMPOSECACHE", "HOME"}
MANUAL_FILES = {"$XDG_PICTURES_DIR/velmora-YYYYMMDD-HHMMSS.png", "~/.config/user-dirs.dirs",
                "$XDG_CACHE_HOME/velmora/compose/", "~/.cache/velmora/compose/"}
EXIT_STATUSES = {0, 1, 2, 70}

# hardening-check's lines that must say yes, and what the others may say instead: Debian 12's
# start files (crt1.o, crti.o) carry no control-flow protection mark, so the linker drops the
# programs' own; and where no stack frame is large there is no stack probe to find.
HARDENED = {"Position Independent Executable", "Stack protected", "Fortify Source functions",
            "Read-only relocations", "Immediate binding"}
HARDENING_LEFT = {
    "Control flow integrity": "no, not found!",
    "Stack clash protection": "unknown, no -fstack-clash-protection instructions found",
}


def run(command, timeout=120, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)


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


def manual_sections(page):
    """The page's sections (.Sh) by heading, as its source text."""
    parts = re.split(r"^\.Sh (.+)$", page, flags=re.M)
    return dict(zip(parts[1::2], parts[2::2]))


def check_manual_page(prefix):
    page = os.path.join(prefix, MANUAL)
    with gzip.open(page, "rt") as f:
        text = f.read()
    if shutil.which("mandoc"):
        result = run(["mandoc", "-Tlint", "-Wstyle"], input=text)
        assert result.returncode == 0 and not result.stdout + result.stderr, (
            result.stdout + result.stderr)
    # The page's own section is the one it is installed in.
    section = re.search(r"^\.Dt VELMORA (\d)$", text, re.M)
    assert section and f"/man{section.group(1)}/" in page, (section, page)
    names = run(["lexgrog", page])
    assert names.returncode == 0, names.stderr
    for program in PROGRAMS:
        assert f'"{program} - ' in names.stdout, names.stdout
    rendered = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="80")).stdout
    for word in ("--fullscreen", "--scale", "--mute", "--speed", "--help", "--version", "ESC",
                 "ENTER", "SPACE", "F1", "F4", "Alt+Enter", "PrintScreen", "Ctrl+Break"):
        assert word in rendered, f"the manual page does not mention {word}"
    # Each variable and status an entry (.It) of its own.
    sections = manual_sections(text)
    told = set(re.findall(r"^\.It Ev (\S+)$", sections.get("ENVIRONMENT", ""), re.M))
    assert MANUAL_ENVIRONMENT <= told, f"ENVIRONMENT leaves out {MANUAL_ENVIRONMENT - told}"
    files = sections.get("FILES", "")
    assert all(path in files for path in MANUAL_FILES), (
        f"FILES leaves out {[path for path in MANUAL_FILES if path not in files]}")
    told = {int(n) for n in re.findall(r"^\.It (\d+)$", sections.get("EXIT STATUS", ""), re.M)}
    assert told == EXIT_STATUSES, f"EXIT STATUS tells {sorted(told)}"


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


def check_hardening(path):
    said = run(["hardening-check", path]).stdout
    found = dict(line.strip().split(": ", 1) for line in said.splitlines()[1:])
    assert HARDENED <= set(found), f"hardening-check: {said}"
    not_hardened = {name: value for name, value in found.items()
                    if not value.startswith("yes") and HARDENING_LEFT.get(name) != value}
    assert not not_hardened, f"{os.path.basename(path)}: {not_hardened}"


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

        # The manual's section goes with the package's: Debian's games have section 6 and
        # /usr/games, the other programs section 1 and /usr/bin.
        games = run(["dpkg-deb", "-f", deb, "Section"]).stdout.strip() == "games"
        pages = {os.path.dirname(f) for f in files if f.startswith("share/man/")}
        assert pages == {f"share/man/man{6 if games else 1}"}, pages
        assert {f"{'games' if games else 'bin'}/{p}" for p in PROGRAMS} <= files

        lintian = run(["lintian", "--display-info", deb])
        problems = [line for line in lintian.stdout.splitlines()
                    if line[:2] in ("E:", "W:") or re.match(r"^\w: \S+: hardening-", line)]
        assert not problems, "\n".join(problems)

        root = os.path.join(out, "root")
        assert run(["dpkg-deb", "-x", deb, root]).returncode == 0
        for program in PROGRAMS:
            path = os.path.join(root, "usr/bin", program)
            described = run(["file", path]).stdout
            assert ", stripped" in described, described
            check_hardening(path)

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


def build_jobs(builds):
    """The -j, the descriptors and the environment of one of builds builds side by side: the
    make jobserver of scripts/test.sh's runner (in MAKEFLAGS), whose pipe a build must inherit,
    where this process still holds it; else a share of the runner's budget of jobs
    (VELMORA_JOBS) or of this machine's cores."""
    env = dict(os.environ)
    found = re.search(r"--jobserver-auth=(\d+),(\d+)", env.get("MAKEFLAGS", ""))
    if found:
        descriptors = tuple(int(n) for n in found.groups())
        try:
            for descriptor in descriptors:
                os.fstat(descriptor)
            return [], descriptors, env
        except OSError:
            pass
    env.pop("MAKEFLAGS", None)
    jobs = int(env.get("VELMORA_JOBS") or len(os.sched_getaffinity(0)))
    return [f"-j{max(1, jobs // builds)}"], (), env


def build_package(clone, commit, builds):
    """The package of commit built as the README builds it (the programs alone, the default
    build type) in a fresh clone at clone, one of builds side by side."""
    jobs, descriptors, env = build_jobs(builds)
    # The times from the sources themselves, as a user's cpack takes them.
    env.pop("SOURCE_DATE_EPOCH", None)
    build = os.path.join(clone, "build")
    for command in (["git", "clone", "--quiet", "--shared", "--no-checkout", SOURCE, clone],
                    ["git", "-C", clone, "checkout", "--quiet", "--detach", commit],
                    ["cmake", "-S", clone, "-B", build, "-DVELMORA_TESTS=OFF"],
                    ["cmake", "--build", build, *jobs],
                    ["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                     "-B", build]):
        result = run(command, timeout=500, env=env, pass_fds=descriptors)
        assert result.returncode == 0, f"{shlex.join(command)}: {result.stdout}{result.stderr}"
    debs = glob.glob(os.path.join(build, "*.deb"))
    assert len(debs) == 1, debs
    with open(debs[0], "rb") as f:
        return f.read()


def ar_members(deb):
    """The members of an ar archive: name, time and contents."""
    assert deb[:8] == b"!<arch>\n"
    position, members = 8, []
    while position < len(deb):
        header = deb[position:position + 60]
        size = int(header[48:58])
        members.append((header[:16].decode().strip(), int(header[16:28]),
                        deb[position + 60:position + 60 + size]))
        position += 60 + size + size % 2
    return members


def test_same_package_from_two_clones(tmp_path):
    commit = run(["git", "-C", SOURCE, "rev-parse", "HEAD"]).stdout.strip()
    assert commit, f"{SOURCE} is not a git clone"
    clones = [str(tmp_path / "one" / "velmora"), str(tmp_path / "two" / "a longer way" / "v")]
    with ThreadPoolExecutor(len(clones)) as pool:
        first, second = pool.map(build_package, clones, [commit] * 2, [2] * 2)
    same = first == second
    differing = [a[0] for a, b in zip(ar_members(first), ar_members(second)) if a != b]
    assert same, f"the packages of {commit} differ in {differing}"
    # Every time in it is the changelog's latest entry, not the build's.
    changed = int(run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "data/changelog"),
                       "-STimestamp"]).stdout)
    members = ar_members(first)
    assert {time for _, time, _ in members} == {changed}, [(n, t) for n, t, _ in members]
    data = next(body for name, _, body in members if name.startswith("data.tar"))
    with tarfile.open(fileobj=io.BytesIO(data)) as files:
        times = {member.name: member.mtime for member in files.getmembers()}
    assert set(times.values()) == {changed}, times


# The hardening flags of the build beside a packager's: the flags given (CXXFLAGS, LDFLAGS,
# CMAKE_BUILD_TYPE), and how often each flag of ours is then on the compiler's and the linker's
# command lines.
OUR_COMPILE_FLAGS = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection",
                     "-D_FORTIFY_SOURCE=2", "-fPIE"]
OUR_LINK_FLAGS = ["-Wl,-z,relro", "-Wl,-z,now", "-pie"]
DEBIAN_CXXFLAGS = ("-g -O2 -ffile-prefix-map=/build/velmora=. -fstack-protector-strong -Wformat "
                   "-Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2")  # with CPPFLAGS
REFUSING_CXXFLAGS = ("-O2 -fno-stack-protector -fno-stack-clash-protection -fcf-protection=none "
                     "-U_FORTIFY_SOURCE -fno-pie")
PACKAGER_CASES = [
    # name,             CXXFLAGS,          LDFLAGS,                              build type
    #                   compile counts,    link counts
    ("none",            "",                "",                                   None,
                        [1, 1, 1, 1, 1],   [1, 1, 1]),
    ("debug",           "",                "",                                   "Debug",
                        [1, 1, 1, 0, 1],   [1, 1, 1]),
    ("no -O",           "-g",              "",                                   "None",
                        [1, 1, 1, 0, 1],   [1, 1, 1]),
    ("dpkg-buildflags", DEBIAN_CXXFLAGS,   "-Wl,-z,relro",                       "None",
                        [1, 1, 1, 1, 1],   [1, 1, 1]),
    ("all refused",     REFUSING_CXXFLAGS, "-Wl,-z,norelro -Wl,-z,lazy -no-pie", None,
                        [0, 0, 0, 0, 0],   [0, 0, 0]),
]


def configured_flags(folder, cxxflags, ldflags, build_type):
    """The compiler's words for a source of the logic and the linker's for velmora, as the build
    would run them."""
    env = {k: v for k, v in os.environ.items() if k not in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS")}
    env.update(CXXFLAGS=cxxflags, LDFLAGS=ldflags)
    command = ["cmake", "-S", SOURCE, "-B", folder, "-DVELMORA_TESTS=OFF",
               "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
    if build_type:
        command.append(f"-DCMAKE_BUILD_TYPE={build_type}")
    result = run(command, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    with open(os.path.join(folder, "compile_commands.json")) as f:
        compile_command = next(entry["command"] for entry in json.load(f)
                               if "/src/chase/" in entry["file"])
    with open(os.path.join(folder, "src/programs/CMakeFiles/velmora.dir/link.txt")) as f:
        link_command = f.read()
    return shlex.split(compile_command), shlex.split(link_command)


def test_hardening_beside_a_packagers_flags(tmp_path):
    with ThreadPoolExecutor(len(PACKAGER_CASES)) as pool:
        configured = list(pool.map(lambda case: configured_flags(str(tmp_path / case[0]), *case[1:4]),
                                   PACKAGER_CASES))
    for (name, _, _, _, compile_counts, link_counts), (compile_words, link_words) in zip(
            PACKAGER_CASES, configured):
        assert [compile_words.count(f) for f in OUR_COMPILE_FLAGS] == compile_counts, (
            name, compile_words)
        assert [link_words.count(f) for f in OUR_LINK_FLAGS] == link_counts, (name, link_words)
