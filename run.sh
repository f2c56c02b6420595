#!/bin/sh
# Installs what is missing, builds in Release, writes the demo data tree into build/demo and
# starts the game on it. Every argument goes to the game (a leading "--" is dropped):
#   ./run.sh --seed 3      ./run.sh -- --seed 3
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ "${1:-}" = "--" ]; then shift; fi

build/tools/fw_cpuinfo
build/tools/mkdemo build/demo
# The game reads its data from the working directory and its registry from the demo's file.
cd build/demo
export KELMORA_REGISTRY="$PWD/registry.ini"
# The demo's three CDs, as the game's CD-ROM drives.
export KELMORA_DISCS="$PWD/discs/cd1:$PWD/discs/cd2:$PWD/discs/cd3"
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display found: playing the demo's script headless; its shots go to build/demo/shots/."
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    rm -rf shots
    status=0
    ../bin/kelmora3 --script demo.script --fixed-step 20 --seed 1 "$@" || status=$?
    echo "The game ended with code $status; its log is build/demo/Datas/kelmora3.log:"
    tail -n 20 Datas/kelmora3.log 2>/dev/null || true
    ls shots 2>/dev/null || true
    exit "$status"
fi
exec ../bin/kelmora3 "$@"
