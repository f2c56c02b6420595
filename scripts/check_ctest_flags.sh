#!/bin/sh
# Checks the flags ./test.sh gives its ctest runs: every run goes through scripts/run_ctest.sh,
# which gives no load threshold (ctest then starts no test while the machine's load is above it,
# even with none running, and says nothing while it waits), one test per core and the scaled time
# limit, and refuses a time scale outside the rule, as ./test.sh does before it installs anything.
# A stand-in ctest first in PATH records the arguments run_ctest.sh passes.
#   check_ctest_flags.sh [source-dir]
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    printf '%s\n' "$*" >&2
    failed=1
}

cat > "$work/ctest" << 'STANDIN'
#!/bin/sh
printf '%s\n' "$@" > "$CTEST_ARGUMENTS"
STANDIN
chmod +x "$work/ctest"
CTEST_ARGUMENTS="$work/arguments" PATH="$work:$PATH" env -u KELMORA_TEST_TIME_SCALE \
    sh "$root/scripts/run_ctest.sh" --preset asan -R Probe
arguments=$(tr '\n' ' ' < "$work/arguments" 2> /dev/null)
case " $arguments" in *" --test-load"*) fail "run_ctest.sh gives ctest a load threshold: $arguments" ;; esac
case " $arguments" in *" -j$(nproc) "*) ;; *) fail "run_ctest.sh runs not one test per core: $arguments" ;; esac
case " $arguments" in *" --timeout 360 "*) ;; *) fail "run_ctest.sh gives not three times 120 s: $arguments" ;; esac
case " $arguments" in *" --preset asan -R Probe ") ;; *) fail "run_ctest.sh drops its arguments: $arguments" ;; esac

# A time scale outside the rule (scripts/time_scale.cmake: a whole number from 1 to 100, or unset)
# stops the run before ctest, saying so, instead of scaling by it or by a default.
for value in 0 101 2.5 '' text '\61'; do
    rm -f "$work/arguments"
    CTEST_ARGUMENTS="$work/arguments" PATH="$work:$PATH" KELMORA_TEST_TIME_SCALE="$value" \
        sh "$root/scripts/run_ctest.sh" -R Probe > "$work/output" 2>&1
    status=$?
    said="run_ctest.sh: KELMORA_TEST_TIME_SCALE=\"$value\" is refused: the time scale is a whole number from 1 to 100, or unset"
    [ "$status" -eq 2 ] || fail "run_ctest.sh exits with $status for the time scale \"$value\", not 2"
    [ -e "$work/arguments" ] && fail "run_ctest.sh runs ctest with the time scale \"$value\": $(cat "$work/arguments")"
    grep -qxF "$said" "$work/output" || fail "run_ctest.sh does not refuse the time scale \"$value\": $(cat "$work/output")"
done

# The rule has two readers: time_scale.cmake for cmake, ctest and run_ctest.sh, and time_scale.sh,
# which reads the rule from it, for ./test.sh before cmake is installed. Both take and refuse
# the same values, in the same words.
newline='
'
for value in 1 9 10 99 100 UNSET 0 101 2.5 '' text ' 5' '5 ' 05 1000 -1 +1 "5$newline" "x${newline}5" '\61'; do
    if [ "$value" = UNSET ]; then
        by_cmake=$(env -u KELMORA_TEST_TIME_SCALE cmake -DUNSET=7 -P "$root/scripts/time_scale.cmake")
        by_sh=$(env -u KELMORA_TEST_TIME_SCALE sh "$root/scripts/time_scale.sh")
    else
        by_cmake=$(KELMORA_TEST_TIME_SCALE="$value" cmake -P "$root/scripts/time_scale.cmake")
        by_sh=$(KELMORA_TEST_TIME_SCALE="$value" sh "$root/scripts/time_scale.sh")
    fi
    status=$?
    case $by_cmake in
        '' | *[!0-9]*) [ "$status" -eq 2 ] && [ "$by_sh" = "$by_cmake" ] ;;
        *) [ "$status" -eq 0 ] && [ -z "$by_sh" ] ;;
    esac || fail "time_scale.sh and time_scale.cmake differ on the time scale \"$value\":" \
        "time_scale.cmake gives \"$by_cmake\", time_scale.sh \"$by_sh\" and $status"
done

# ./test.sh refuses a time scale outside the rule before it installs anything (a copy of it whose
# stand-in install-deps.sh marks that it ran and stops the run there).
mkdir -p "$work/tree/scripts"
cp "$root/test.sh" "$work/tree/"
cp "$root/scripts/time_scale.sh" "$root/scripts/time_scale.cmake" "$work/tree/scripts/"
cat > "$work/tree/scripts/install-deps.sh" << 'STANDIN'
touch "$(dirname "$0")/installed"
exit 3
STANDIN
for value in UNSET 4 0 101 2.5 '' text '\61'; do
    rm -f "$work/tree/scripts/installed"
    if [ "$value" = UNSET ]; then
        env -u KELMORA_TEST_TIME_SCALE sh "$work/tree/test.sh" > "$work/output" 2>&1
    else
        KELMORA_TEST_TIME_SCALE="$value" sh "$work/tree/test.sh" > "$work/output" 2>&1
    fi
    status=$?
    case $value in
        UNSET | 4)
            [ -e "$work/tree/scripts/installed" ] ||
                fail "test.sh stops before installing with the time scale $value: $(cat "$work/output")"
            ;;
        *)
            said="test.sh: KELMORA_TEST_TIME_SCALE=\"$value\" is refused: the time scale is a whole number from 1 to 100, or unset"
            [ "$status" -eq 2 ] || fail "test.sh exits with $status for the time scale \"$value\", not 2"
            [ -e "$work/tree/scripts/installed" ] && fail "test.sh installs before it refuses the time scale \"$value\""
            grep -qxF "$said" "$work/output" || fail "test.sh does not refuse the time scale \"$value\": $(cat "$work/output")"
            ;;
    esac
done

# ./test.sh and the presets: no ctest run of their own, no threshold anywhere.
if grep -nE '^[^#]*\bctest\b' "$root/test.sh" | grep -v 'run_ctest.sh' >&2; then
    fail "test.sh runs ctest without scripts/run_ctest.sh"
fi
if grep -nE 'test-load|testLoad' "$root/test.sh" "$root/scripts/run_ctest.sh" "$root/CMakePresets.json" >&2; then
    fail "a load threshold is given to ctest"
fi
[ "$failed" -eq 0 ] && echo "ctest runs each test when a core is free, whatever the load, with the scaled limit;" \
    "a time scale outside the rule is refused, by ./test.sh before it installs anything"
exit "$failed"
