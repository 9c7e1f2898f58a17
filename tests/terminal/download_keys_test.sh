#!/bin/bash
# Keys pressed while a download is under way answer no question asked later: Shift+F6
# (whose second code is "Y"), Down ("P") and Ctrl+C pressed in a real terminal during a
# paced download into a folder whose file exists leave that file untouched and the
# overwrite question waiting for its answer. Nor do Y, Enter and a name typed while
# "DOWNLOAD COMPLETED" pauses on the status line: the question shows unanswered and the old
# file keeps its bytes.
# Usage: download_keys_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init keys

FILE="$TT_WORK/C12345.OLD"
printf 'OLD OWNER\r\n01/02/07\r\nH-0\r\nC12345\r\n' >"$FILE"
cp "$FILE" "$TT_WORK/expected.old"
QUESTION="*** WARNING *** C12345.OLD EXISTS, OVERWRITE [Y/N]? <N>"

tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 2 --old-error   # paced: 120 bytes a second
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
tt_download "Smith J" "h-1" "c12345"
# The first progress mark: the program is receiving the record block.
tt_wait_for "DOWNLOADING>█" 60
tt_send S-F6
tt_send Down
tt_send C-c
tt_wait_for "$QUESTION" 90
row=$(tt_capture | grep -F -- "$QUESTION")
[ "$(sed 's/ *$//' <<<"$row")" = " $QUESTION" ] || tt_fail "the overwrite question was answered: \"$row\""
tt_capture | grep -qF "Enter alternate name" && tt_fail "the alternate name was asked unasked"
cmp -s "$FILE" "$TT_WORK/expected.old" || tt_fail "C12345.OLD was changed before the question was answered"

# N, then Esc at the alternate name: nothing is saved and the old file stays.
tt_send n
tt_wait_for "Enter alternate name for existing file (C12345.OLD) :"
tt_send Escape
tt_wait_for "Unable to record into C12345.OLD"
tt_wait_for "View this file now [Y/N]? <Y>" 60
tt_send n
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send Escape
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop
tt_stop_sim
cmp -s "$FILE" "$TT_WORK/expected.old" || tt_fail "C12345.OLD was changed"
ls -a "$TT_WORK" | grep -q '^\.C12345' && tt_fail "a temporary file was left behind"

# Y, Enter and a name during the result pause of an unpaced download over C12345.HIS.
HISTORY="$TT_WORK/C12345.HIS"
printf 'OLD OWNER\r\n01/02/07\r\nH-0\r\nC12345\r\n' >"$HISTORY"
before=$(sha256sum <"$HISTORY")
QUESTION="*** WARNING *** C12345.HIS EXISTS, OVERWRITE [Y/N]? <N>"
tt_start tmux-256color "$PROGRAM" --simulate=3 --sim-no-pacing
tt_download "Smith J" "h-1" "c12345"
tt_wait_for "DOWNLOAD COMPLETED"
tt_send y
tt_send Enter
tt_send -l "saved"
tt_send Enter
tt_wait_for "$QUESTION"
sleep 1   # time for keys that would answer it
row=$(tt_capture | grep -F -- "$QUESTION")
[ "$(sed 's/ *$//' <<<"$row")" = " $QUESTION" ] || tt_fail "the keys of the pause answered the question: \"$row\""
tt_capture | grep -qF "Enter alternate name" && tt_fail "the alternate name was asked unasked"
[ "$(sha256sum <"$HISTORY")" = "$before" ] || tt_fail "C12345.HIS was changed before the question was answered"
[ -e "$TT_WORK/SAVED" ] && tt_fail "the old file was renamed by keys of the pause"
tt_keep_old_file_and_leave C12345.HIS
tt_stop
[ "$(sha256sum <"$HISTORY")" = "$before" ] || tt_fail "C12345.HIS was changed"
echo "download_keys: ok"
