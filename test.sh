#!/bin/sh
# Installs what is missing, builds everything with the sanitizers and runs every test.
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
cd build-test && ctest --output-on-failure --timeout 120 -j"$(nproc)" "$@"
