#!/bin/bash
# Nothing in the download folder can make the program wait: a FIFO named like a download
# file (open would block on it for ever) and a huge sparse file are passed over at
# start-up and by --index, each named as not read; the program reaches its prompt at
# once, and SIGTERM still ends it at once with the terminal restored.
# Usage: folder_hang_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init folder-hang

MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
cd "$TT_WORK" || exit 1
mkfifo C66666.HIS
truncate -s 1G C77777.OLD
printf 'SMITH\r\n05/11/2006\r\nH-1\r\nC12345\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n' >C12345.ERR

millis() { echo $(($(date +%s%N) / 1000000)); }

# The batch run ends within 2 s, names both files with their reason and ends with 1.
started=$(millis)
timeout 10 "$PROGRAM" --index . >index.txt 2>errors.txt
status=$?
took=$(($(millis) - started))
[ "$status" = 1 ] || tt_fail "--index with a FIFO in the folder ended with $status: $(cat errors.txt)"
[ "$took" -lt 2000 ] || tt_fail "--index took $took ms"
grep -qx 'vantolix: C66666.HIS: is a FIFO, not a download file' errors.txt || tt_fail "FIFO not named: $(cat errors.txt)"
grep -qx 'vantolix: C77777.OLD: not a download file (line 1 is not text)' errors.txt ||
    tt_fail "sparse file not named: $(cat errors.txt)"
[ "$(cat index.txt)" = "C12345,E/S,05/11/2006,SMITH,H-1" ] || tt_fail "--index printed $(cat index.txt)"
ls -a | grep -q '^\.VANTOLIX\.IND\.' && tt_fail "a temporary index file was left: $(ls -a)"

# The interactive start-up: the main prompt within 2 s, the FIFO named as not read.
started=$(millis)
tt_start tmux-256color "$PROGRAM" --simulate
tt_poll_for "$MAIN_PROMPT" 2 || tt_fail "no main prompt within 2 s"
took=$(($(millis) - started))
[ "$took" -lt 2500 ] || tt_fail "the main prompt took $took ms"
tt_capture | grep -qF " Not read: C66666.HIS: is a FIFO, not a download file" || tt_fail "the FIFO is not named"
tt_capture | grep -qx " Not read: C77777.OLD: not a download file (line 1 is not text)" ||
    tt_fail "the sparse file is not named in one row"

# SIGTERM ends it at once, the terminal as it was.
program_pid=$(pgrep -P "$(tt_pane '#{pane_pid}')" -x vantolix)
[ -n "$program_pid" ] || tt_fail "no vantolix process under the pane"
kill -TERM "$program_pid"
# The fault was a wait without end; 5 s leaves room for the sanitizer build's exit on a
# loaded machine.
tt_poll_for "EXIT=143" 5 || tt_fail "SIGTERM did not end the program within 5 s"
tt_expect_usable_terminal
ls -a | grep -q '^\.VANTOLIX\.IND\.' && tt_fail "a temporary index file was left: $(ls -a)"
echo "PASS"
