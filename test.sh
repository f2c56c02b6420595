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

# The ThreadSanitizer pass. One line per test program: the program, then a regular expression
# of the test names (Suite.Name) that cross threads. To add threaded tests, add a line.
tsan_tests='
platform_tests ^(Sync|SyncStress|Timer|TimerStress|SessionTest|DSoundOutput|DSoundStress|WaveOutTest|WaveOutStress)\.
sound_tests ^(StreamTest|FileLayerTest)\.
player_tests ^(VeskMovieTest|VeskMovieSoundTest|VeskMovieWaveTest)\.
kelsound_tests ^SoundServiceTest\.MusicStreams
cinema_tests ^CinemaTest\.
'
programs=$(echo "$tsan_tests" | awk 'NF { printf "%s ", $1 }')
names=$(echo "$tsan_tests" | awk 'NF { printf "%s(%s)", sep, $2; sep = "|" }')
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKELMORA_TSAN=ON -DKELMORA_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-tsan -j"$(nproc)" --target $programs
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cd build-tsan && ctest --output-on-failure --timeout 120 -j"$(nproc)" -R "$names"
