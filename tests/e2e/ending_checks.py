"""What the ending tests check a program with: the moment it ended, and whether anything of it
still runs."""

import os
import select
import time

from harness import BUILD, PATIENCE


def running_copies(name="velmora"):
    """Processes that run this build's program of that name."""
    program = os.path.realpath(os.path.join(BUILD, name))
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.path.realpath(f"/proc/{entry}/exe") == program:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def end_time(process, start, timeout=PATIENCE):
    """Seconds from start until the process ends, seen on its pid descriptor; None if it runs on."""
    fd = os.pidfd_open(process.pid)
    try:
        ready, _, _ = select.select([fd], [], [], max(0.0, start + timeout - time.monotonic()))
    finally:
        os.close(fd)
    return time.monotonic() - start if ready else None
