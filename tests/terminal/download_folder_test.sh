#!/bin/bash
# The download folder in a real terminal: a folder typed at the folder prompt that does
# not exist yet is created, the download from vcm-sim lands in it, the configuration
# written at the end names it, and the next start goes back to it and rebuilds its index
# (the serial number typed at the view prompt finds the new file there).
# Usage: download_folder_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init folder

CR=$'\r'
MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
FOLDER="$TT_WORK/NEWDATA"   # typed in lower case: the editor upper-cases what is typed

tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing

# 1. A download into a folder that does not exist yet.
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
tt_wait_for "$MAIN_PROMPT"
tt_send d
tt_wait_for " Enter COM Port [1,2]: <1>"
tt_send Enter
tt_wait_for " or press [Enter] to accept current location:  $TT_WORK"
tt_send -l "/newdata"
tt_send Enter
tt_wait_for " *** ERROR *** $FOLDER directory not found"
tt_wait_for " Do you wish to create it [Y/N]? <Y>"
tt_send Enter
tt_wait_for " Enter Download Date: <"
[ -d "$FOLDER" ] || tt_fail "the folder was not created"
tt_send Enter
tt_wait_for " Enter Owner's Name:"
tt_send -l "folder test owner"
tt_send Enter
tt_wait_for " Enter Heater Serial Number:"
tt_send -l "h-42"
tt_send Enter
tt_wait_for " Enter VCM Serial Number [CXXXXX]:"
tt_send -l "c77123"
tt_send Enter
tt_wait_for " View this file now [Y/N]? <Y>" 60
tt_send n
tt_wait_for "Exit the VANTOLIX program"
tt_send y
tt_wait_for "EXIT=0"
tt_stop

[ -s "$FOLDER/C77123.HIS" ] || tt_fail "no C77123.HIS in $FOLDER: $(ls -A "$FOLDER" "$TT_WORK")"
[ ! -e "$TT_WORK/C77123.HIS" ] || tt_fail "the download landed in the start folder"
grep -qF "C77123,HIS," "$FOLDER/VANTOLIX.IND" || tt_fail "the index in $FOLDER lacks C77123"
[ -s "$TT_WORK/VANTOLIX.CFG" ] || tt_fail "no VANTOLIX.CFG in the start folder"
[ ! -e "$FOLDER/VANTOLIX.CFG" ] || tt_fail "VANTOLIX.CFG was written into the download folder"
line9=$(sed -n 9p "$TT_WORK/VANTOLIX.CFG")
[ "$line9" = "$FOLDER$CR" ] || tt_fail "line 9 of VANTOLIX.CFG is \"$line9\", not $FOLDER"
[ "$(sed -n 10p "$TT_WORK/VANTOLIX.CFG")" = "FOLDER TEST OWNER$CR" ] || tt_fail "the owner's name was not kept"

# 2. The next start goes back to the folder and rebuilds its index from the files.
rm -f "$FOLDER/VANTOLIX.IND"
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
tt_wait_for "$MAIN_PROMPT"
[ -e "$FOLDER/VANTOLIX.IND" ] || tt_fail "no index was rebuilt in $FOLDER at start-up"
grep -qF "C77123,HIS," "$FOLDER/VANTOLIX.IND" || tt_fail "the rebuilt index lacks C77123"
tt_send v
tt_wait_for "Enter Velthar Control Module Serial #"
tt_send -l "c77123"
tt_send Enter
tt_wait_for "HISTORY FILE"
tt_wait_for "FOLDER TEST OWNER"
tt_send Escape
tt_wait_for " Print this file [Y/N]? <N>"
tt_send n
tt_wait_for "Do you want to calculate Velthar savings"
tt_send n
tt_wait_for "Exit the VANTOLIX program"
tt_send y
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop
tt_stop_sim

echo "download_folder: ok"
