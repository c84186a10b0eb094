"""What the ending tests check a program with: the moment it ended, and whether anything of it
still runs."""

import ctypes
import os
import select
import time

from harness import BUILD, PATIENCE

# What the test's programs leave behind stays the test's child, not init's, so that it is
# found among the test's own processes while other tests run their programs beside it.
PR_SET_CHILD_SUBREAPER = 36
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def running_copies(name="velmora"):
    """The processes under this test's that run this build's program of that name."""
    program = os.path.realpath(os.path.join(BUILD, name))
    parents, running = {}, []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
                if os.path.realpath(f"/proc/{entry}/exe") == program:
                    running.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass

    def ours(pid):
        while pid > 1:
            if pid == os.getpid():
                return True
            pid = parents.get(pid, 0)
        return False
    return [pid for pid in running if ours(pid)]


def end_time(process, start, timeout=PATIENCE):
    """Seconds from start until the process ends, seen on its pid descriptor; None if it runs on."""
    fd = os.pidfd_open(process.pid)
    try:
        ready, _, _ = select.select([fd], [], [], max(0.0, start + timeout - time.monotonic()))
    finally:
        os.close(fd)
    return time.monotonic() - start if ready else None
