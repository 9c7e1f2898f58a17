#!/bin/bash
# --import and --fleet on a real PostgreSQL server the test starts itself: import and
# re-import, a damaged file among good ones, --dry-run, a client killed in the middle and
# connections cut in the middle (no download without its records), eight importers at
# once, a refused login told without the password, and the reports against the files.
# Usage: postgres_test.sh PATH_TO_vantolix
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/fleet_lib.sh"
. "$FLEET_TEST_DIR/postgres_lib.sh"
. "$FLEET_TEST_DIR/reports_lib.sh"
CHECK="python3 $FLEET_TEST_DIR/db_checks.py"
# vantolix gets its password from the URI alone.
vantolix() { env -u PGPASSWORD "$PROGRAM" "$@"; }
psql_value() { psql -X -q -A -t -d "$PG_PLAIN" -c "$1"; }

make_downloads "$WORK/files" 9 4 5   # 12 files a download

# A refused login, and a server that is not there: status 2, the target named, no password.
expect_status 2 vantolix --import --db "postgresql://fleet:wrong-pw@/fleet?host=$PG_DIR/sock" "$WORK/files/d0000"
grep -q "host=$PG_DIR/sock" "$WORK/err" || fail "the refused target is not named: $(cat "$WORK/err")"
grep -q "wrong-pw" "$WORK/err" && fail "the password is shown: $(cat "$WORK/err")"
expect_status 2 vantolix --fleet --db "host=$WORK/nowhere dbname=fleet password=$PG_PASSWORD"
grep -q "$PG_PASSWORD" "$WORK/err" && fail "the password is shown: $(cat "$WORK/err")"
grep -q "host=$WORK/nowhere" "$WORK/err" || fail "the unreachable target is not named: $(cat "$WORK/err")"

# --dry-run on the empty server writes nothing; then the import, and again.
expect_status 0 vantolix --import --dry-run --db "$PG_TARGET" "$WORK/files/d0000"
grep -q "^12 would be imported" "$WORK/out" || fail "dry run: $(tail -1 "$WORK/out")"
expect_status 0 vantolix --import --db "$PG_TARGET" "$WORK/files/d0000" "$WORK/files/d0001"
grep -q "^24 imported, 0 already imported" "$WORK/out" || fail "import: $(tail -1 "$WORK/out")"
# The import brings the planner's figures of the reports' tables up to date itself (the
# server's own analysis, last_autoanalyze, would come only later).
[ "$(psql_value "SELECT COUNT(*) FROM pg_stat_user_tables WHERE relname IN ('download', 'download_error') AND last_analyze IS NOT NULL")" = 2 ] ||
    fail "the reports' tables were not analysed after the import"
expect_status 0 vantolix --import --dry-run --db "$PG_TARGET" "$WORK"/files/d*
grep -q "^24 would be imported, 24 already imported" "$WORK/out" || fail "dry run: $(tail -1 "$WORK/out")"
$CHECK "$PG_PLAIN" count 24 || fail "--dry-run wrote"
expect_status 0 vantolix --import --db "$PG_TARGET" "$WORK"/files/d*
grep -q "^24 imported, 24 already imported" "$WORK/out" || fail "re-import: $(tail -1 "$WORK/out")"
$CHECK "$PG_PLAIN" files "$WORK/files" || fail "the imports are not each file once"
[ "$(psql_value 'SELECT version FROM fleet_schema')" = 1 ] || fail "no schema version"

# The reports, against the files.
check_reports "$PG_TARGET"
skipped=$?

# A damaged file among good ones: nothing of it, the others in.
mkdir -p "$WORK/mixed"
make_downloads "$WORK/mixed" 3 1 99
python3 - "$WORK/mixed/d0000/C10001.HIS" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
lines[7] = b" , , ,1.0,002"
open(sys.argv[1], "wb").write(b"\r\n".join(lines))
PY
expect_status 1 vantolix --import --db "$PG_TARGET" "$WORK/mixed/d0000"
grep -q "C10001.HIS: line 8: has 5 fields" "$WORK/err" || fail "the damaged file is not told: $(cat "$WORK/err")"
[ "$(psql_value "SELECT COUNT(*) FROM download WHERE source_folder LIKE '%/mixed/%'")" = 3 ] || fail "the good files are not in"

# A client killed in the middle, then connections cut in the middle.
make_downloads "$WORK/big" 40 4 3 500
all=$(find "$WORK/big" -type f | wc -l)
vantolix --import --db "$PG_TARGET" "$WORK"/big/d0000 "$WORK"/big/d0001 >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do
    [ "$(psql_value "SELECT COUNT(*) FROM download WHERE source_folder LIKE '%/big/%'")" -ge 5 ] && break
    sleep 0.02
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null
$CHECK "$PG_PLAIN" intact || fail "the killed client left a download without its records"
vantolix --import --db "$PG_TARGET" "$WORK"/big/d0002 >"$WORK/cut.out" 2>"$WORK/cut.err" &
pid=$!
for _ in $(seq 1 300); do
    [ "$(psql_value "SELECT COUNT(*) FROM download WHERE source_folder LIKE '%/big/d0002'")" -ge 3 ] && break
    sleep 0.02
done
psql_value "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'fleet' AND pid <> pg_backend_pid()" >/dev/null
wait "$pid"
[ $? = 1 ] || fail "an import whose connection was cut does not end with status 1"
grep -q "not imported: " "$WORK/cut.err" || fail "the cut connection is not told: $(head -3 "$WORK/cut.err")"
$CHECK "$PG_PLAIN" intact || fail "the cut connection left a download without its records"

# Eight importers at once on overlapping sets (the files already in from above included).
pids=()
for i in 0 1 2 3 4 5 6 7; do
    a=$((i % 4)); b=$(((i + 1) % 4))
    vantolix --import --db "$PG_TARGET" "$WORK/big/d000$a" "$WORK/big/d000$b" >"$WORK/eight.$i.out" 2>"$WORK/eight.$i.err" &
    pids+=($!)
done
for i in 0 1 2 3 4 5 6 7; do
    wait "${pids[$i]}" || fail "importer $i ended with $?: $(head -c 400 "$WORK/eight.$i.err")"
done
$CHECK "$PG_PLAIN" files "$WORK/files" "$WORK/mixed" "$WORK/big" >"$WORK/check.txt"
grep -v "C10001.HIS is missing" "$WORK/check.txt" | grep . && fail "eight importers at once lost or doubled files"
$CHECK "$PG_PLAIN" intact || fail "eight importers at once left a download without its records"

[ "$skipped" = 77 ] && [ "$FAILURES" = 0 ] && exit 77
finish
