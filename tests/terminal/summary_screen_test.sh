#!/bin/bash
# The summary key in a real terminal, in 16 and 8 colours, monochrome (NO_COLOR and a
# terminal without colours) and LANG=C: the summary screen with its half-block charts
# and error marks, and Esc back to the rows that were shown.
# Usage: summary_screen_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init summary

# C12345.HIS: 30 records from 60 hours back to 31, coolant rising from 20 to 78 C, every
# fifth record an Overheat error.
{
    printf '%s\r\n' "TERMINAL TEST" "01/02/2006" "H-1" "C12345" \
        "1,1,1.000000,5.000000,000,000,000,61.0,+78.4,24.0,24.0,0,1.000000,03,0258,9C"
    for r in $(seq 0 29); do
        code=$((r % 5 == 0 ? 4 : 101))
        printf ' , , ,%d.000000,%03d,107,150,62.3,%+05.1f,%.1f,23.7,3,1.000000\r\n' $((60 - r)) "$code" \
            $((20 + r * 2)) "$(echo "24 - $r / 10" | bc -l)"
    done
} >"$TT_WORK/C12345.HIS"

# One run: TERM, the environment, what the charts must show (a pattern of the plot rows,
# the error mark as the capture shows it) and what the colour capture must hold or must
# not.
check_summary() {
    local term=$1 environment=$2 glyphs=$3 mark=$4 colours=$5
    tt_start "$term" env $environment "$PROGRAM" C12345.HIS
    tt_wait_for "[ALT-S] >Summary"
    tt_send Down
    tt_send Down
    local end=$((SECONDS + TT_TIMEOUT))
    until [[ "$(tt_row 13)" == "   59:00:00.0"* ]]; do
        [ "$SECONDS" -ge "$end" ] && tt_fail "$term $environment: the list did not move"
        sleep "$TT_POLL"
    done
    local before
    before=$(tt_capture)
    tt_send Escape s
    tt_wait_for " Print this summary [Y/N]? <N>"
    tt_wait_for "SUMMARY OF C12345.HIS"
    local screen plot
    screen=$(tt_capture)
    plot=$(printf '%s\n' "$screen" | sed -n '8,13p')
    grep -q -- "$glyphs" <<<"$plot" || tt_fail "$term $environment: no chart glyphs like $glyphs"
    [[ "$(printf '%s\n' "$screen" | sed -n 8p)" == "    78"* ]] || tt_fail "$term $environment: no scale at the top"
    [[ "$(printf '%s\n' "$screen" | sed -n 15p)" == " hours 31:00:00.0"*"60:00:00.0" ]] ||
        tt_fail "$term $environment: the hours row is \"$(printf '%s\n' "$screen" | sed -n 15p)\""
    grep -qF "Overheat (4)" <<<"$screen" || tt_fail "$term $environment: the error table is missing"
    # Six error records, one mark each under both charts.
    for row in 14 22; do
        local marks
        marks=$(printf '%s\n' "$screen" | sed -n "${row}p" | grep -oF -- "$mark" | wc -l)
        [ "$marks" -eq 6 ] || tt_fail "$term $environment: row $row has $marks error marks, not 6"
    done
    local escapes
    escapes=$(tt_capture_colours | sed -n '8,14p')
    case $colours in
    colour) grep -q $'\e\\[[0-9;]*3[13]m\|\e\\[[0-9;]*9[13]m' <<<"$escapes" || tt_fail "$term $environment: the chart has no colours" ;;
    mono) ! grep -q $'\e\\[[0-9;]*3[1-7]m' <<<"$escapes" || tt_fail "$term $environment: colours on a monochrome screen" ;;
    esac
    tt_send Escape
    end=$((SECONDS + TT_TIMEOUT))
    until [ "$(tt_capture)" = "$before" ]; do
        [ "$SECONDS" -ge "$end" ] && tt_fail "$term $environment: Esc did not bring back the rows shown"
        sleep "$TT_POLL"
    done
    tt_stop
}

# xterm-256color is shown in 16 colours, xterm in 8, xterm-mono without any.
# Under LANG=C the half blocks are ASCII and the mark the terminal's own diamond (its
# alternate character "`").
check_summary xterm-256color "LC_ALL=C.UTF-8" "[▀▄█]" "♦" colour
check_summary xterm "LC_ALL=C.UTF-8" "[▀▄█]" "♦" colour
check_summary xterm-256color "NO_COLOR=1 LC_ALL=C.UTF-8" "[▀▄█]" "♦" mono
check_summary xterm-mono "LC_ALL=C.UTF-8" "[▀▄█]" "♦" mono
check_summary xterm-256color "LC_ALL=C LANG=C" "[_^#]" "\`" colour
echo "summary screen: ok"
