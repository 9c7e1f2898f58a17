#!/bin/bash
# The spine of the program in a real terminal: the banner, the status line and the main
# prompt with their box characters, colours and cursor; keys decoded from the terminal's
# bytes (an arrow is not Esc); the request to enlarge a terminal that is too small; and
# Esc at the main prompt ending the run with status 0 and a usable terminal. Once with
# tmux's own terminal type against vcm-sim on a pseudo-terminal, once as xterm.
# Usage: spine_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init spine

# Options are checked before the screen is touched.
[[ "$("$PROGRAM" --version)" == "VANTOLIX 6.00d" ]] || tt_fail "--version"
usage=$("$PROGRAM" --bogus 2>&1 >/dev/null); status=$?
[[ $status -eq 2 && "$usage" == "vantolix: unknown option --bogus"* && $(printf '%s\n' "$usage" | wc -l) -eq 1 ]] ||
    tt_fail "an unknown option gave status $status and \"$usage\""

repeat() { local i out=; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

BANNER_TOP="╒$(repeat ═ 78)╕"
BANNER_BOTTOM="╘$(repeat ═ 78)╛"
MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
MAIN_PROMPT_COLUMNS=57   # the cursor waits right after the prompt and its blank
STATUS_TEXT=" [Esc] >Exit    [Enter] ><Default>"
SERIAL_PROMPT="Enter Velthar Control Module Serial #"
EXIT_QUESTION="Exit the VANTOLIX program"
ESC=$'\e'

expect_frame() {
    tt_wait_for "$MAIN_PROMPT"
    tt_expect_row 1 "$BANNER_TOP"
    local row2
    row2=$(tt_row 2)
    [[ "$row2" == "│VELTHAR VANTOLIX 6.00d "*"│" && ${#row2} -eq 80 ]] || tt_fail "banner row 2 is \"$row2\""
    [[ "$(tt_row 3)" == "│"*"2006"*"│" ]] || tt_fail "banner row 3 is \"$(tt_row 3)\""
    tt_expect_row 4 "$BANNER_BOTTOM"
    [[ "$(tt_row 25)" == "$STATUS_TEXT"* ]] || tt_fail "status row is \"$(tt_row 25)\""
    # Blue on light grey for the banner and the status line.
    local colours
    for row in 1 25; do
        colours=$(tt_colour_row "$row")
        [[ "$colours" == *"${ESC}[34m"* && "$colours" == *"${ESC}[47m"* ]] ||
            tt_fail "row $row is not blue on light grey: $(printf '%q' "$colours")"
    done
    local cursor
    cursor=$(tt_pane '#{cursor_x},#{cursor_y}')
    [ "$cursor" = "$MAIN_PROMPT_COLUMNS,5" ] || tt_fail "cursor at $cursor, not after the main prompt"
}

leave_with_esc() {
    local tries
    for tries in 1 2 3 4 5; do
        tt_send Escape
        tt_poll_for "EXIT=" 5 && break
    done
    tt_wait_for "EXIT=0"
    tt_expect_usable_terminal
}

# 1. tmux-256color, the module on a pseudo-terminal: frame, a too small terminal, Esc.
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm"
expect_frame
tt_resize 70 20
tt_wait_for "Please enlarge the terminal to at least 80x25 (now 70x20)"
tt_resize 80 25
expect_frame
tt_send Escape
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop
tt_stop_sim

# 2. xterm-256color: an arrow at the main prompt is a key, not Esc; the run goes on.
tt_start xterm-256color "$PROGRAM" --simulate
expect_frame
tt_send Up
seen=$(tt_wait_for_any "$SERIAL_PROMPT" "$EXIT_QUESTION" "EXIT=")
[ "$seen" != "EXIT=" ] || tt_fail "the arrow key ended the program as if it were Esc"
tt_capture_all | grep -qF "EXIT=" && tt_fail "the program ended after an arrow key"
[[ "$(tt_row 2)" == "│VELTHAR VANTOLIX 6.00d "* ]] || tt_fail "the banner went away after an arrow key"
leave_with_esc
tt_stop

echo "spine: ok"
