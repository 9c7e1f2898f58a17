#!/bin/bash
# A program killed with SIGKILL leaves a trace that ends with the last byte it received:
# at a question after the download, while the history streams at the line's pace, and
# while the module stalls in it (where every byte sent has been received).
# Usage: trace_kill_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/trace_lib.sh"
tt_init trace-kill

# Kills the program under test with SIGKILL.
kill_program() {
    local shell_pid program_pid
    shell_pid=$(tt_pane '#{pane_pid}')
    program_pid=$(pgrep -P "$shell_pid" -x vantolix)
    [ -n "$program_pid" ] || tt_fail "no vantolix process under the pane"
    kill -KILL "$program_pid"
    # The terminal is left raw, so the pane's lines after the kill run on from the column
    # where the program stopped and may wrap anywhere: look for them with wrapped lines joined.
    local tries
    for ((tries = 0; tries < TT_TIMEOUT * 20; tries++)); do
        tt_tmux capture-pane -p -J -t "$TT_TARGET" | grep -qF "TTY: " && break
        sleep "$TT_POLL"
    done
    ((tries < TT_TIMEOUT * 20)) || tt_fail "did not see \"TTY: \" within $TT_TIMEOUT s"
    tt_stop
}

# The history as a clean download receives it; the kill comes at the question after it,
# when the module's answer to the last poll has been taken and nothing more is read.
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm" --trace "$TT_WORK/clean.trace"
tt_download SMITH H1 C12345
tt_wait_for "View this file now [Y/N]? <Y>" 60
kill_program
tt_stop_sim
tr_keep clean
HISTORY=$(tr_history_text "$TT_WORK/clean.trace")
[ "${#HISTORY}" = 16404 ] || tt_fail "the clean history has ${#HISTORY} digits"
[ "$(tail -n 2 "$TT_WORK/clean.trace" | cut -d' ' -f2-)" = $'> ESC\n< ACK' ] ||
    tt_fail "the trace does not end with the last poll and its answer: $(tail -n 2 "$TT_WORK/clean.trace")"

# Starts a download traced to TRACE and kills the program once the trace holds at least
# COUNT digits of the history.
kill_in_history() {
    local trace=$1 count=$2
    tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm" --trace "$trace"
    tt_download SMITH H1 C12345
    local end=$((SECONDS + 60)) got=0
    while :; do
        got=$(tr_history_text "$trace" 2>/dev/null | tr -d '\n' | wc -c)
        [ "$got" -ge "$count" ] && break
        [ "$SECONDS" -ge "$end" ] && tt_fail "the history did not reach $count digits ($got)"
        sleep 0.02
    done
    kill_program
}

# The last line of TRACE is the history's line, and its digits are the first of the
# clean history's (exactly LENGTH of them when given).
expect_cut_history() {
    local trace=$1 length=${2:-}
    local last got
    last=$(tail -n 1 "$trace")
    grep -qE '^[0-9]+\.[0-9]{6} < ' <<<"$last" || tt_fail "$trace ends with another line than a received byte: $last"
    got=$(tr_history_text "$trace")
    [ -n "$got" ] && [ "${HISTORY:0:${#got}}" = "$got" ] || tt_fail "$trace: the history received is not the module's"
    [ -z "$length" ] || [ "${#got}" = "$length" ] || tt_fail "$trace holds ${#got} history digits, the module sent $length"
}

# Streaming at 120 characters a second.
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3
kill_in_history "$TT_WORK/paced.trace" 120
tt_stop_sim
expect_cut_history "$TT_WORK/paced.trace"

# The module stops after half of the history's digits; the kill comes before the
# program's 800 quiet turns have run out.
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing --fault stall
kill_in_history "$TT_WORK/stall.trace" 8202
tt_stop_sim
grep -q ' link ' "$TT_WORK/stall.trace" && tt_fail "the program saw the stall out before the kill"
expect_cut_history "$TT_WORK/stall.trace" 8202
echo "trace_kill: ok"
