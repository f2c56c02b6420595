#!/bin/sh
# Builds the fuzz programs with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them: ./fuzz.sh [target] [seconds]. Without a target every program runs, one after the
# other, for the given seconds (60 by default). The corpora grow in build-fuzz/corpus/<target>;
# an input that crashes a program is kept under fuzz/crashes/ beside a .cmd file that replays it.
set -e
cd "$(dirname "$0")"
sh scripts/install-deps.sh --fuzz
target="${1:-all}"
seconds="${2:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKELMORA_FUZZ=ON \
    -DKELMORA_TESTS=OFF -DKELMORA_BENCH=OFF >/dev/null
if [ "$target" = "all" ]; then
    cmake --build build-fuzz -j"$(nproc)"
    targets=$(cd build-fuzz/bin && ls fuzz_* | sed -n 's/^fuzz_\(.*\)$/\1/p' | grep -v '^seeds$')
else
    cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target" fuzz_seeds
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
for t in $targets; do
    mkdir -p "$corpus/$t"
    log="build-fuzz/fuzz_$t.log"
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
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    summary="$summary$(printf '%-10s %10s runs  coverage %6s  new crash files %s' "$t" "${runs:-?}" "${cov:-?}" "$((after - before))")
"
done
printf '\n%s' "$summary"
exit "$status"
