#!/bin/sh
# Installs what is missing, builds everything with the sanitizers (leak checker on) and runs every
# test; builds everything again optimised, without sanitizers, and runs every test there too; then
# builds the programs holding threaded tests with ThreadSanitizer and runs those tests there. Both
# full builds make a warning in the project's own code an error. Arguments go to each ctest run.
# Each build is a preset of CMakePresets.json (asan, optimised, tsan), which a developer uses the
# same way: cmake --preset asan && cmake --build --preset asan && ctest --preset asan.
set -e
cd "$(dirname "$0")"
# A time scale outside the rule (scripts/time_scale.cmake) stops the run before anything is
# installed or built; the sh reader of the rule needs no cmake, which may be missing yet.
refusal=$(sh scripts/time_scale.sh) || {
    printf 'test.sh: %s\n' "$refusal" >&2
    exit 2
}
sh scripts/install-deps.sh
jobs=$(nproc)

# The folders are layers: fail at once on an include that goes up, before anything is built.
bash scripts/check_layers.sh

# The demo trees the tests copy are CTest fixtures (tests/support/CMakeLists.txt): each ctest run
# below writes them before the tests that copy them start.

# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer. Leaks of the system's libraries
# that the program cannot free are listed, with their reasons, in scripts/lsan.supp.
# Each ctest run goes through scripts/run_ctest.sh: one test per core, no load threshold (beside
# other work the tests go on, slower, instead of waiting in silence for the load to fall), and a
# time limit on every test (ctest --timeout, and each test's own, the demo trees' setup tests' and
# the benchmarks' included) three times its usual value, so that a hang fails with its name while
# a busy machine still passes.
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
sh scripts/run_ctest.sh --preset asan "$@"

# The optimised build: what a user builds by default (RelWithDebInfo), where inlining and the
# allocator's reuse of freed blocks differ from the sanitizer build. The benchmarks, which only
# need to keep compiling, are built once, in the sanitizer build above.
cmake --preset optimised >/dev/null
cmake --build --preset optimised -j"$jobs"
sh scripts/run_ctest.sh --preset optimised "$@"

# The ThreadSanitizer pass: every test of the programs that hold the code crossing threads (the
# platform's timer, events, semaphores, locks and presentation, the sound notification thread
# and streams, the movie player, the game's sound service, the cinematics mode) runs again
# built with ThreadSanitizer. A test added to one of these programs is covered without a flag;
# a new program of that kind is added to this list.
tsan_programs='platform_tests sound_tests player_tests kelsound_tests cinema_tests'
cmake --preset tsan >/dev/null
# shellcheck disable=SC2086
cmake --build --preset tsan -j"$jobs" --target $tsan_programs
# ctest knows the tests as Suite.Name: the suites come from each program's own list.
suites=$(for p in $tsan_programs; do build-tsan/bin/"$p" --gtest_list_tests; done |
    awk '/^[^ ]/ && $1 ~ /\.$/ { sub(/\.$/, "", $1); printf "%s%s", sep, $1; sep = "|" }')
sh scripts/run_ctest.sh --preset tsan -R "^($suites)\\."
