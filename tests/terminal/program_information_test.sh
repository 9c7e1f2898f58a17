#!/bin/bash
# What the two programs say about themselves, without a terminal: --help and --version
# end with 0, or with 1 and one line on standard error when their text cannot be written
# (a full disk); vcm-sim carries the program's version; a bad value of a vcm-sim option
# is one line naming it and the values it takes, then the pointer to --help.
# Usage: program_information_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -w /dev/full ] || fail "/dev/full is missing"

for program in "$PROGRAM" "$SIM"; do
    name=$(basename "$program")
    for option in --help --version; do
        out=$("$program" "$option" 2>&1)
        status=$?
        [ "$status" = 0 ] && [ -n "$out" ] || fail "$name $option ended with $status: $out"
        err=$("$program" "$option" 2>&1 >/dev/full)
        status=$?
        [ "$status" = 1 ] || fail "$name $option >/dev/full ended with $status"
        [ "$err" = "$name: cannot write to standard output: No space left on device" ] ||
            fail "$name $option >/dev/full said: $err"
    done
done
[ "$("$SIM" --version)" = "vcm-sim ($("$PROGRAM" --version))" ] ||
    fail "vcm-sim's version \"$("$SIM" --version)\" is not the program's \"$("$PROGRAM" --version)\""
"$SIM" --help | grep -qF -- "--version" || fail "vcm-sim --help does not list --version"

# Each bad value: the exact line, then the pointer, and status 2.
while IFS='|' read -r args expected; do
    read -ra words <<<"$args"
    err=$("$SIM" --link /nonexistent/vcm "${words[@]}" 2>&1 >/dev/null)
    status=$?
    [ "$status" = 2 ] || fail "vcm-sim $args ended with $status"
    [ "$err" = "$expected"$'\n'"vcm-sim --help lists the options" ] || fail "vcm-sim $args said: $err"
done <<'CASES'
--kind 4|vcm-sim: --kind 4: the kind is 2 or 3
--kind two|vcm-sim: --kind two: the kind is 2 or 3
--kind|vcm-sim: --kind needs a value: the kind is 2 or 3
--seed -1|vcm-sim: --seed -1: the seed is a whole number from 0 to 4294967295
--seed 4294967296|vcm-sim: --seed 4294967296: the seed is a whole number from 0 to 4294967295
--fault slow|vcm-sim: --fault slow: the faults are silent, nak, busy, bad-checksum, bad-crc, unplug-after-header, stall, odd-digits, overlong, lower-case, noise
CASES
echo "PASS"
