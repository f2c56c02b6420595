#!/bin/sh
# Checks the flags ./test.sh gives its ctest runs: every run goes through scripts/run_ctest.sh,
# which gives no load threshold (ctest then starts no test while the machine's load is above it,
# even with none running, and says nothing while it waits), one test per core and the scaled time
# limit, and refuses a time scale outside the rule. A stand-in ctest first in PATH records the
# arguments run_ctest.sh passes.
#   check_ctest_flags.sh [source-dir]
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*" >&2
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
for value in 0 101 2.5 '' text; do
    rm -f "$work/arguments"
    CTEST_ARGUMENTS="$work/arguments" PATH="$work:$PATH" KELMORA_TEST_TIME_SCALE="$value" \
        sh "$root/scripts/run_ctest.sh" -R Probe > "$work/output" 2>&1
    status=$?
    said="run_ctest.sh: KELMORA_TEST_TIME_SCALE=\"$value\" is refused: the time scale is a whole number from 1 to 100, or unset"
    [ "$status" -eq 2 ] || fail "run_ctest.sh exits with $status for the time scale \"$value\", not 2"
    [ -e "$work/arguments" ] && fail "run_ctest.sh runs ctest with the time scale \"$value\": $(cat "$work/arguments")"
    grep -qxF "$said" "$work/output" || fail "run_ctest.sh does not refuse the time scale \"$value\": $(cat "$work/output")"
done

# ./test.sh and the presets: no ctest run of their own, no threshold anywhere.
if grep -nE '^[^#]*\bctest\b' "$root/test.sh" | grep -v 'run_ctest.sh' >&2; then
    fail "test.sh runs ctest without scripts/run_ctest.sh"
fi
if grep -nE 'test-load|testLoad' "$root/test.sh" "$root/scripts/run_ctest.sh" "$root/CMakePresets.json" >&2; then
    fail "a load threshold is given to ctest"
fi
[ "$failed" -eq 0 ] && echo "ctest runs each test when a core is free, whatever the load, with the scaled limit;" \
    "a time scale outside the rule is refused"
exit "$failed"
