#!/usr/bin/env python3
"""Runs every test suite of the project and tells what each did, in one table.

The suites of the shared phase run side by side. Their builds share one budget of jobs (one a
core, fewer where memory is short) through a make jobserver: each running suite is one job, as
a recipe of make is, and its builds' makes take their further jobs from the same pipe. The
suites of the alone phase (the checks of the program's own bounds on time) run after them, one
at a time, with the machine to themselves. Each suite writes its output to build/logs/<name>.log.

    python3 scripts/suites.py [NAME...]     (scripts/test.sh installs what is missing first)

VELMORA_JOBS sets the budget; VELMORA_CACHE names the compiler cache's folder, or "none" for
none. To add a suite, add a row to SUITES.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGS = os.path.join(ROOT, "build", "logs")
SHARED, ALONE = "shared", "alone"

# name, phase, command (run by bash from the top folder; {jobs} is the budget). The shared
# phase starts its suites in this order, the longest first, so that they end together.
# clang-format off
SUITES = [
    ("sanitizers", SHARED, "bash scripts/sanitize.sh"),
    ("builds",     SHARED, "bash scripts/builds.sh"),
    ("windows",    SHARED, "bash scripts/windows.sh --test"),
    ("site",       SHARED, "bash scripts/web.sh --build"),
    ("i686",       SHARED, "bash scripts/cross-test.sh i686"),
    ("aarch64",    SHARED, "bash scripts/cross-test.sh aarch64"),
    ("s390x",      SHARED, "bash scripts/cross-test.sh s390x"),
    ("wasm",       SHARED, "bash scripts/cross-test.sh wasm"),
    ("fuzzing",    SHARED, "bash scripts/fuzz.sh 30"),
    # On 15 cores, beside the other suites, starting the programs of build/ now and then failed
    # with EACCES for root (the files untouched); alone it never has. Until that is understood
    # the native suite runs first in the alone phase.
    ("native",     ALONE,  "bash scripts/native.sh"),
    ("timing",     ALONE,  "ctest --test-dir build -L timing --output-on-failure"),
    # The pages' frames are matched to the native screens of their moments: alone too.
    ("chromium",   ALONE,  "bash scripts/web.sh --test-only chromium"),
    ("firefox",    ALONE,  "bash scripts/web.sh --test-only firefox"),
    ("webkit",     ALONE,  "bash scripts/web.sh --test-only webkit"),
]
# clang-format on

# How a log tells its count of tests: each pattern's numbers are added up over the log.
COUNTS = [
    (re.compile(r"tests passed, \d+ tests? failed out of (\d+)"), 1),  # ctest
    (re.compile(r"^\S.*\[  PASSED  \] (\d+) tests?\."), 1),             # GoogleTest, run alone
    (re.compile(r"^\S.*\[  FAILED  \] (\d+) tests?, listed below"), 1),
    (re.compile(r"^# tests (\d+)$"), 1),                               # node --test
    (re.compile(r"^windows programs: =* ?(\d+) passed"), 1),             # its pytest, run alone
    (re.compile(r"^\w+: (?:\d+|\?) executions in \d+ s"), 0),           # a fuzzer's run
    (re.compile(r"^ThreadSanitizer: (\d+) sessions? ran"), 1),
]
TAIL_LINES = 60
GIB = 1 << 30


def job_budget():
    """One job a core this process may run on, and at most one per 1.5 GiB of memory (a C++
    compiler of the tests takes up to about 1 GiB)."""
    if os.environ.get("VELMORA_JOBS"):
        return max(1, int(os.environ["VELMORA_JOBS"]))
    cores = len(os.sched_getaffinity(0))
    with open("/proc/meminfo") as info:
        total = int(next(line for line in info if line.startswith("MemTotal:")).split()[1]) * 1024
    return max(1, min(cores, int(total / (1.5 * GIB))))


def compiler_cache():
    """What has every build compile through ccache, whose cache outside the clone is keyed by
    each compilation's preprocessed source, flags and compiler; VELMORA_CACHE=none (or no
    ccache) compiles everything afresh. The clone's own folder is left out of the key, so that
    another clone of the same sources finds it."""
    if os.environ.get("VELMORA_CACHE") == "none" or shutil.which("ccache") is None:
        return {}
    folder = os.environ.get("VELMORA_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "velmora", "ccache")
    return {"CMAKE_C_COMPILER_LAUNCHER": "ccache", "CMAKE_CXX_COMPILER_LAUNCHER": "ccache",
            "CCACHE_DIR": folder, "CCACHE_BASEDIR": ROOT, "CCACHE_NOHASHDIR": "true",
            "CCACHE_MAXSIZE": "8G"}


class Jobserver:
    """GNU make's jobserver: a pipe holding a token for each job beyond the first. A suite takes
    one to run (its makes run their first job on it) and gives it back when it ends."""

    def __init__(self, jobs):
        self.jobs = jobs
        self.read_end, self.write_end = os.pipe()
        os.write(self.write_end, b"+" * jobs)
        self.lock = threading.Lock()

    def environment(self):
        # make 4.3 reads this form; a -jN of a build's own would leave the jobserver.
        return {"MAKEFLAGS": f"-j{self.jobs} --jobserver-auth={self.read_end},{self.write_end}"}

    def take(self):
        # A make may have made the pipe non-blocking: wait for a token to read.
        while True:
            select.select([self.read_end], [], [])
            try:
                return os.read(self.read_end, 1)
            except BlockingIOError:
                continue

    def give(self, token):
        os.write(self.write_end, token)


def descendants(root):
    """The process ids under root (root included), from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def resident_bytes(pids):
    page = os.sysconf("SC_PAGE_SIZE")
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/statm") as statm:
                total += int(statm.read().split()[1]) * page
        except (OSError, IndexError, ValueError):
            pass
    return total


class MemoryWatch(threading.Thread):
    """The peak, sampled every second, of the memory resident in this run's processes together
    (shared pages counted in each, so a little above the truth)."""

    def __init__(self):
        super().__init__(daemon=True)
        self.peak = 0
        self.done = threading.Event()

    def run(self):
        while not self.done.wait(1.0):
            self.peak = max(self.peak, resident_bytes(descendants(os.getpid())))


class Suite:
    def __init__(self, name, phase, command):
        self.name, self.phase, self.command = name, phase, command
        self.log = os.path.join(LOGS, f"{name}.log")
        self.status = None
        self.seconds = self.cpu_seconds = 0.0

    def run(self, jobs, env, pass_fds=()):
        start = time.monotonic()
        command = self.command.format(jobs=jobs)
        with open(self.log, "w") as log:
            log.write(f"$ {command}\n")
            log.flush()
            process = subprocess.Popen(["bash", "-c", command], cwd=ROOT, env=env, stdout=log,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       pass_fds=pass_fds)
            # The processor time of the suite's processes, all that bash waited for included.
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        self.status = process.returncode
        self.seconds = time.monotonic() - start
        self.cpu_seconds = usage.ru_utime + usage.ru_stime

    def count(self):
        total = 0
        with open(self.log, errors="replace") as log:
            for line in log:
                for pattern, group in COUNTS:
                    found = pattern.search(line)
                    if found:
                        total += int(found.group(1)) if group else 1
        return total


def duration(seconds):
    minutes, seconds = divmod(round(seconds), 60)
    return f"{minutes} min {seconds:02d} s" if minutes else f"{seconds} s"


def run_shared(suites, jobs, env):
    server = Jobserver(jobs)
    env = dict(env, **server.environment())
    threads = []
    for suite in suites:
        token = server.take()  # a free job to run in, as make takes one for a recipe

        def run(suite=suite, token=token):
            try:
                suite.run(jobs, env, (server.read_end, server.write_end))
            finally:
                server.give(token)
                print(f"  {suite.name}: {'passed' if suite.status == 0 else 'FAILED'} in "
                      f"{duration(suite.seconds)}", flush=True)
        thread = threading.Thread(target=run)
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join()


def main(names):
    chosen = [Suite(*row) for row in SUITES if not names or row[0] in names]
    unknown = set(names) - {row[0] for row in SUITES}
    if unknown:
        print(f"suites.py: no suite {', '.join(sorted(unknown))} (there are "
              f"{', '.join(row[0] for row in SUITES)})", file=sys.stderr)
        return 2
    os.makedirs(LOGS, exist_ok=True)
    jobs = job_budget()
    # The suites' own set-up is done (scripts/test.sh ran scripts/setup.sh --tests).
    env = dict(os.environ, VELMORA_SET_UP="1", VELMORA_JOBS=str(jobs), **compiler_cache())
    env.pop("MAKEFLAGS", None)
    cache = f", compiled through {env['CCACHE_DIR']}" if "CCACHE_DIR" in env else ""
    print(f"Testing with {jobs} jobs{cache}; the logs are in {os.path.relpath(LOGS, ROOT)}/", flush=True)
    watch = MemoryWatch()
    watch.start()
    started = time.monotonic()
    run_shared([s for s in chosen if s.phase == SHARED], jobs, env)
    for suite in (s for s in chosen if s.phase == ALONE):
        suite.run(jobs, env)
        print(f"  {suite.name}: {'passed' if suite.status == 0 else 'FAILED'} in "
              f"{duration(suite.seconds)}", flush=True)
    watch.done.set()
    elapsed = time.monotonic() - started

    failed = [s for s in chosen if s.status != 0]
    for suite in failed:
        print(f"\n--- the end of {os.path.relpath(suite.log, ROOT)} ---")
        with open(suite.log, errors="replace") as log:
            print("".join(log.readlines()[-TAIL_LINES:]).rstrip())
    rows = [(s.name, "passed" if s.status == 0 else "FAILED", str(s.count()), duration(s.seconds),
             duration(s.cpu_seconds), os.path.relpath(s.log, ROOT)) for s in chosen]
    head = ("suite", "result", "tests", "time", "processor", "log")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    print()
    for row in [head] + rows:
        print("  ".join(cell.rjust(w) if i == 2 else cell.ljust(w)
                        for i, (cell, w) in enumerate(zip(row, widths))).rstrip())
    print(f"{duration(elapsed)} on {jobs} jobs, {watch.peak / GIB:.1f} GiB resident at the most")
    print(f"{len(chosen) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
