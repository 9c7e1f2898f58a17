#!/bin/bash
# A module that falls silent, in a real terminal. Between blocks: while the program waits
# for Esc the reason stands readable above the status line, and after Esc the notice with
# the reason follows without an abort verdict. After the last block: the download ends as
# a download, its file told as saved, the silence as a note, and the view is offered.
# Usage: link_silence_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init link-silence

REASON="*** ERROR *** CONNECTION NOT ESTABLISHED (WFA)"

# 1. Silent after the header.
tt_start tmux-256color "$PROGRAM" --simulate=3 --sim-no-pacing --sim-fault unplug-after-header
tt_download "Smith J" "h-1" "c12345"
tt_wait_for "$REASON" 60
tt_wait_for "[Esc] >Continue"
row=$(tt_capture | grep -nF -- "$REASON" | cut -d: -f1)
[ -n "$row" ] && [ "$row" -lt 25 ] || tt_fail "the reason is not above the status line (row $row)"
tt_capture | grep -qF "Please check your serial cable connection" || tt_fail "the advice is not on the screen"
[ "$(tt_row 25 | sed 's/ *$//')" = " [Esc] >Continue" ] || tt_fail "status line while waiting: $(tt_row 25)"
tt_send Escape
seen=$(tt_wait_for_any "DOWNLOAD ABORTED" "DOWNLOAD PROCESS INTERRUPTED!")
[ "$seen" = "DOWNLOAD PROCESS INTERRUPTED!" ] || tt_fail "an abort verdict came before the notice"
tt_wait_for "$REASON"
tt_send x
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send Escape
tt_wait_for "EXIT=0"
tt_stop
[ -e "$TT_WORK/C12345.HIS" ] && tt_fail "a file was written from a download cut short"

# 2. Silent after the last block: the file is saved and the view question follows.
tt_start tmux-256color "$PROGRAM" --simulate=3 --sim-no-pacing --sim-fault unplug-after-data
tt_download "Smith J" "h-1" "c12345"
tt_wait_for "View this file now [Y/N]? <Y>" 60
tt_capture | grep -qF "*** WARNING *** No answer at the end: CONNECTION NOT ESTABLISHED (WFA)" ||
    tt_fail "the silence at the break is not told as a note"
tt_capture | grep -qF "C12345.HIS was saved: the download is complete" || tt_fail "the saved file is not told"
tt_capture | grep -qF "*** ERROR ***" && tt_fail "a download that arrived whole is told as an error"
tt_send n
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send Escape
tt_wait_for "EXIT=0"
tt_stop
head -n 1 "$TT_WORK/C12345.HIS" | grep -q "^SMITH J" || tt_fail "C12345.HIS does not hold the download"
grep -q "^C12345,HIS," "$TT_WORK/VANTOLIX.IND" || tt_fail "the download is not in the index"
echo "link_silence: ok"
