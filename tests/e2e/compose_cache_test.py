"""Xlib's Compose table (dead keys, compose sequences) is read at every start unless a cache of it
is kept; the program has Xlib keep one in the user's cache directory when no other is kept. Xlib
keeps none for root, so the program is run as the user nobody. A cache that Xlib finds broken
(a full disk leaves it empty) is made again, and no start says a word of it."""

import os
import pwd
import shutil
import subprocess
import tempfile

import pytest

import states
from harness import BUILD, PATIENCE, screen_when


def start_as(display, home, user, extra_env=None):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XCOMPOSECACHE", "XDG_CACHE_HOME")}
    env.update(DISPLAY=display.name, SDL_AUDIODRIVER="dummy", HOME=home, LANG="C.UTF-8", **(extra_env or {}))
    command = [os.path.join(BUILD, "velmora")]
    if user != "root":
        command = ["setpriv", f"--reuid={user}", "--regid=nogroup", "--clear-groups"] + command
    return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def run_to_the_window(display, home, user, extra_env=None):
    velmora = start_as(display, home, user, extra_env)
    try:
        screen_when(display, states.intro_dots_shown, "the intro in the window")
        display.key("space")
        display.key("Escape")
        _, said = velmora.communicate(timeout=PATIENCE)
        assert (velmora.returncode, said) == (0, ""), f"status {velmora.returncode}, said {said!r}"
    finally:
        if velmora.poll() is None:
            velmora.kill()
            velmora.wait()


def files_in(directory):
    return sorted(os.listdir(directory)) if os.path.isdir(directory) else []


CASES = [
    # (case, user, the home's own ~/.compose-cache, environment, where the cache is kept)
    ("a user without a cache", "nobody", False, {}, ".cache/velmora/compose"),
    ("XDG_CACHE_HOME", "nobody", False, {"XDG_CACHE_HOME": "{home}/cached"}, "cached/velmora/compose"),
    ("the user's own ~/.compose-cache", "nobody", True, {}, ".compose-cache"),
    ("XCOMPOSECACHE chosen by the user", "nobody", False, {"XCOMPOSECACHE": "{home}/chosen"}, "chosen"),
    ("root, for whom Xlib keeps none", "root", False, {}, None),
]


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("setpriv") is None,
                    reason="running the program as another user needs root")
@pytest.mark.parametrize("case, user, own_cache, extra_env, kept", CASES, ids=[c[0] for c in CASES])
def test_the_compose_table_is_cached_where_xlib_keeps_it(display, case, user, own_cache, extra_env, kept):
    if os.path.isdir("/var/cache/libx11/compose"):
        pytest.skip("this machine keeps a system-wide compose cache")
    home = tempfile.mkdtemp(prefix="velmora-home-")
    try:
        account = pwd.getpwnam(user)
        extra_env = {k: v.format(home=home) for k, v in extra_env.items()}
        for directory in [home] + ([os.path.join(home, ".compose-cache")] if own_cache else []) + \
                         ([extra_env["XCOMPOSECACHE"]] if "XCOMPOSECACHE" in extra_env else []):
            os.makedirs(directory, mode=0o755, exist_ok=True)
            os.chown(directory, account.pw_uid, account.pw_gid)
        run_to_the_window(display, home, user, extra_env)
        if kept is None:
            assert not os.path.exists(os.path.join(home, ".cache")), "a cache directory was made for root"
            return
        cached = files_in(os.path.join(home, kept))
        assert len(cached) == 1, f"no compose cache in {kept}: {cached}"
        ours = os.path.join(home, ".cache", "velmora")
        if not kept.endswith("velmora/compose"):
            assert not os.path.exists(ours), f"a cache of the program's own beside {kept}"
        else:
            assert oct(os.stat(os.path.join(home, kept)).st_mode & 0o777) == oct(0o700)
            # The next start reads it: the same file, not written again.
            written = os.stat(os.path.join(home, kept, cached[0])).st_mtime_ns
            run_to_the_window(display, home, user, extra_env)
            assert files_in(os.path.join(home, kept)) == cached
            assert os.stat(os.path.join(home, kept, cached[0])).st_mtime_ns == written
    finally:
        shutil.rmtree(home, ignore_errors=True)


# case, the cache file as a full disk or a damage leaves it, from the whole one
BROKEN_CACHES = [
    ("empty, as a full disk leaves it", lambda whole: b""),
    ("cut short", lambda whole: whole[:len(whole) // 2]),
    ("damaged", lambda whole: bytes(b ^ 0x5A for b in whole[:64]) + whole[64:]),
]


@pytest.mark.skipif(os.geteuid() != 0 or shutil.which("setpriv") is None,
                    reason="running the program as another user needs root")
@pytest.mark.parametrize("case, damage", BROKEN_CACHES, ids=[c[0] for c in BROKEN_CACHES])
def test_a_broken_compose_cache_is_made_again_without_a_word(display, case, damage):
    """Xlib says "Ignoring broken XimCache" at every start and keeps the file; each start here
    says nothing (run_to_the_window), and the cache is whole again afterwards."""
    if os.path.isdir("/var/cache/libx11/compose"):
        pytest.skip("this machine keeps a system-wide compose cache")
    home = tempfile.mkdtemp(prefix="velmora-home-")
    try:
        account = pwd.getpwnam("nobody")
        os.chmod(home, 0o755)
        os.chown(home, account.pw_uid, account.pw_gid)
        folder = os.path.join(home, ".cache", "velmora", "compose")
        run_to_the_window(display, home, "nobody")
        [name] = files_in(folder)
        with open(os.path.join(folder, name), "rb") as cache:
            whole = cache.read()
        with open(os.path.join(folder, name), "wb") as cache:
            cache.write(damage(whole))
        run_to_the_window(display, home, "nobody")
        run_to_the_window(display, home, "nobody")
        assert files_in(folder) == [name], f"{case}: {files_in(folder)}"
        with open(os.path.join(folder, name), "rb") as cache:
            assert cache.read() == whole, f"{case}: the cache was not made whole again"
    finally:
        shutil.rmtree(home, ignore_errors=True)
