"""Without a display the program says so in one line and exits with status 1."""

import os
import subprocess

from harness import BUILD


def main():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_AUDIODRIVER"] = "dummy"
    for name in ("velmora", "velmora-nl", "velmora-lenient", "velmora-lenient-nl"):
        result = subprocess.run([os.path.join(BUILD, name)], env=env, capture_output=True,
                                timeout=10, stdin=subprocess.DEVNULL)
        lines = result.stderr.decode().splitlines()
        assert result.returncode == 1, f"{name}: status {result.returncode}"
        assert len(lines) == 1 and "display" in lines[0], f"{name}: {lines}"


if __name__ == "__main__":
    main()
    print("1 passed, 0 failed")
