#!/bin/sh
# Installs what is missing, builds everything with the sanitizers and runs every test; then builds
# the programs holding threaded tests with ThreadSanitizer and runs those tests there.
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
(cd build-test && ctest --output-on-failure --timeout 120 -j"$(nproc)" "$@")

# The ThreadSanitizer pass: every test of the programs that hold the code crossing threads (the
# platform's timer, events, semaphores, locks and presentation, the sound notification thread
# and streams, the movie player, the game's sound service, the cinematics mode) runs again
# built with ThreadSanitizer. A test added to one of these programs is covered without a flag;
# a new program of that kind is added to this list.
tsan_programs='platform_tests sound_tests player_tests kelsound_tests cinema_tests'
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKELMORA_TSAN=ON -DKELMORA_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-tsan -j"$(nproc)" --target $tsan_programs
# ctest knows the tests as Suite.Name: the suites come from each program's own list.
suites=$(for p in $tsan_programs; do build-tsan/bin/"$p" --gtest_list_tests; done |
    awk '/^[^ ]/ && $1 ~ /\.$/ { sub(/\.$/, "", $1); printf "%s%s", sep, $1; sep = "|" }')
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cd build-tsan && ctest --output-on-failure --timeout 120 -j"$(nproc)" -R "^($suites)\\."
