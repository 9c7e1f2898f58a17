#!/bin/bash
# --fleet on SQLite: the modules, the errors and each module over time agree with counts
# made from the download files themselves, in JSON; text, CSV and JSON carry the same
# rows; the html page renders in headless chromium with every value as text.
# Usage: reports_sqlite_test.sh PATH_TO_vantolix
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/fleet_lib.sh"
. "$FLEET_TEST_DIR/reports_lib.sh"
DB="$WORK/fleet.sqlite"

make_downloads "$WORK/files" 9 4 5
expect_status 0 "$PROGRAM" --import --db "$DB" "$WORK"/files/d*
check_reports "$DB"
[ $? = 77 ] && [ "$FAILURES" = 0 ] && exit 77
finish
