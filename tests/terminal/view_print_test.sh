#!/bin/bash
# Viewing and printing a history file in a real terminal: the serial typed in lower case
# finds the file through the index rebuilt at start-up, the header screen and the list
# show it, End, Home, Down and Alt+K move and switch the list, and the printout lands in
# PRINTOUT.TXT byte for byte.
# Usage: view_print_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init viewprint

CR=$'\r'
MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
SERIAL_PROMPT="Enter Velthar Control Module Serial #"
PRINT_QUESTION=" Print this file [Y/N]? <N>"
SAVINGS_QUESTION="Do you want to calculate Velthar savings"
EXIT_QUESTION="Exit the VANTOLIX program"

hours() { printf '%13s' "$1:00:00.0"; }

# C12345.HIS: the summary line (5 total hours) and records 6 to 25, record n with n hours.
{
    printf '%s\r\n' "TERMINAL TEST" "01/02/2006" "H-1" "C12345" \
        "1,1,1.000000,5.000000,000,000,000,61.0,+78.4,24.0,24.0,0,1.000000,03,0258,9C"
    for n in $(seq 6 25); do
        printf ' , , ,%d.000000,005,107,150,62.3,+20.0,24.0,23.7,3,1.000000\r\n' "$n"
    done
} >"$TT_WORK/C12345.HIS"

expect_list_from() {
    local want
    want="$(hours "$1")"
    local end=$((SECONDS + TT_TIMEOUT))
    until [ "$(tt_row 13 | cut -c1-13)" = "$want" ]; do
        [ "$SECONDS" -ge "$end" ] && tt_fail "list row 1 does not show line $1"
        sleep "$TT_POLL"
    done
}

tt_start tmux-256color "$PROGRAM" --simulate
tt_wait_for "$MAIN_PROMPT"
tt_send v
tt_wait_for "$SERIAL_PROMPT"
tt_send c12345 Enter
tt_wait_for "HISTORY FILE"
tt_wait_for "[Esc] >Exit"
[[ "$(tt_row 5)" == "│Total Hours:     5:00:00.0"*"Owner: TERMINAL TEST"*"│" ]] || tt_fail "row 5 is \"$(tt_row 5)\""
[[ "$(tt_row 7)" == "│Total Cycles:      1   "*"VCM Serial #: C12345"*"│" ]] || tt_fail "row 7 is \"$(tt_row 7)\""
tt_expect_row 10 " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT"
tt_expect_row 13 "$(hours 5)      Download           78     172                          24.0"
tt_expect_row 14 "$(hours 6)      Run                20      68     Voltage (5)          24.0"

tt_send End
expect_list_from 14
tt_expect_row 24 "$(hours 25)      Run                20      68     Voltage (5)          24.0"
tt_send Home
expect_list_from 5
tt_send Down
expect_list_from 6
tt_send M-k
tt_wait_for " TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS"
expect_list_from 6
tt_expect_row 13 "$(hours 6) Run                       5 G150   20  68 24.0 23.7     1:00:00.0"
tt_send M-k
tt_wait_for " TOTAL HOURS       STATE/EVENT         COOLANT"

tt_send Escape
tt_wait_for "$PRINT_QUESTION"
tt_send y
tt_wait_for "$SAVINGS_QUESTION"
# The status line at the next question says where the printout went.
[ "$(tt_row 25)" = " Printed to PRINTOUT.TXT in $TT_WORK" ] || tt_fail "the status line after printing is \"$(tt_row 25)\""
tt_send n
tt_wait_for "$EXIT_QUESTION"
tt_send y
tt_wait_for "EXIT=0"
tt_stop

# The page as the printout writes it: "\r\n" of a format arrives as CR CR LF.
line() { printf '%s\r\r\n' "$1"; }
{
    printf '\r VELTHAR VANTOLIX 6.00d%27sHISTORY FILE\r\r\n' ""
    line " Velthar Heater Systems, service software (c) 2006"
    line ""
    line " Total Hours:     5:00:00.0$(printf '%16s' '')Owner: TERMINAL TEST            "
    line " Flame Hours:     1:00:00.0$(printf '%6s' '')Heater Serial #: H-1            "
    line " Total Cycles:      1$(printf '%15s' '')VCM Serial #: C12345  "
    line " Duty Cycle:       20%$(printf '%13s' '')Download Date: 01/02/2006"
    line ""
    line " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT "
    line "                                     TEMPERATURE                         VOLTAGE"
    line "HOURS:MN:SEC                         (C)     (F)                                "
    line ""
    line "$(hours 5)      Download           78     172                          24.0"
    for n in $(seq 6 25); do line "$(hours "$n")      Run                20      68     Voltage (5)          24.0"; done
    for n in $(seq 1 21); do line ""; done
    printf '\r\n     Note: Only two full cycles are recorded each time the heater is turned on\r\r\n'
    printf '\r\n%36sPage 1 of 1\r\r\n\f' ""
} >"$TT_WORK/expected.txt"

[ -f "$TT_WORK/PRINTOUT.TXT" ] || tt_fail "no PRINTOUT.TXT"
if ! cmp -s "$TT_WORK/expected.txt" "$TT_WORK/PRINTOUT.TXT"; then
    diff <(od -c "$TT_WORK/expected.txt") <(od -c "$TT_WORK/PRINTOUT.TXT") | head -20 >&2
    tt_fail "PRINTOUT.TXT differs from the expected page"
fi

# The savings calculation printed, from the file named at start and from the main
# prompt: the question that follows its print question (after the frame was drawn
# again) still says where the printout went.
print_savings_after_view() {
    tt_wait_for "HISTORY FILE"
    tt_wait_for "[Esc] >Exit"
    tt_send Escape
    tt_wait_for "$PRINT_QUESTION"
    tt_send n
    tt_wait_for "$SAVINGS_QUESTION"
    tt_send y
    local prompt
    for prompt in "Canadian costs or US costs" "Enter the cost of fuel" "Enter engine fuel consumption" \
        "Enter additional engine maintenance costs" "Enter heater model"; do
        tt_wait_for "$prompt"
        tt_send Enter
    done
    tt_wait_for "Do you want a printout of this calculation [Y/N]? <N>"
    tt_send y
}
expect_printed_at() {
    tt_wait_for "$1"
    [ "$(tt_row 25)" = " Printed to PRINTOUT.TXT in $TT_WORK" ] ||
        tt_fail "the status line at \"$1\" after the savings printout is \"$(tt_row 25)\""
}
tt_start tmux-256color "$PROGRAM" --simulate C12345.HIS
print_savings_after_view
expect_printed_at "$MAIN_PROMPT"
tt_send v
tt_wait_for "$SERIAL_PROMPT"
tt_send c12345 Enter
print_savings_after_view
expect_printed_at "$EXIT_QUESTION"
[ "$(grep -c "cost savings on this unit is" "$TT_WORK/PRINTOUT.TXT")" = 2 ] || tt_fail "PRINTOUT.TXT does not hold the two calculations"
tt_send y
tt_wait_for "EXIT=0"
tt_stop
echo "view_print_test: passed"
