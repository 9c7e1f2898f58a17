#!/bin/bash
# Traces of unplugged modules replayed on the bench fail the same way: one that falls
# silent after the header, and a device that goes away in the middle of the history (the
# replay's device goes at the same point). At every key wait of the replayed run the
# screen is the screen of the traced run.
# Usage: trace_unplug_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/trace_lib.sh"
tt_init trace-unplug

tr_failure_case silent
tr_failure_case gone

# What each trace says about its failure, in its own words.
grep -q ' link CONNECTION NOT ESTABLISHED (WFA)' "$TT_WORK/silent.trace" || tt_fail "silent trace lacks the WFA failure"
grep -q ' key Esc (after the failure)' "$TT_WORK/silent.trace" || tt_fail "silent trace lacks the Esc"
grep -q " gone $TT_WORK/vcm errno 5 (Input/output error)" "$TT_WORK/gone.trace" || tt_fail "gone trace: $(tail -5 "$TT_WORK/gone.trace")"
grep -q " gone $TT_WORK/vcm errno 5 " "$TT_WORK/gone.bench.trace" || tt_fail "the replayed device did not go"
echo "trace_unplug: ok"
