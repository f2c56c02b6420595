#!/bin/sh
# Installs what is missing, builds in Release and starts the program.
# Arguments after "--" go to the program.
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKELMORA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
[ "$1" = "--" ] && shift

build/tools/fw_cpuinfo
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display found: running headless for 120 frames; the last frame goes to build/fw_demo.tga."
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    exec build/tools/fw_demo --frames 120 --screenshot build/fw_demo.tga "$@"
fi
exec build/tools/fw_demo "$@"
