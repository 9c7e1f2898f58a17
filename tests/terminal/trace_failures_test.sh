#!/bin/bash
# Traces of failed downloads replayed on the bench fail the same way: a bad CRC and a
# module that stalls in a block. At every key wait of the replayed run the screen is the
# screen of the traced run.
# Usage: trace_failures_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/trace_lib.sh"
tt_init trace-failures

tr_failure_case bad-crc
tr_failure_case stall

# What each trace says about its failure, in its own words.
grep -q ' check history failed: CRC expected 0x[0-9A-F]\{4\}, received 0x[0-9A-F]\{4\}$' "$TT_WORK/bad-crc.trace" ||
    tt_fail "bad-crc trace: $(grep ' check ' "$TT_WORK/bad-crc.trace")"
grep -q ' link CONNECTION FAILED (DNLD)' "$TT_WORK/stall.trace" || tt_fail "stall trace lacks the DNLD failure"
echo "trace_failures: ok"
