#!/bin/bash
# A screen that cannot be written to the terminal: a write refused for the moment (EAGAIN)
# or interrupted (EINTR) is tried again and the run goes on as ever; one that fails for
# good (EIO) ends the run with the reason on standard error and the terminal settings
# restored, instead of waiting on a question nobody can see, and the old download file
# keeps its bytes. The failures come from a small library preloaded into the program.
# Usage: terminal_write_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init terminal-write

SHIM="$TT_WORK/failing_write.so"
cc -shared -fPIC -O1 -o "$SHIM" "$(dirname "$0")/failing_write.c" -ldl || tt_fail "cannot build the write fault library"
FAULT="$TT_WORK/write-fault"
HISTORY="$TT_WORK/C12345.HIS"
printf 'OLD OWNER\r\n01/02/07\r\nH-0\r\nC12345\r\n' >"$HISTORY"
before=$(sha256sum <"$HISTORY")
QUESTION="*** WARNING *** C12345.HIS EXISTS, OVERWRITE [Y/N]? <N>"
# The sanitizer build would refuse a library loaded ahead of its runtime.
start_with_faults() {
    tt_start tmux-256color env LD_PRELOAD="$SHIM" VANTOLIX_TEST_WRITE_FAULT="$FAULT" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$PROGRAM" --simulate=3 --sim-no-pacing
}

# 1. Every other write refused for the moment, or interrupted: the question shows whole
#    and is answered as ever.
for passing in EAGAIN EINTR; do
    rm -f "$FAULT"
    start_with_faults
    tt_download "Smith J" "h-1" "c12345"
    tt_wait_for "DOWNLOAD COMPLETED"
    echo "$passing" >"$FAULT"
    tt_wait_for "$QUESTION"
    tt_keep_old_file_and_leave C12345.HIS
    tt_capture_all | grep -qF "could not be written" && tt_fail "$passing: a passing failure ended the run"
    tt_expect_usable_terminal
    tt_stop
done

# 2. Every write fails once the transfer is over: the overwrite question cannot be shown,
#    so the run ends by itself and says why; the old file stays.
rm -f "$FAULT"
start_with_faults
tt_download "Smith J" "h-1" "c12345"
tt_wait_for "DOWNLOAD COMPLETED"
echo EIO >"$FAULT"
tt_wait_for "EXIT=1" 60
tt_wait_for "vantolix: the screen could not be written to the terminal (Input/output error)"
tt_expect_usable_terminal
tt_stop
[ "$(sha256sum <"$HISTORY")" = "$before" ] || tt_fail "C12345.HIS was changed by an answer nobody saw"
ls -a "$TT_WORK" | grep -q '^\.C12345' && tt_fail "a temporary file was left behind"
[ -s "$TT_WORK/VANTOLIX.IND" ] || tt_fail "the index was not saved at the end"
echo "terminal_write: ok"
