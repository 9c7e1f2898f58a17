#!/bin/bash
# One whole download in a real terminal through the real termios path: vcm-sim serves a
# kind 3 module on a pseudo-terminal, the program reaches it as COM1, the dialogue is
# answered, and the status line reports the completed download.
# Usage: download_link_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init download-link

MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"

# Answers one prompt: waits for its text, then types the answer and Enter.
answer() {
    tt_wait_for "$1"
    [ -n "$2" ] && tt_send -l "$2"
    tt_send Enter
}

tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
tt_wait_for "$MAIN_PROMPT"
tt_send D
answer " Enter COM Port [1,2]: <1>" ""
tt_wait_for " Install serial cable from COM1 port to Velthar Control Module"
answer "press [Enter] to accept current location:" ""
answer " Enter Download Date:" ""
answer " Enter Owner's Name:" "SMITH"
answer " Enter Heater Serial Number:" "H1"
answer " Enter VCM Serial Number [CXXXXX]:" "C12345"
tt_wait_for " Connected @ 1200 baud"
tt_wait_for " DOWNLOAD COMPLETED" 60
tt_row 25 | grep -qF "BAD DATA" && tt_fail "the download was reported as bad data"
tt_poll_for "*** BAD DATA ***" 3 && tt_fail "a clean download was reported as bad data"
tt_wait_for " View this file now [Y/N]? <Y>" 30
tt_send N
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_send Y
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
# The history the module sent landed in the download folder (the folder the run began in).
history=$(find "$TT_WORK" -maxdepth 2 -iname 'C12345.HIS' | head -n 1)
[ -n "$history" ] && [ -s "$history" ] || tt_fail "no history file C12345.HIS was written"
tt_stop
tt_stop_sim
echo "PASS"
