#!/bin/bash
# The bash completion, as bash-completion runs it: options, fault names, devices and
# other paths for --com1, download files (any letter case) for the file argument,
# folders for --index, and the options of vcm-sim.
# Usage: completion_test.sh COMPLETION_FILE PATH_TO_vantolix
set -u
export LC_ALL=C.UTF-8   # sorting and matching as on any machine, whatever locale the caller has
COMPLETION=$(realpath "$1")
PROGRAM=$(realpath "$2")
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
[ -r "$BASH_COMPLETION" ] || { echo "FAIL: bash-completion is not installed (scripts/install-deps installs it)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-completion.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch C12345.HIS c777.err C9.Str C1.OLD notes.txt vcm-link
mkdir fleet

# The candidates for the command line given word by word (the last word is the one
# being completed), sorted, one a line.
complete_words() {
    bash --norc --noprofile -c '
        . "$1"; . "$2"; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE=$(sed "s/ = */=/g" <<<"$*"); COMP_POINT=${#COMP_LINE}   # "--simulate=" is one stretch
        complete -p "$1" >/dev/null 2>&1 || { echo "no completion for $1"; exit 1; }
        func=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
        "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$BASH_COMPLETION" "$COMPLETION" "$@"
}

fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {
    local name=$1 expected=$2
    shift 2
    local got
    got=$(complete_words "$@")
    [ "$got" = "$expected" ] || fail "$name: got [$got], expected [$expected]"
}

expect "options" $'--sim-fault\n--sim-no-pacing\n--simulate\n--simulate=' vantolix --si
expect "fault names" $'bad-checksum\nbad-crc\nbusy' vantolix --simulate --sim-fault b
expect "simulate kinds" $'2\n3\nold' vantolix --simulate = ""
expect "download files" $'C1.OLD\nC12345.HIS\nC9.Str\nc777.err\nfleet' vantolix ""
expect "after --" $'C1.OLD\nC12345.HIS\nC9.Str\nc777.err\nfleet' vantolix --simulate -- ""
expect "a vcm-sim link for --com1" "vcm-link" vantolix --com1 vcm
expect "folders for --index" "fleet" vantolix --index ""
expect "formats" $'csv\njson' vantolix --export C12345.HIS --format ""
expect "summary formats" $'json\ntext' vantolix --summary C12345.HIS --format ""
expect "encodings" $'cp437\nutf-8' vantolix --print C12345.HIS --encoding ""
expect "vcm-sim options" $'--replay\n--replay-timing' vcm-sim --rep
expect "vcm-sim kinds" $'2\n3' vcm-sim --kind ""
expect "vcm-sim --version" "--version" vcm-sim --v

# Every fault the program knows is offered, and nothing else.
known=$("$PROGRAM" --help | sed -n '/--sim-fault NAME/,/--sim-no-pacing/{/--sim-no-pacing/!p}' | sed 's/.*with --simulate://' |
    tr ', ' '\n\n' | grep -E '^[a-z-]+$' | grep -v -e '^--' | sort)
[ "$known" = "$(complete_words vantolix --sim-fault "")" ] || fail "the fault names differ from vantolix --help: $known"

# Under /dev only serial devices are offered for --com1: never a virtual console.
offered=$(complete_words vantolix --com1 /dev/tty)
grep -qE '^/dev/tty([0-9]+)?$' <<<"$offered" && fail "a virtual console is offered for --com1: $offered"
grep -qvE '^/dev/tty(S|USB|ACM)[0-9]+$' <<<"$offered" && [ -n "$offered" ] && fail "--com1 /dev/tty offers [$offered]"
offered=$(complete_words vantolix --com2 /d)
grep -qvE '^/dev/(serial/by-id/.+|tty(S|USB|ACM)[0-9]+)$' <<<"$offered" && [ -n "$offered" ] && fail "--com2 /d offers [$offered]"
# Devices under /dev are offered for --com1 when present.
for d in /dev/ttyS0 /dev/ttyUSB0; do
    if [ -e "$d" ]; then
        complete_words vantolix --com1 /dev/tty | grep -qxF "$d" || fail "$d is not offered for --com1"
    fi
done
echo "PASS"
