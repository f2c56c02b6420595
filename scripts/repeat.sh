#!/bin/sh
# Do scripted runs repeat under load? Plays each named script RUNS times on the demo tree with
# --fixed-step and --seed 1, while CPU burners (and whatever else runs) load the machine, and
# compares each run's log, shots and audio (SDL's disk driver) byte for byte with the first run's.
#   scripts/repeat.sh [-n RUNS] [-l BURNERS] [-p PARALLEL] [-b BUILD] [SCRIPT...]
# RUNS: 30 by default. BURNERS: busy shell loops started for the whole time, as many as the
# machine has cores by default (0 for none). PARALLEL: runs at once, each on its own copy of the
# tree (1 by default). BUILD: the build folder (build-rel, configured RelWithDebInfo without tests
# when missing). SCRIPT: intro-skipped, intro-watched, cinematic, dialogue, demo (all by default).
# Prints, per script, how many runs matched the first and the range of wall times; the files of a
# run that differs are kept under BUILD/repeat/<script>/run-<n>/. Exits 1 when any run differed,
# failed or was killed after its time (TIMEOUT seconds, 300 by default).
set -e
cd "$(dirname "$0")/.."
runs=30
burners=$(nproc)
parallel=1
build=build-rel
while getopts n:l:p:b: option; do
    case $option in
    n) runs=$OPTARG ;;
    l) burners=$OPTARG ;;
    p) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- intro-skipped intro-watched cinematic dialogue demo
for name in "$@"; do
    case $name in
    intro-skipped | intro-watched | cinematic | dialogue | demo) ;;
    *)
        echo "repeat.sh: no script named $name" >&2
        exit 2
        ;;
    esac
done
timeout_seconds="${TIMEOUT:-300}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMORA_TESTS=OFF -DKELMORA_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-4}" >/dev/null
case $build in
/*) ;;
*) build="$PWD/$build" ;;
esac
work="$build/repeat"
rm -rf "$work"
mkdir -p "$work"
"$build/tools/mkdemo" "$work/tree" >/dev/null
slot1=$("$build/tools/demo_menu_point" bt_load1 800)

# The burners, stopped (by their own ids) however the script ends.
pids=""
stop_burners() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    pids=""
}
trap stop_burners EXIT
trap 'stop_burners; exit 130' INT TERM
i=0
while [ "$i" -lt "$burners" ]; do
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done

# The script's text, its fixed step, and what its tree changes.
script_text() {
    case $1 in
    intro-skipped)
        # Escape a second into the intro: it ends, the start page stays.
        printf '%s\n' "0 log demo: start" "500ms shot intro" "1000ms key-down Escape" "1040ms key-up Escape" \
            "3 expect-mode 6" "8 shot menus" "8 log demo: menus" "9 close"
        ;;
    intro-watched)
        # The intro to its end (passes stand still while it plays), a shot of each of its seconds.
        printf '%s\n' "0 log demo: start" "500ms shot second0" "1500ms shot second1" "2500ms shot second2" \
            "3500ms shot second3" "3 expect-mode 6" "3 shot menus" "4 close"
        ;;
    cinematic)
        # The intro skipped, a new game from the first slot; in view 1 a click on the north door
        # (which this tree's chapter makes play the first cinematic) plays its three seconds with
        # their sound and subtitles; the window closed once it is over.
        printf '%s\n' "0 log demo: start" "300ms key-down Space" "340ms key-up Space" "20 expect-mode 6" \
            "20 move-by -4000 -4000" "21 move-by $slot1" "22 click left" "28 expect-mode 3" "30 log demo: view 1" \
            "31 click left" "4000ms shot cine1" "5000ms shot cine2" "6000ms shot cine3" "7000ms shot cine4" \
            "8000ms log demo: after" "8000ms shot after" "8500ms close"
        ;;
    dialogue) cat "$work/tree/dialogue.script" ;;
    demo) cat "$work/tree/demo.script" ;;
    esac
}

script_step() {
    case $1 in
    dialogue) echo 40 ;;
    *) echo 20 ;;
    esac
}

prepare_tree() { # name folder
    cp -r "$work/tree" "$2"
    case $1 in
    cinematic)
        # The click on view 1's north door plays the first cinematic before the story moves on.
        sed -i 's|^/set(CHAPTER=1)\r$|/set(CINEMA=1)\r\n/set(CHAPTER=1)\r|' "$2/Datas/scenar/chapi600.con"
        ;;
    esac
    script_text "$1" >"$2/run.script"
}

# One run in the folder; writes its digest (one line per file) to the folder's digest file and
# its exit code and seconds to its status file.
run_once() { # name folder
    dir=$2
    rm -rf "$dir/shots" "$dir/audio.raw"
    rm -f "$dir"/Datas/*.log "$dir"/Datas/KeLog_* "$dir"/Datas/save/*
    start=$(date +%s.%N)
    code=0
    (cd "$dir" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw" \
        KELMORA_REGISTRY="$dir/registry.ini" KELMORA_LOCK_DIR="$dir" \
        KELMORA_DISCS="$dir/discs/cd1:$dir/discs/cd2:$dir/discs/cd3" \
        timeout -k 5 "$timeout_seconds" "$build/bin/kelmora3" --script run.script \
        --fixed-step "$(script_step "$1")" --seed 1 >"$dir/output.txt" 2>&1) || code=$?
    end=$(date +%s.%N)
    echo "$code $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')" >"$dir/status"
    (cd "$dir" && sha256sum Datas/kelmora3.log audio.raw shots/*.tga 2>&1 || true) >"$dir/digest"
}

failed=0
for name in "$@"; do
    base="$work/$name"
    mkdir -p "$base"
    slot=0
    while [ "$slot" -lt "$parallel" ]; do
        prepare_tree "$name" "$base/slot$slot"
        slot=$((slot + 1))
    done
    same=0 differ=0 bad=0 times=""
    n=1
    while [ "$n" -le "$runs" ]; do
        # A batch of PARALLEL runs at once, each on its own tree.
        batch=""
        slot=0
        while [ "$slot" -lt "$parallel" ] && [ "$n" -le "$runs" ]; do
            run_once "$name" "$base/slot$slot" &
            batch="$batch $!:$slot:$n"
            slot=$((slot + 1))
            n=$((n + 1))
        done
        for entry in $batch; do
            pid=${entry%%:*}
            rest=${entry#*:}
            slot=${rest%%:*}
            number=${rest#*:}
            wait "$pid" || true
            dir="$base/slot$slot"
            read -r code seconds <"$dir/status"
            times="$times $seconds"
            [ -f "$base/reference" ] || cp "$dir/digest" "$base/reference"
            if [ "$code" != 0 ]; then
                bad=$((bad + 1))
                echo "  $name run $number: exit code $code after ${seconds}s (kept in $base/run-$number)"
                rm -rf "$base/run-$number" && mkdir -p "$base/run-$number"
                cp -r "$dir/output.txt" "$dir/digest" "$dir/Datas/kelmora3.log" "$dir/shots" \
                    "$base/run-$number/" 2>/dev/null || true
            elif cmp -s "$dir/digest" "$base/reference"; then
                same=$((same + 1))
            else
                differ=$((differ + 1))
                echo "  $name run $number differs from run 1 in:" \
                    "$(diff "$base/reference" "$dir/digest" | sed -n 's/^> [0-9a-f]*  //p' | tr '\n' ' ')"
                rm -rf "$base/run-$number" && mkdir -p "$base/run-$number"
                cp -r "$dir/output.txt" "$dir/digest" "$dir/Datas/kelmora3.log" "$dir/shots" "$dir/audio.raw" \
                    "$base/run-$number/" 2>/dev/null || true
            fi
        done
    done
    files=$(wc -l <"$base/reference")
    range=$(echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n '1p;$p' | tr '\n' ' ')
    echo "$name: $same of $runs runs identical to run 1 ($files files: log, audio, shots), $differ differ," \
        "$bad failed; wall time ${range% }s (min max); load $(cut -d' ' -f1 /proc/loadavg)"
    [ "$differ" -eq 0 ] && [ "$bad" -eq 0 ] || failed=1
done
exit "$failed"
