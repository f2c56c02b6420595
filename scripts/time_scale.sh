#!/bin/sh
# Refuses a KELMORA_TEST_TIME_SCALE outside the rule of scripts/time_scale.cmake where cmake may
# not be installed yet: ./test.sh checks the value before it installs or builds anything. The
# pattern and the range are read from time_scale.cmake, so the rule is written once
# (scripts/check_ctest_flags.sh checks that both readers take and refuse the same values).
# Prints nothing and exits 0 when the value is taken or unset; else prints on standard output the
# refusal, worded as time_scale.cmake words it, and exits 2.
#   sh time_scale.sh
rule="$(dirname "$0")/time_scale.cmake"
pattern=$(sed -n 's/^set(KELMORA_TIME_SCALE_PATTERN "\(.*\)")$/\1/p' "$rule" 2> /dev/null)
range=$(sed -n 's/^set(KELMORA_TIME_SCALE_RANGE "\(.*\)")$/\1/p' "$rule" 2> /dev/null)
if [ -z "$pattern" ] || [ -z "$range" ]; then
    echo "no rule for KELMORA_TEST_TIME_SCALE in $rule"
    exit 2
fi
[ -z "${KELMORA_TEST_TIME_SCALE+set}" ] && exit 0
# awk's ^ and $ hold the whole value, as cmake's do, where grep would take any one of its lines;
# both are read from the environment, which awk takes as they are (-v would undo backslashes).
if KELMORA_TIME_SCALE_PATTERN="$pattern" awk 'BEGIN {
    exit !(ENVIRON["KELMORA_TEST_TIME_SCALE"] ~ ENVIRON["KELMORA_TIME_SCALE_PATTERN"])
}'; then
    exit 0
fi
printf 'KELMORA_TEST_TIME_SCALE="%s" is refused: the time scale is %s\n' "$KELMORA_TEST_TIME_SCALE" "$range"
exit 2
