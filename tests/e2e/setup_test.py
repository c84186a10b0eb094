"""scripts/setup.sh against a dpkg database of the test's own (DPKG_ADMINDIR) and stand-ins for
apt-get, dpkg and id on PATH, so that nothing is installed: another apt holding the lock is
waited for and said once, a package whose triggers are pending counts as installed, one that
is unpacked but not configured is configured, and a user who is not root is told the line."""

import os
import stat
import subprocess
import time

import pytest

from harness import wait_until

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP = os.path.join(ROOT, "scripts", "setup.sh")


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def status_entry(package, status):
    entry = (f"Package: {package}\nStatus: {status}\nVersion: 1\nArchitecture: all\n"
             "Maintainer: nobody\nDescription: a stand-in\n")
    if status.endswith("triggers-pending"):
        entry += "Triggers-Pending: man-db\n"
    if status.endswith("triggers-awaited"):
        entry += "Triggers-Awaited: man-db\n"
    return entry + "\n"


class FakeSystem:
    """A dpkg database and stand-in commands; every call of apt-get and dpkg is logged."""

    def __init__(self, folder):
        self.folder = folder
        self.admin = os.path.join(folder, "dpkg")
        self.bin = os.path.join(folder, "bin")
        self.log = os.path.join(folder, "calls.log")
        self.lock = os.path.join(folder, "lock-held")
        os.makedirs(os.path.join(self.admin, "info"))
        os.makedirs(os.path.join(self.admin, "updates"))
        os.makedirs(self.bin)
        open(os.path.join(self.admin, "available"), "w").close()
        self.set_statuses({})
        # Fails as apt does while another apt holds the lock (the file exists).
        lock_check = (f'if [ -e "{self.lock}" ]; then\n'
                      '  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by '
                      'process 4242 (apt-get)" >&2\n'
                      "  exit 100\nfi\n")
        write_tool(self.bin, "apt-get", f'echo "apt-get $*" >> "{self.log}"\n' + lock_check)
        write_tool(self.bin, "dpkg", f'echo "dpkg $*" >> "{self.log}"\n' + lock_check)
        self.user_id = 0
        write_tool(self.bin, "id", f'cat "{os.path.join(folder, "uid")}"\n')

    def set_statuses(self, statuses):
        with open(os.path.join(self.admin, "status"), "w") as f:
            f.writelines(status_entry(p, s) for p, s in statuses.items())

    def run(self, *args, uid=0, timeout=60):
        with open(os.path.join(self.folder, "uid"), "w") as f:
            f.write(f"{uid}\n")
        env = dict(os.environ, DPKG_ADMINDIR=self.admin, PATH=self.bin + ":" + os.environ["PATH"])
        return subprocess.Popen(["bash", SETUP, *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()


@pytest.fixture
def system(tmp_path):
    return FakeSystem(str(tmp_path))


def wanted_packages(system, args=()):
    """The packages setup.sh asks for on a system that has none of them."""
    system.set_statuses({})
    done = system.run(*args)
    done.communicate(timeout=60)
    installs = [c for c in system.calls() if c.startswith("apt-get install")]
    assert installs, f"setup.sh {' '.join(args)} installed nothing on an empty system"
    os.remove(system.log)
    return [word for word in installs[-1].split()[2:] if not word.startswith("-")]


def test_a_system_with_everything_installed_or_its_triggers_pending_installs_nothing(system):
    packages = wanted_packages(system)
    statuses = {p: "install ok installed" for p in packages}
    statuses[packages[0]] = "install ok triggers-pending"
    statuses[packages[1]] = "install ok triggers-awaited"
    system.set_statuses(statuses)
    done = system.run()
    out, err = done.communicate(timeout=60)
    assert done.returncode == 0, err
    assert system.calls() == [], f"setup.sh called {system.calls()} with everything installed"


def test_an_unpacked_package_is_configured_and_a_missing_one_installed(system):
    packages = wanted_packages(system)
    statuses = {p: "install ok installed" for p in packages}
    statuses[packages[0]] = "install ok unpacked"
    del statuses[packages[1]]
    system.set_statuses(statuses)
    done = system.run()
    _, err = done.communicate(timeout=60)
    assert done.returncode == 0, err
    calls = system.calls()
    assert "dpkg --configure -a" in calls, calls
    installs = [c for c in calls if c.startswith("apt-get install")]
    assert len(installs) == 1 and installs[0].split()[-1] == packages[1], calls


def test_another_apt_holding_the_lock_is_waited_for_and_said_once(system):
    packages = wanted_packages(system)
    system.set_statuses({p: "install ok installed" for p in packages[1:]})
    open(system.lock, "w").close()
    started = time.monotonic()
    running = system.run()
    # Several tries meet the lock before it is let go.
    wait_until(lambda: running.poll() is not None or
               sum(c.startswith("apt-get update") for c in system.calls()) >= 3,
               "setup.sh to try three times while the lock is held")
    assert running.poll() is None, running.communicate()
    os.remove(system.lock)
    out, err = running.communicate(timeout=60)
    assert running.returncode == 0, f"setup.sh ended with {running.returncode}: {err}"
    assert err.count("waiting for it to finish") == 1, f"the wait is not said once: {err!r}"
    assert "Could not get lock" not in err, f"apt's own lock message was shown: {err!r}"
    installs = [c for c in system.calls() if c.startswith("apt-get install")]
    assert installs and installs[-1].split()[-1] == packages[0], system.calls()
    assert time.monotonic() - started < 60


def test_another_failure_of_apt_stops_the_set_up_with_apt_s_message(system):
    packages = wanted_packages(system)
    system.set_statuses({p: "install ok installed" for p in packages[1:]})
    write_tool(system.bin, "apt-get", 'echo "E: Unable to locate package nonesuch" >&2\nexit 100\n')
    done = system.run()
    _, err = done.communicate(timeout=60)
    assert done.returncode == 100
    assert "Unable to locate package nonesuch" in err


@pytest.mark.parametrize("args", [(), ("--web",)], ids=["programs", "web"])
def test_a_user_who_is_not_root_is_told_what_to_install(system, args):
    packages = wanted_packages(system, args)
    system.set_statuses({p: "install ok installed" for p in packages[1:]})
    done = system.run(*args, uid=1000)
    _, err = done.communicate(timeout=60)
    assert done.returncode == 1
    assert "as root, or with sudo" in err, err
    assert f"apt-get install -y {packages[0]}" in err, err
    assert system.calls() == [], "setup.sh ran apt for a user who is not root"
