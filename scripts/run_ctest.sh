#!/bin/sh
# Runs ctest as ./test.sh runs each of its passes: as many tests at once as the machine has cores,
# each for at most 120 s unless it sets its own limit. There is no load threshold: beside other
# work the tests share the machine and go on, slower, rather than wait for a load that may never
# fall. The tests that keep more than one core busy (two games side by side) tell ctest so with
# PROCESSORS where they are registered, and ctest counts them against its -j; a test that runs
# more games at once than it counts as fails.
# The limits are there to catch a test that hangs, not one that shares the cores: every limit (the
# tests' own, the demo trees' setup tests' and the benchmarks' included, and that of each program
# a test starts) is KELMORA_TEST_TIME_SCALE times its usual value, 3 unless set, so that a machine
# running twice its cores of other work still passes. scripts/time_scale.cmake reads the factor,
# for ctest and the test programs alike: what it refuses stops the run here, with exit code 2.
#   scripts/run_ctest.sh [ctest arguments: a preset, -R ...]
scale=$(cmake -DUNSET=3 -P "$(dirname "$0")/time_scale.cmake") || exit 2
case $scale in
    '' | *[!0-9]*) # not the factor: the refusal
        printf 'run_ctest.sh: %s\n' "$scale" >&2
        exit 2
        ;;
esac
export KELMORA_TEST_TIME_SCALE="$scale"
exec ctest --timeout $((120 * scale)) -j"$(nproc)" "$@"
