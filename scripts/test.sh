#!/usr/bin/env bash
# Installs what is missing (Debian packages, the browser tests' npm packages), then runs every
# suite: side by side, their builds sharing one budget of jobs, then the checks of the
# program's own bounds on time with the machine to themselves; one table at the end, each
# suite's output in build/logs/. The suites are listed in scripts/suites.py; name some to run
# only those: bash scripts/test.sh native timing
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
exec python3 scripts/suites.py "$@"
