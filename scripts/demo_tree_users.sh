#!/bin/bash
# Writes tests/support/demo_tree_users.txt: for each test of the programs that copy demo trees,
# the sets it copies ("<program> TAB <test> TAB <set>|<set>...", "-" for none), which ctest makes
# each test require (kelmora_demo_tree_users in cmake/Kelmora.cmake). Each test runs alone with
# KELMORA_DEMO_TREES=list:FILE: the tree cache notes every copy and hands out an empty folder, so
# the run takes moments and its failures do not matter. A benchmark that copies trees is one
# test, Bench.<program>: its whole program runs so.
#   scripts/demo_tree_users.sh [build folder, default build-test] [jobs, default 4]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
jobs=${2:-4}
programs="e2e_tests e2e_demo_tests e2e_demo_files_tests e2e_repeat_tests warp_tests interp_tests
game_program_tests puzzle_kit_tests puzzles_hand_tests puzzle_play_tests"
benches="licorne_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ -f scripts/lsan.supp ] && export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
for program in $programs $benches; do
    binary="$build/bin/$program"
    # A program this build does not make (e2e_repeat_tests is built without the sanitizers) keeps
    # its lines.
    if [ ! -x "$binary" ]; then
        echo "demo_tree_users: $binary is not built, its lines are kept" >&2
        grep -P "^$program\t" tests/support/demo_tree_users.txt || true
        continue
    fi
    case " $benches " in
    *" $program "*)
        # A benchmark runs outside any GoogleTest test: its copies are its test's.
        echo "Bench.$program" > "$work/$program.names"
        KELMORA_DEMO_TREES="list:$work/$program.listed" timeout 300 "$binary" --benchmark_min_time=0 \
            > /dev/null 2>&1 || true
        touch "$work/$program.listed"
        awk -F'\t' -v t="Bench.$program" '{print t "\t" $2}' "$work/$program.listed" > "$work/$program.copies"
        ;;
    *)
        # Suites end with '.', their tests follow indented; parameters come after a '#'.
        "$binary" --gtest_list_tests | sed 's/ *#.*//' |
            awk '/^[^ ]/ {suite=$1; next} {print suite $1}' > "$work/$program.names"
        KELMORA_DEMO_TREES="list:$work/$program.copies" xargs -a "$work/$program.names" -P "$jobs" -I{} \
            timeout 300 "$binary" --gtest_filter={} > /dev/null 2>&1 || true
        touch "$work/$program.copies"
        ;;
    esac
    # The sets a test copied, and those the file gave it before: a test whose assertion on the
    # empty folder ended it before a later copy keeps the sets added to its line by hand.
    while read -r name; do
        sets=$( (awk -F'\t' -v t="$name" '$1 == t {print $2}' "$work/$program.copies"
                 awk -F'\t' -v p="$program" -v t="$name" '$1 == p && $2 == t && $3 != "-" {print $3}' \
                     tests/support/demo_tree_users.txt | tr '|' '\n') | awk '!seen[$0]++' | paste -sd'|')
        printf '%s\t%s\t%s\n' "$program" "$name" "${sets:--}"
    done < "$work/$program.names"
done > "$work/users.txt"
mv "$work/users.txt" tests/support/demo_tree_users.txt
echo "demo_tree_users: $(wc -l < tests/support/demo_tree_users.txt) tests listed"
