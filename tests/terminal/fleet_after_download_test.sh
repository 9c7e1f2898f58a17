#!/bin/bash
# Each download goes into the fleet database: the COM port question's screen names the
# default database, the download's file is in it afterwards and --fleet reports it; with
# the setting naming a database that cannot be opened, the download is saved all the same
# and the failure is on the status line at the next question.
# Usage: fleet_after_download_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init fleet-after-download

download_once() {
    tt_start tmux-256color "$PROGRAM" --simulate --sim-no-pacing
    tt_download "FLEET OWNER" "H7" "C24680"
    tt_wait_for " View this file now [Y/N]? <Y>" 60
}

download_once
tt_stop
[ -s "$TT_WORK/C24680.HIS" ] || tt_fail "the download was not saved"
db="$XDG_DATA_HOME/vantolix/fleet.sqlite"
[ -s "$db" ] || tt_fail "the default fleet database $db was not made"
"$PROGRAM" --fleet --format csv >"$TT_WORK/fleet.csv" 2>"$TT_WORK/fleet.err" || tt_fail "--fleet failed: $(cat "$TT_WORK/fleet.err")"
grep -q "^C24680,HIS,FLEET OWNER,H7,1," "$TT_WORK/fleet.csv" || tt_fail "--fleet does not report the download: $(cat "$TT_WORK/fleet.csv")"

# The COM port question's screen tells where downloads go.
tt_start tmux-256color "$PROGRAM" --simulate --sim-no-pacing
tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
tt_send d
tt_wait_for "Enter COM Port [1,2]: <1>"
# (a long path goes on in the advice column of the next rows)
tt_capture | tr -d ' \n' | grep -qF "Fleetdatabase:$db" || tt_fail "the COM port screen does not name $db: $(tt_capture)"
tt_stop

# A database that cannot be opened: the download is saved as ever, the failure is told.
mkdir -p "$XDG_CONFIG_HOME/vantolix"
echo "$TT_WORK/C24680.HIS/fleet.sqlite" >"$XDG_CONFIG_HOME/vantolix/fleet-database"
rm -f "$TT_WORK/C24680.HIS"
download_once
tt_capture | tail -1 | grep -q "Fleet database not updated:" || tt_fail "the failure is not on the status line: $(tt_capture | tail -2)"
tt_stop
[ -s "$TT_WORK/C24680.HIS" ] || tt_fail "the download was not saved when the database failed"
echo "PASS"
