#!/usr/bin/env bash
# Keeps the folders layered: a file may include only headers of its own layer and of the layers
# below it. Libraries (platform, framework, raster, render3d, media) never include the game; the
# game's modules never include the program; the format writers never include the demo or the
# game. Tests, fuzzers and benchmarks may include anything.
#
#   scripts/check_layers.sh [ROOT]   checks the tree at ROOT (default: this checkout)
#   scripts/check_layers.sh --self-test   checks that a planted upward include is caught
set -euo pipefail

# allowed <folder>: the include prefixes a file under <folder> may use.
allowed() {
    local lib="platform/ framework/ raster/ render3d/ media/"
    case "$1" in
        platform/*) echo "platform/" ;;
        framework/*) echo "platform/ framework/" ;;
        raster/*) echo "platform/ framework/ raster/" ;;
        render3d/*) echo "platform/ framework/ raster/ render3d/" ;;
        media/*) echo "$lib" ;;
        game/program/*) echo "$lib game/" ;;
        game/*) echo "$lib game/kernel/ game/sound/ game/text/ game/sprite/ game/movie/ game/warp/ game/ui/ game/scene3d/ game/puzzles/" ;;
        tools/writers/*) echo "$lib tools/writers/" ;;
        # The demo's content follows the game's own tables (a puzzle's board, a world's views).
        tools/*) echo "$lib tools/ game/" ;;
        *) echo "*" ;;
    esac
}

check() {
    local root=$1
    cd "$root"
    # One pass over every include of every file: "file:line:text" lines, judged by awk with the
    # same table as allowed() above.
    local table
    table=$(for folder in platform/ framework/ raster/ render3d/ media/ game/program/ game/ tools/writers/ tools/; do
        printf '%s=%s\n' "$folder" "$(allowed "$folder"x)"
    done)
    local folders=()
    for folder in platform framework raster render3d media game tools; do
        [[ -d $folder ]] && folders+=("$folder")
    done
    ((${#folders[@]})) || return 0
    find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
        xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
        awk -v table="$table" '
            BEGIN {
                n = split(table, rows, "\n")
                for (i = 1; i <= n; i++) {
                    eq = index(rows[i], "=")
                    if (eq == 0) continue
                    folders[++count] = substr(rows[i], 1, eq - 1)
                    prefixes[count] = substr(rows[i], eq + 1)
                }
            }
            {
                colon = index($0, ":"); file = substr($0, 1, colon - 1)
                rest = substr($0, colon + 1); colon = index(rest, ":"); line = substr(rest, 1, colon - 1)
                include = rest; sub(/^[^"<]*["<]/, "", include); sub(/[">].*$/, "", include)
                if (index(include, "/") == 0) next   # a file of the same folder, or <vector>
                # An angle include counts when it names one of our folders (<game/...>); the
                # system headers (<sys/stat.h>, <SDL2/SDL.h>) are not layers of ours.
                if (rest ~ /include[[:space:]]*</ &&
                    include !~ /^(platform|framework|raster|render3d|media|game|tools)\//) next
                for (i = 1; i <= count; i++)         # the first folder that matches, as in allowed()
                    if (substr(file, 1, length(folders[i])) == folders[i]) break
                if (i > count) next
                split(prefixes[i], allowedPrefixes, " ")
                ok = 0
                for (k in allowedPrefixes)
                    if (substr(include, 1, length(allowedPrefixes[k])) == allowedPrefixes[k]) ok = 1
                if (!ok) { printf "%s:%s: includes %s, above its layer\n", file, line, include; bad = 1 }
            }
            END { exit bad }'
}

if [[ ${1:-} == --self-test ]]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/media/sound" "$tree/game/kernel" "$tree/game/program"
    printf '#include "game/kernel/file.h"\n' >"$tree/media/sound/up.cpp"
    printf '#include "game/program/frame.h"\n#include "media/sound/sound.h"\n' >"$tree/game/kernel/up.cpp"
    printf '#include "game/kernel/file.h"\n' >"$tree/game/program/down.cpp"
    printf '#include <game/ui/menu.h>\n#include <sys/stat.h>\n#include <vector>\n' >"$tree/media/sound/angle.cpp"
    if output=$(check "$tree"); then
        echo "self-test: the planted upward includes were not reported" >&2
        exit 1
    fi
    expected=$'media/sound/up.cpp:1: includes game/kernel/file.h, above its layer\ngame/kernel/up.cpp:1: includes game/program/frame.h, above its layer\nmedia/sound/angle.cpp:1: includes game/ui/menu.h, above its layer'
    sorted=$(sort <<<"$output")
    if [[ $sorted != "$(sort <<<"$expected")" ]]; then
        printf 'self-test: expected\n%s\ngot\n%s\n' "$expected" "$output" >&2
        exit 1
    fi
    echo "self-test: the upward includes (quoted and angled) reported, the downward and system ones passed"
    exit 0
fi

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if check "$root"; then
    echo "layers: every include goes to its own layer or below"
else
    exit 1
fi
