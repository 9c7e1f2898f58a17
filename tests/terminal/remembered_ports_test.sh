#!/bin/bash
# The device behind COM1 is remembered: a run with --com1 PATH against vcm-sim keeps it
# in the user's ports file, a second run without options shows it at the COM port
# question and downloads from it, VANTOLIX_COM1 names another device for one run
# without changing the file, and a --com1 PATH that does not open is not remembered.
# Usage: remembered_ports_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init remembered-ports

MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
PORTS_FILE="$XDG_CONFIG_HOME/vantolix/ports"
DEVICE="$TT_WORK/vcm"

answer() {
    tt_wait_for "$1"
    [ -n "$2" ] && tt_send -l "$2"
    tt_send Enter
}

# Esc at the main prompt ends the program at once; after a download it asks first.
end_run() {
    if [ "$(tt_wait_for_any " Exit the VANTOLIX program [Y/N]? <N>" "EXIT=0")" != "EXIT=0" ]; then
        tt_send Y
        tt_wait_for "EXIT=0"
    fi
    tt_stop
}

tt_start_sim "$SIM" "$DEVICE" --kind 3 --no-pacing

# First run: the device is given once and the run ends at once.
tt_start tmux-256color "$PROGRAM" --com1 "$DEVICE"
tt_wait_for "$MAIN_PROMPT"
tt_send Escape
end_run
[ "$(cat "$PORTS_FILE" 2>/dev/null)" = "$DEVICE" ] || tt_fail "ports file holds \"$(cat "$PORTS_FILE" 2>&1)\""
[ "$(wc -l <"$PORTS_FILE")" = 2 ] || tt_fail "the ports file is not two lines"

# Second run without options: the remembered device, shown and used.
tt_start tmux-256color "$PROGRAM"
tt_wait_for "$MAIN_PROMPT"
tt_send D
tt_wait_for " COM1 = $DEVICE"
tt_wait_for " COM2 = /dev/ttyS1"
answer " Enter COM Port [1,2]: <1>" ""
tt_wait_for " Install serial cable from COM1 port to Velthar Control Module"
tt_wait_for " (COM1 = $DEVICE)"
answer "press [Enter] to accept current location:" ""
answer " Enter Download Date:" ""
tt_answer_dialogue "SMITH" "H1" "C12345"
tt_wait_for " DOWNLOAD COMPLETED" 60
tt_wait_for " View this file now [Y/N]? <Y>" 30
tt_send N
end_run
[ -s "$(find "$TT_WORK" -maxdepth 2 -iname 'C12345.HIS' | head -n 1)" ] || tt_fail "no history file was written"

# VANTOLIX_COM1 wins for one run; the file keeps the remembered device. The device that
# is not there is told on the status line, and no box waits before the main prompt.
tt_start tmux-256color env VANTOLIX_COM1="$TT_WORK/elsewhere" "$PROGRAM"
tt_wait_for "$MAIN_PROMPT"
tt_wait_for "COM1 not ready: no such device ("
tt_row 25 | grep -qF "elsewhere)" || tt_fail "the status line does not name the device"
tt_send D
tt_wait_for " COM1 = $TT_WORK/elsewhere"
tt_send Escape
tt_wait_for "Abort downloading [Y/N]?"
tt_send Y
end_run
[ "$(cat "$PORTS_FILE")" = "$DEVICE" ] || tt_fail "VANTOLIX_COM1 changed the ports file"

# A typing error on the command line is used for the run, and not remembered.
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcn"
tt_wait_for "$MAIN_PROMPT"
tt_wait_for "COM1 not ready: no such device ("
tt_row 25 | grep -qF "vcn)" || tt_fail "the status line does not name the device"
tt_send Escape
end_run
[ "$(cat "$PORTS_FILE")" = "$DEVICE" ] || tt_fail "a device that did not open was remembered: $(cat "$PORTS_FILE")"

# A ports file too large to be one is told above the main prompt with its path and why,
# the run goes on with the defaults, and the file stays as it was.
head -c 100000 /dev/zero | tr '\0' 'x' >"$PORTS_FILE"
before=$(sha256sum <"$PORTS_FILE")
tt_start tmux-256color "$PROGRAM" --com1 "$DEVICE"
tt_wait_for "$MAIN_PROMPT"
# The warning wraps where a word ends, into the advice column: no row of it is cut by
# the terminal at column 80 (blanks are left out of the comparison of the text).
said="*** WARNING *** The ports file $PORTS_FILE (100000 bytes: larger than a ports file can be) cannot be read: the devices it names are not used, and it is left as it is."
shown=$(tt_capture | sed -n '/\*\*\* WARNING \*\*\* The ports file/,/^ *$/p')
[ "$(tr -d ' \n' <<<"$shown")" = "$(tr -d ' ' <<<"$said")" ] || tt_fail "the unreadable ports file is not told: $shown"
awk 'length > 79 { bad = 1 } END { exit !bad }' <<<"$shown" && tt_fail "the warning is cut at column 80: $shown"
tt_send Escape
tt_wait_for "EXIT=0"
tt_capture_all | tr -d '\n' | grep -qF "vantolix: the device of COM1 was not remembered: the ports file $PORTS_FILE" ||
    tt_fail "the end does not say the device was not remembered"
[ "$(sha256sum <"$PORTS_FILE")" = "$before" ] || tt_fail "the unreadable ports file was replaced"
tt_stop_sim
echo "PASS"
