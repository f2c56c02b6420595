#!/bin/sh
# Builds the fuzz programs with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them: ./fuzz.sh [target] [seconds]. Without a target every program runs, one after the
# other, for the given seconds (60 by default). The corpora grow in build-fuzz/corpus/<target>;
# an input that crashes a program is kept under fuzz/crashes/ beside a .cmd file that replays it.
# Before its run each program must show that it reads its input: its corpus must reach more code
# than the empty input alone, or the run fails without fuzzing it.
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh --fuzz
target="${1:-all}"
seconds="${2:-60}"
cmake --preset fuzz >/dev/null
if [ "$target" = "all" ]; then
    cmake --build --preset fuzz -j"$(nproc)"
    targets=$(cd build-fuzz/bin && ls fuzz_* | sed -n 's/^fuzz_\(.*\)$/\1/p' | grep -v '^seeds$')
else
    cmake --build --preset fuzz -j"$(nproc)" --target "fuzz_$target" fuzz_seeds
    targets="$target"
fi
corpus="$PWD/build-fuzz/corpus"
[ -d "$corpus" ] || build-fuzz/bin/fuzz_seeds "$corpus"
mkdir -p fuzz/crashes
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The leak checker is on: a leak is a finding like a crash; the system libraries' own leaks are
# suppressed (scripts/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
summary=""
# The coverage (cov:) and the corpus entries (corp:) of the last status line of a libFuzzer log,
# or of its INITED line (once every input of the corpus has run).
last_cov() { grep -o 'cov: [0-9]*' "$1" | tail -n 1 | cut -d' ' -f2; }
last_corp() { grep -o 'corp: [0-9]*' "$1" | tail -n 1 | cut -d' ' -f2; }
inited_cov() { grep 'INITED' "$1" | grep -o 'cov: [0-9]*' | head -n 1 | cut -d' ' -f2; }
inited_corp() { grep 'INITED' "$1" | grep -o 'corp: [0-9]*' | head -n 1 | cut -d' ' -f2; }
for t in $targets; do
    mkdir -p "$corpus/$t"
    log="build-fuzz/fuzz_$t.log"
    # Every input of the corpus once, and the empty input alone (both with a second of fuzzing,
    # since a count of runs would stop before the corpus has run): a program whose input is never
    # read (a file written where the reader does not look) finds nothing more in its corpus.
    empty=$(mktemp -d)
    seeds=$(mktemp -d)
    cp "$corpus/$t"/. "$seeds"/ -R
    build-fuzz/bin/"fuzz_$t" -max_total_time=1 "$empty" >"build-fuzz/fuzz_$t.empty.log" 2>&1 || true
    build-fuzz/bin/"fuzz_$t" -max_total_time=1 "$seeds" >"build-fuzz/fuzz_$t.seeds.log" 2>&1 || true
    rm -rf "$empty" "$seeds"
    empty_cov=$(inited_cov "build-fuzz/fuzz_$t.empty.log")
    seeds_cov=$(inited_cov "build-fuzz/fuzz_$t.seeds.log")
    seeds_corp=$(inited_corp "build-fuzz/fuzz_$t.seeds.log")
    if [ -z "$empty_cov" ] || [ -z "$seeds_cov" ] || [ "$seeds_cov" -le "$empty_cov" ]; then
        status=1
        echo "fuzz_$t does not read its input: its corpus reaches ${seeds_cov:-?} edges in ${seeds_corp:-?} entries, the empty input ${empty_cov:-?}"
        summary="$summary$(printf '%-10s  reads nothing: corpus coverage %s in %s entries, empty input %s' "$t" "${seeds_cov:-?}" "${seeds_corp:-?}" "${empty_cov:-?}")
"
        continue
    fi
    echo "== fuzz_$t for $seconds s"
    before=$(ls fuzz/crashes | wc -l)
    if ! build-fuzz/bin/"fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
        -artifact_prefix="$PWD/fuzz/crashes/$t-" -print_final_stats=1 "$corpus/$t" >"$log" 2>&1; then
        status=1
        echo "fuzz_$t stopped on a crash: see $log"
    fi
    for crash in fuzz/crashes/"$t"-*; do
        case "$crash" in *.cmd | *"*") continue ;; esac
        [ -f "$crash.cmd" ] && continue
        echo "SDL_VIDEODRIVER=dummy LSAN_OPTIONS=suppressions=scripts/lsan.supp build-fuzz/bin/fuzz_$t $crash" >"$crash.cmd"
    done
    after=$(ls fuzz/crashes | wc -l)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(last_cov "$log")
    corp=$(last_corp "$log")
    summary="$summary$(printf '%-10s %10s runs  corpus %6s  coverage %6s (empty input %6s)  new crash files %s' "$t" "${runs:-?}" "${corp:-?}" "${cov:-?}" "$empty_cov" "$((after - before))")
"
done
printf '\n%s' "$summary"
exit "$status"
