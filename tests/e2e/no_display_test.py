"""Without a display the program says so in one line and exits with status 1."""

import pytest

from harness import PATIENCE, PROGRAMS


@pytest.mark.parametrize("name", PROGRAMS)
def test_without_a_display_one_line_and_status_1(program, name):
    started = program(name, display=None)
    status, _ = started.wait(PATIENCE)
    assert status is not None, f"{name} still runs 10 s later without a display"
    lines = started.stderr().splitlines()
    assert status == 1, f"{name}: status {status}"
    assert len(lines) == 1 and "display" in lines[0], f"{name}: {lines}"
