#!/bin/bash
# A whole download in a real terminal: the program against vcm-sim on a pseudo-terminal,
# the dialogue typed as a user types it, the history file in the download folder and its
# line in VANTOLIX.IND once the program has ended.
# Usage: download_files_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init download

tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
TODAY=$(date +%m/%d/%y)
tt_send d
tt_wait_for "Enter COM Port [1,2]: <1>"
tt_send Enter
tt_wait_for "or press [Enter] to accept current location:"
tt_send Enter
tt_wait_for "Enter Download Date: <$TODAY>"
tt_send Enter
tt_wait_for "Enter Owner's Name:"
tt_send -l "Smith J"
tt_send Enter
tt_wait_for "Enter Heater Serial Number:"
tt_send -l "h-1"
tt_send Enter
tt_wait_for "Enter VCM Serial Number [CXXXXX]:"
tt_send -l "c12345"
tt_send Enter
tt_wait_for "Creating VCM History File: C12345.HIS  [Esc to abort]" 60
tt_wait_for "View this file now [Y/N]? <Y>" 60
tt_send n
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send Escape
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop
tt_stop_sim

FILE="$TT_WORK/C12345.HIS"
[ -f "$FILE" ] || tt_fail "no C12345.HIS in the download folder: $(ls -a "$TT_WORK")"
expected_header=$(printf 'SMITH J\r\n%s\r\nH-1\r\nC12345\r\n' "$TODAY")
[ "$(head -c ${#expected_header} "$FILE")" = "$expected_header" ] || tt_fail "header of C12345.HIS: $(head -4 "$FILE" | od -c | head)"
# Every line ends in CR LF; the summary line has 16 fields, each record line 13.
[ "$(grep -c $'\r$' "$FILE")" = "$(wc -l <"$FILE")" ] || tt_fail "a line of C12345.HIS does not end in CR LF"
summary=$(sed -n 5p "$FILE" | tr -d '\r')
[ "$(awk -F, '{ print NF }' <<<"$summary")" = 16 ] || tt_fail "summary line: $summary"
records=$(tail -n +6 "$FILE" | tr -d '\r' | awk -F, 'NF != 13 || $1 != " "' | wc -l)
[ "$(wc -l <"$FILE")" -gt 5 ] && [ "$records" = 0 ] || tt_fail "record lines of C12345.HIS are not as written"
ls -a "$TT_WORK" | grep -q '^\.C12345' && tt_fail "a temporary file was left behind"
INDEX="$TT_WORK/VANTOLIX.IND"
grep -qxF "C12345,HIS,$TODAY,SMITH J,H-1"$'\r' "$INDEX" ||
    tt_fail "VANTOLIX.IND lacks the download: $(od -c "$INDEX" | head)"
echo "download_files: ok"
