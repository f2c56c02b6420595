#!/bin/sh
# A long run of the real game, headless, under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/soak.sh [MINUTES] (30 by default)
# Plays generated input scripts on the demo tree, one run after the other, until the time is up:
# random turns, clicks on and off the zones, keys (Escape, Space, Return, letters, function keys),
# wheel and right clicks, saves and loads through the game menu; each run ends by closing the
# window. One run in four stays on the start page and its menus (the intro watched to its end, and
# the first slot loading the last run's latest save); the others skip the intro and start a new
# game, each in another of the demo's worlds and puzzle views, which the new game's chapter enters
# in turn. Reports crashes and failure codes, sanitizer reports, runs that stop drawing frames
# (killed after their time), memory that keeps growing, files left open, and the game's own
# shut-down report of what stayed allocated.
set -e
cd "$(dirname "$0")/.."
minutes="${1:-30}"
sh scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)" --target kelmora3 mkdemo demo_menu_point
soak="$PWD/build-test/soak"
rm -rf "$soak"
mkdir -p "$soak/runs"
build-test/tools/mkdemo "$soak/tree" >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A small quarantine: the sanitizer otherwise holds freed blocks back (up to 256 MB), which would
# read as memory that keeps growing.
export ASAN_OPTIONS=quarantine_size_mb=8 UBSAN_OPTIONS=print_stacktrace=1
# The leak checker runs as each run ends; the system libraries' own leaks are suppressed.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export KELMORA_REGISTRY="$soak/tree/registry.ini"
# The demo is a CD install: its new game asks for the second disc.
export KELMORA_DISCS="$soak/tree/discs/cd1:$soak/tree/discs/cd2:$soak/tree/discs/cd3"
chapter="$soak/tree/Datas/scenar/chapi600.con"
cp "$chapter" "$soak/chapi600.con"
# Where the new game starts, run after run: world file and view.
starts="demo.wam:1 LDMorts.wam:2 paleo.wam:5 pmagi.wam:10 mmarchd.wam:5 CFuner.wam:1 hoggar.wam:1
    interdim.wam:1 tourmagi.wam:39 LDMorts.wam:10 jardin.wam:19 couloir.wam:15 rhea.wam:10 pmagi.wam:111
    paleo.wam:40"
set -- $starts
nstarts=$#

# The menu buttons the saves and loads click (the demo tree's window is 800 wide).
sauver=$(build-test/tools/demo_menu_point bt_sauver 800)
oui=$(build-test/tools/demo_menu_point bt_oui 800)
charger=$(build-test/tools/demo_menu_point bt_charger 800)
ligne=$(build-test/tools/demo_menu_point ligne1 800)

# The start of the demo's own script: the intro skipped and a new game started from the first slot
# (without its checks of the mode: a view may open on a dialogue).
start_game() {
    awk '$1 ~ /ms$/ || ($1 ~ /^[0-9]+$/ && $1 < 30 && $2 != "shot" && $2 != "expect-mode")' "$soak/tree/demo.script"
}

# One script of $2 passes from seed $1, its events from pass $3: an event every few passes, then
# the window closed.
script() {
    awk -v seed="$1" -v passes="$2" -v first="$3" -v sauver="$sauver" -v oui="$oui" -v charger="$charger" \
        -v ligne="$ligne" 'BEGIN {
        srand(seed)
        split("Escape Space Return a s l m F1 F2 F5 F9 Up Down Left Right", keys, " ")
        pass = first
        while (pass < passes) {
            r = rand()
            if (r < 0.33) printf "%d move-by %d %d\n", pass, int(rand() * 1600) - 800, int(rand() * 400) - 200
            else if (r < 0.93 && r >= 0.87) {
                # A save or a load: Escape for the game menu, its button, then yes on the
                # save page or the first line of the load page.
                save = rand() < 0.5
                printf "%d key-down Escape\n%d key-up Escape\n", pass, pass + 1
                printf "%d move-by -4000 -4000\n%d move-by %s\n%d click left\n", pass + 10, pass + 11,
                    save ? sauver : charger, pass + 13
                printf "%d move-by -4000 -4000\n%d move-by %s\n%d click left\n", pass + 60, pass + 61,
                    save ? oui : ligne, pass + 63
                pass += 64
            } else if (r < 0.6) {
                printf "%d move %d %d\n", pass, int(rand() * 800), int(rand() * 600)
                printf "%d click left\n", pass + 1
            } else if (r < 0.8) {
                k = keys[1 + int(rand() * 15)]
                printf "%d key-down %s\n%d key-up %s\n", pass, k, pass + 1, k
            } else if (r < 0.87) printf "%d wheel %d\n", pass, rand() < 0.5 ? -1 - int(rand() * 3) : 1 + int(rand() * 3)
            else printf "%d click right\n", pass
            pass += 2 + int(rand() * 40)
        }
        printf "%d close\n", passes
    }'
}

end=$(( $(date +%s) + minutes * 60 ))
run=0
problems=0
while [ "$(date +%s)" -lt "$end" ]; do
    run=$((run + 1))
    dir="$soak/runs/$run"
    mkdir -p "$dir"
    if [ $((run % 4)) -eq 1 ]; then
        cp "$soak/chapi600.con" "$chapter"
        script "$run" 6000 5 >"$dir/input.script"
        echo "run $run: the start page and its menus" >"$dir/start.txt"
    else
        eval "place=\${$(( (run - 2 - (run - 1) / 4) % nstarts + 1 ))}"
        wam=${place%:*}
        vue=${place#*:}
        # The first slot starts a new game only while it holds no save.
        rm -f "$soak/tree/Datas/save/game1_"*
        sed "/^\/INIT/,/^\/FININIT/{s/(CHANGEWAM=demo\.wam)/(CHANGEWAM=$wam)/;s/(VUE=1)/(VUE=$vue)/;}" \
            "$soak/chapi600.con" >"$chapter"
        { start_game; script "$run" 6000 40; } >"$dir/input.script"
        echo "run $run: a new game in $wam view $vue" >"$dir/start.txt"
    fi
    rm -f "$soak/tree/Datas/kelmora3.log"
    (cd "$soak/tree" && exec ../../bin/kelmora3 --script "$dir/input.script" --fixed-step 20 --seed "$run" \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
    pid=$!
    # Memory and open files every two seconds; a run that outlives ten minutes has stopped.
    : >"$dir/samples.txt"
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status" 2>/dev/null || true)
        fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
        [ -n "$rss" ] && echo "$waited $rss $fds" >>"$dir/samples.txt"
        sleep 2
        waited=$((waited + 2))
        if [ "$waited" -ge 600 ]; then
            echo "run $run: no end after 600 s (frames stopped?): killed"
            kill -9 "$pid" 2>/dev/null || true
            problems=$((problems + 1))
        fi
    done
    status=0
    wait "$pid" || status=$?
    cp "$soak/tree/Datas/kelmora3.log" "$dir/" 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        echo "run $run: exit code $status (script $dir/input.script)"
        problems=$((problems + 1))
    fi
    if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:" "$dir/stderr.txt"; then
        echo "run $run: sanitizer report in $dir/stderr.txt"
        problems=$((problems + 1))
    fi
    left=$(sed -n 's/.*allocations non libérées : \([0-9-]*\).*/\1/p' "$dir/kelmora3.log" 2>/dev/null | tail -n 1)
    if [ -n "$left" ] && [ "$left" != "0" ]; then
        echo "run $run: the shut-down report leaves $left allocations"
        problems=$((problems + 1))
    fi
    open=$(sed -n 's/.*fichiers non fermés : \([0-9-]*\).*/\1/p' "$dir/kelmora3.log" 2>/dev/null | tail -n 1)
    if [ -n "$open" ] && [ "$open" != "0" ]; then
        echo "run $run: the shut-down report leaves $open files open"
        problems=$((problems + 1))
    fi
    if [ -z "$left" ] || [ -z "$open" ]; then
        echo "run $run: no shut-down report in the log"
        problems=$((problems + 1))
    fi
    # Memory after warm-up: the last quarter of the samples against the second.
    growth=$(awk '{ rss[NR] = $2; fd[NR] = $3 } END {
        if (NR < 8) { print "ok"; exit }
        q = int(NR / 4); a = 0; b = 0
        for (i = q + 1; i <= 2 * q; i++) a += rss[i]
        for (i = 3 * q + 1; i <= 4 * q; i++) b += rss[i]
        if (b > a * 1.2) { printf "memory %d kB -> %d kB", a / q, b / q; exit }
        if (fd[NR] > fd[q + 1] + 8) { printf "open files %d -> %d", fd[q + 1], fd[NR]; exit }
        print "ok" }' "$dir/samples.txt")
    if [ "$growth" != "ok" ]; then
        echo "run $run: $growth"
        problems=$((problems + 1))
    fi
    echo "$(cat "$dir/start.txt"): exit $status, $(wc -l <"$dir/input.script") events, peak $(sort -n -k2 "$dir/samples.txt" | tail -n 1 | cut -d' ' -f2) kB"
done
echo "soak: $run runs in $minutes minutes, $problems problems (runs in $soak/runs)"
[ "$problems" -eq 0 ]
