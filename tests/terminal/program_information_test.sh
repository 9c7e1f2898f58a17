#!/bin/bash
# What the two programs say about themselves, without a terminal: --help and --version
# (and vantolix --list-ports) end with 0, or with 1 and one line on standard error when their text cannot be written
# (a full disk); vcm-sim carries the program's version; a bad value of a vcm-sim option
# is one line naming it and the values it takes, then the pointer to --help; vcm-sim reads
# --opt=VALUE as vantolix does.
# Usage: program_information_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -w /dev/full ] || fail "/dev/full is missing"

for program in "$PROGRAM" "$SIM"; do
    name=$(basename "$program")
    options=(--help --version)
    [ "$program" = "$PROGRAM" ] && options+=(--list-ports)
    for option in "${options[@]}"; do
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
--fault slow|vcm-sim: --fault slow: the faults are silent, nak, busy, bad-checksum, bad-crc, unplug-after-header, unplug-after-data, stall, odd-digits, overlong, lower-case, noise
--kind=4|vcm-sim: --kind 4: the kind is 2 or 3
--seed=|vcm-sim: --seed needs a value: the seed is a whole number from 0 to 4294967295
--bogus=1|vcm-sim: bad or incomplete argument: --bogus=1
CASES

# The --opt=VALUE form is read as vantolix reads it: these options are taken, and the run
# goes on until the link cannot be made (1, not the usage status 2).
err=$("$SIM" --link=/nonexistent/vcm --kind=2 --old-error --seed=7 --fault=nak 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "vcm-sim with --opt=VALUE options ended with $status: $err"
[ "$err" = "vcm-sim: cannot create /nonexistent/vcm: No such file or directory" ] || fail "vcm-sim with --opt=VALUE said: $err"

# The refusal of a bad fault names every fault there is: each one it names is taken (the
# run then fails only at the link, status 1), and they are the faults the shell
# completion offers.
listed=$("$SIM" --link /nonexistent/vcm --fault slow 2>&1 | sed -n '1s/.*the faults are //p' | sed 's/, / /g')
for fault in $listed; do
    "$SIM" --link /nonexistent/vcm --fault "$fault" >/dev/null 2>&1
    [ $? = 1 ] || fail "vcm-sim names the fault $fault but does not take it"
done
completion="$(dirname "$0")/../../completion/vantolix.bash"
offered=$(sed -n 's/^_vantolix_faults="\(.*\)"$/\1/p' "$completion")
[ -n "$offered" ] && [ "$listed" = "$offered" ] ||
    fail "vcm-sim names the faults [$listed], the completion offers [$offered]"

# The recipes that point the program at a simulator's link name it for that run only
# (VANTOLIX_COM1=...): --com1 would replace the field adapter the user has remembered.
docs="$(dirname "$0")/../../doc"
for text in "$("$SIM" --help)" "$(cat "$docs/vcm-sim.1")" "$(cat "$docs/vantolix.1")"; do
    grep -qE -- 'vantolix \\?-\\?-com1 /tmp/' <<<"$text" && fail "a simulator recipe uses --com1: $(grep -E -- 'com1 /tmp/' <<<"$text")"
done
"$SIM" --help | grep -qF "VANTOLIX_COM1=/tmp/vcm vantolix" || fail "vcm-sim --help has no recipe for its link"
echo "PASS"
