#!/bin/bash
# Checks that ctest run as ./test.sh runs it (scripts/run_ctest.sh) runs every test of a small
# project while the machine's load is twice its cores. The run sees that load through
# /proc/loadavg in a mount namespace of its own, so the check needs no busy machine and leaves
# the real one alone.
#   check_ctest_under_load.sh             the check
#   check_ctest_under_load.sh --self-test the same run given a load threshold of the cores, with
#                                         which ctest starts no test: the check must report it
# Exits 77 (skipped) where no mount namespace can be made (unshare -rm).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tests=4

# Runs the small project's tests under the made-up load with run_ctest.sh and the given extra
# arguments; prints what went wrong and returns 1 unless all of them passed. The bound only ends
# a ctest that waits for ever: the verdict is the count of tests that ran.
check() {
    local cores load work passed
    cores=$(nproc)
    load=$((2 * cores))
    work=$(mktemp -d) || return 2
    mkdir "$work/src"
    cat > "$work/src/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(load_probe NONE)
enable_testing()
foreach(i RANGE 1 $tests)
    add_test(NAME probe.\${i} COMMAND \${CMAKE_COMMAND} -E true)
endforeach()
PROJECT
    if ! cmake -S "$work/src" -B "$work/build" > "$work/configure.log" 2>&1; then
        cat "$work/configure.log" >&2
        echo "the small project does not configure" >&2
        rm -rf "$work"
        return 2
    fi
    printf '%s.00 %s.00 %s.00 1/100 1\n' "$load" "$load" "$load" > "$work/loadavg"
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    (cd "$work/build" && timeout "$1" unshare -rm sh -c \
        'mount --bind "$1" /proc/loadavg && shift && exec sh "$@"' sh "$work/loadavg" \
        "$here/run_ctest.sh" "${@:2}") > "$work/ctest.log" 2>&1
    passed=$(grep -cE 'Test +#[0-9]+: probe\.[0-9]+ .* Passed' "$work/ctest.log")
    if [ "$passed" -ne "$tests" ]; then
        cat "$work/ctest.log" >&2
        echo "ctest ran $passed of $tests tests within ${1}s while the load was $load on $cores cores:" \
            "it waits for the load to fall" >&2
        rm -rf "$work"
        return 1
    fi
    echo "ctest ran its $tests tests while the load was $load on $cores cores"
    rm -rf "$work"
}

if ! unshare -rm true 2> /dev/null; then
    echo "no mount namespace can be made here (unshare -rm): the check is skipped" >&2
    exit 77
fi
if [ "${1:-}" = "--self-test" ]; then
    check 20 --test-load "$(nproc)" 2> /dev/null
    status=$?
    if [ "$status" -ne 1 ]; then
        echo "self-test: ctest given a load threshold was not reported as waiting (status $status)" >&2
        exit 1
    fi
    echo "self-test: ctest given a load threshold ran no test, and the check said so"
    exit 0
fi
check 120
