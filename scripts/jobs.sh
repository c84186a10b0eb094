# Sourced by the scripts that build: the -j of their builds and tests. Under scripts/test.sh a
# make jobserver (in MAKEFLAGS) shares one budget of jobs among all the builds that run side by
# side, and a build given a -j of its own would leave it; run alone, a build takes a job a core.
if [[ "${MAKEFLAGS:-}" == *--jobserver-auth=* ]]; then
  build_jobs=()
else
  build_jobs=(-j"$(nproc)")
fi
test_jobs=${VELMORA_JOBS:-$(nproc)}
