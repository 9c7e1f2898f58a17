#!/bin/bash
# A kind 3 and a kind 2 download with --trace against vcm-sim, then the same two
# downloads against vcm-sim --replay of that trace: the same download files byte for
# byte, and the same trace apart from the times.
# Usage: trace_replay_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/trace_lib.sh"
tt_init trace-replay

# One download of module SERIAL as COM1 (the device at $TT_WORK/vcm), traced to TRACE.
traced_download() {
    tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm" --trace "$2"
    tt_download SMITH H1 "$1"
    tr_finish
}

TRACE="$TT_WORK/field.trace"
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
traced_download C12345 "$TRACE"
tt_stop_sim
tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 2 --no-pacing --seed 7
traced_download C22222 "$TRACE"
tt_stop_sim
tr_keep field

[ "$(grep -c '^VANTOLIX-TRACE 1 VANTOLIX 6.00d ' "$TRACE")" = 2 ] || tt_fail "the trace lacks a header per run: $(grep -v '^[0-9]' "$TRACE")"
grep -q "^VANTOLIX-TRACE .* COM1=$TT_WORK/vcm->/dev/pts/[0-9]* COM2=/dev/ttyS1 args: --com1 $TT_WORK/vcm --trace $TRACE\$" "$TRACE" ||
    tt_fail "header: $(grep '^VANTOLIX-TRACE' "$TRACE" | head -1)"
for event in ' kind 3 (type reply: ' ' kind 2 (ACK alone)' ' check history passed (CRC 0x' ' check word block passed' \
    ' files written C12345.HIS' ' files written C22222.ERR' ' files written C22222.STR' ' > STX' ' < ACK "'; do
    grep -qF -- "$event" "$TRACE" || tt_fail "the trace lacks \"$event\""
done
grep -vE '^(VANTOLIX-TRACE 1 |[0-9]+\.[0-9]{6} )' "$TRACE" | head -3 | grep -q . && tt_fail "a line without its time: $(grep -vE '^(VANTOLIX-TRACE|[0-9]+\.[0-9]{6} )' "$TRACE" | head -1)"

# The bench: both runs against the replay of the field trace.
BENCH="$TT_WORK/bench.trace"
tt_start_sim "$SIM" "$TT_WORK/vcm" --replay "$TRACE" --no-pacing
traced_download C12345 "$BENCH"
traced_download C22222 "$BENCH"
tt_stop_sim
grep -q "expected" "$TT_WORK/vcm-sim.log" && tt_fail "the replay left the trace: $(cat "$TT_WORK/vcm-sim.log")"
tr_keep bench

for f in C12345.HIS C22222.ERR C22222.STR; do
    cmp -s "$TT_WORK/field/$f" "$TT_WORK/bench/$f" || tt_fail "$f differs between the field run and the replay"
done
diff <(tr_events "$TRACE") <(tr_events "$BENCH") >"$TT_WORK/trace.diff" ||
    tt_fail "the replay's trace differs: $(head -c 600 "$TT_WORK/trace.diff")"
# A trace spoilt by hand is refused before any pseudo-terminal is made.
head -n 5 "$TRACE" >"$TT_WORK/spoilt.trace"
echo "12.5 < ACK" >>"$TT_WORK/spoilt.trace"
"$SIM" --replay "$TT_WORK/spoilt.trace" --link "$TT_WORK/never" 2>"$TT_WORK/spoilt.err"
status=$?
[ "$status" = 2 ] || tt_fail "a malformed trace gave status $status"
grep -qF "vcm-sim: $TT_WORK/spoilt.trace: line 6: expected the time in seconds with six decimals" "$TT_WORK/spoilt.err" ||
    tt_fail "malformed trace: $(cat "$TT_WORK/spoilt.err")"
[ -e "$TT_WORK/never" ] && tt_fail "a link was made for a malformed trace"
echo "trace_replay: ok"
