#!/bin/bash
# The index list and the savings calculator in a real terminal: the index rebuilt at
# start-up from two history files, the list opened with Enter at the serial prompt, the
# second entry chosen with the cursor keys and viewed, the savings computed with the US
# defaults in their box, printed into PRINTOUT.TXT and kept in VANTOLIX.CFG at exit.
# Usage: savings_index_list_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init savings-index

repeat() { local i out=; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

history_file() {   # FILE OWNER SERIAL
    printf '%s\r\n03/07/2008\r\nH-77\r\n%s\r\n' "$2" "$3" >"$TT_WORK/$1"
    printf '123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n' >>"$TT_WORK/$1"
    printf ' , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n' >>"$TT_WORK/$1"
}
history_file C12345.HIS "ACME TRUCKING" C12345
history_file C23456.HIS "BETA HAULAGE" C23456

tt_start tmux-256color "$PROGRAM" --simulate
tt_wait_for " Download a new file or view an existing file [D/V]? <V>"
tt_send v
tt_wait_for " or press [Enter] to view the index: <"
tt_send Enter

# The list: its header, both entries, the first highlighted.
tt_wait_for " OWNER                             VCM SERIAL #  HEATER SERIAL #  DOWNLOAD DATE"
tt_wait_for "BETA HAULAGE"
tt_wait_for "ACME TRUCKING"
[[ "$(tt_row 25)" == " [Esc] >Exit    [Enter] >Select"* ]] || tt_fail "status row is \"$(tt_row 25)\""
[[ "$(tt_row 2)" == *"INDEX"* ]] || tt_fail "no index title in the banner: \"$(tt_row 2)\""
tt_send Down
chosen=$(tt_row 7 | awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^C[0-9]+$/) { print $i; exit } }')
case "$chosen" in
C12345) owner="ACME TRUCKING" ;;
C23456) owner="BETA HAULAGE" ;;
*) tt_fail "row 7 of the list shows no module serial: \"$(tt_row 7)\"" ;;
esac
# The highlight moved to row 7: blue background there.
[[ "$(tt_colour_row 7)" == *$'\e[44m'* ]] || tt_fail "row 7 is not highlighted"
tt_send Enter

# The viewer shows the chosen file; Esc leaves its list, N refuses its printout.
tt_wait_for "$owner"
tt_wait_for "$chosen"
tt_send Escape
tt_wait_for "Print this file [Y/N]? <N>"
tt_send n
tt_wait_for " Do you want to calculate Velthar savings [Y/N]? <N>"
tt_send y
tt_wait_for " Canadian costs or US costs [C/U]: <U>"
tt_send Enter
tt_wait_for " Enter the cost of fuel per US gallon: <\$1.10>"
tt_send Enter
tt_wait_for " Enter engine fuel consumption per hour of idling in US gallons: <1.00>"
tt_send Enter
tt_wait_for " Enter additional engine maintenance costs per hour of idling: <\$1.13>"
tt_send Enter
tt_wait_for " Enter heater model or select with cursor control keys: <K60>"
tt_send Enter

# The result box on rows 11-21.
tt_wait_for "Your fuel and maintenance cost savings on this unit is \$37.51"
tt_expect_row 11 "╒ Cost Savings Calculation $(repeat ═ 52)╕"
tt_expect_row 16 "│ Savings = 18.33 hrs idling x ((1.00 gal/hr x \$1.10/gal)$(repeat ' ' 22)│"
tt_expect_row 17 "│         + \$1.13/hr) - (9.58 hrs x 0.32 gal/hr x \$1.10/gal)$(repeat ' ' 19)│"
tt_expect_row 18 "╞$(repeat ═ 78)╡"
tt_expect_row 19 "│ Your fuel and maintenance cost savings on this unit is \$37.51$(repeat ' ' 16)│"
tt_expect_row 21 "╘$(repeat ═ 78)╛"
[[ "$(tt_row 20)" == "│ And your cost savings for all "*" units is \$75.03 "*"│" ]] || tt_fail "row 20 is \"$(tt_row 20)\""
[[ "$(tt_colour_row 19)" == *$'\e[31m'* ]] || tt_fail "the result is not in red"
tt_wait_for " Do you want a printout of this calculation [Y/N]? <N>"
tt_send y

# Back at the serial prompt; Esc, then Y at the exit question.
tt_wait_for " or press [Enter] to view the index: <"
tt_send Escape
tt_wait_for "Exit the VANTOLIX program"
tt_send y
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop

printout="$TT_WORK/PRINTOUT.TXT"
[ -f "$printout" ] || tt_fail "no PRINTOUT.TXT"
grep -qF " Your fuel and maintenance cost savings on this unit is \$37.51" "$printout" ||
    tt_fail "the savings are not in PRINTOUT.TXT"
# Each line end of the calculation lands as CR CR LF; the page ends with a form feed.
grep -q $' units is \\$75.03\r\r$' "$printout" || tt_fail "the all-units line does not end with CR CR LF"
[ "$(tail -c 1 "$printout" | od -An -tx1 | tr -d ' ')" = 0c ] || tt_fail "PRINTOUT.TXT does not end with a form feed"
grep -q $'^U\r$' "$TT_WORK/VANTOLIX.CFG" || tt_fail "VANTOLIX.CFG does not keep the US currency"
grep -q $'^1.100000\r$' "$TT_WORK/VANTOLIX.CFG" || tt_fail "VANTOLIX.CFG does not keep the fuel cost"

echo "savings_index_list: ok"
