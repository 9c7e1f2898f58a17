#!/bin/bash
# --import into SQLite: the default database under XDG_DATA_HOME, nothing twice, a damaged
# file among good ones told by its line and leaving nothing, --dry-run writing nothing, a
# database of a newer schema refused, a kill in the middle leaving no download without its
# records, and eight importers at once on overlapping files each ending with status 0.
# Usage: import_sqlite_test.sh PATH_TO_vantolix
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/fleet_lib.sh"
CHECK="python3 $FLEET_TEST_DIR/db_checks.py"
DEFAULT_DB="$XDG_DATA_HOME/vantolix/fleet.sqlite"

make_downloads "$WORK/files" 6 3 7   # 8 files a download: four history files, two error/start pairs

# First import into the default database: every file, status 0, WAL journal.
expect_status 0 "$PROGRAM" --import "$WORK/files/d0000" "$WORK/files/d0001"
[ -f "$DEFAULT_DB" ] || fail "the default database $DEFAULT_DB was not made"
grep -q "^16 imported, 0 already imported, 0 not imported" "$WORK/out" || fail "summary: $(tail -1 "$WORK/out")"
$CHECK "$DEFAULT_DB" files "$WORK/files/d0000" "$WORK/files/d0001" || fail "the first import is not whole"
[ "$(sqlite3 "$DEFAULT_DB" 'PRAGMA journal_mode')" = wal ] || fail "the journal is not WAL"

# Again, with a third folder: the known files add nothing, the new ones go in.
expect_status 0 "$PROGRAM" --import "$WORK"/files/d*
grep -q "^8 imported, 16 already imported, 0 not imported" "$WORK/out" || fail "re-import summary: $(tail -1 "$WORK/out")"
grep -q "d0000/C10000.HIS: already imported" "$WORK/out" || fail "a known file is not told as already imported"
$CHECK "$DEFAULT_DB" files "$WORK/files" || fail "the re-import added or lost downloads"

# VANTOLIX_DB names the database; --db wins over it.
VANTOLIX_DB="$WORK/env.sqlite" expect_status 0 "$PROGRAM" --import "$WORK/files/d0002"
$CHECK "$WORK/env.sqlite" count 8 || fail "VANTOLIX_DB was not used"
VANTOLIX_DB="$WORK/env.sqlite" expect_status 0 "$PROGRAM" --import --db "$WORK/given.sqlite" "$WORK/files/d0002"
$CHECK "$WORK/given.sqlite" count 8 || fail "--db was not used"
$CHECK "$WORK/env.sqlite" count 8 || fail "--db still wrote into VANTOLIX_DB"

# Damaged files among good ones: each told as FILE: line N: reason, nothing of them in,
# the good ones in, status 1.
mkdir -p "$WORK/mixed"
cp "$WORK/files/d0000/"* "$WORK/mixed/"
python3 - "$WORK/mixed" <<'PY'
import sys
folder = sys.argv[1]
lines = open(folder + "/C10000.HIS", "rb").read().split(b"\r\n")
lines[8] = lines[8][:20]                       # a record line cut short
open(folder + "/C10000.HIS", "wb").write(b"\r\n".join(lines))
lines = open(folder + "/C10001.HIS", "rb").read().split(b"\r\n")
lines[6] = lines[6].replace(b",", b",x", 4)    # a field that is no number
open(folder + "/C10001.HIS", "wb").write(b"\r\n".join(lines))
open(folder + "/C19999.ERR", "wb").write(b"OWNER\r\n01/02/03\r\n")   # ends after line 2
open(folder + "/C18888.HIS", "wb").write(b"OWNER\r\n\x00\x01\x02\r\n" + b"\x00" * 4000)   # binary data
PY
expect_status 1 "$PROGRAM" --import --db "$WORK/mixed.sqlite" "$WORK/mixed"
for told in "C10000.HIS: line 9: has " "C10001.HIS: line 7: field " "C19999.ERR: line 3: the file ends here" \
    "C18888.HIS: line 2: not a download file (line 2 is not text)"; do
    grep -q "$told" "$WORK/err" || fail "not told: $told (stderr: $(cat "$WORK/err"))"
done
$CHECK "$WORK/mixed.sqlite" count 6 || fail "damaged files left something, or good ones are missing"
[ "$(sqlite3 "$WORK/mixed.sqlite" "SELECT COUNT(*) FROM download WHERE file_name IN ('C10000.HIS','C10001.HIS','C19999.ERR','C18888.HIS')")" = 0 ] ||
    fail "a damaged file is in the database"
expect_status 1 "$PROGRAM" --import --db "$WORK/mixed.sqlite" "$WORK/missing-folder"
grep -q "missing-folder: no such file or folder" "$WORK/err" || fail "a missing path is not told"

# --dry-run: tells what would be imported, writes nothing (no new file, no new rows).
expect_status 0 "$PROGRAM" --import --dry-run --db "$WORK/dry.sqlite" "$WORK/files/d0000"
[ ! -e "$WORK/dry.sqlite" ] || fail "--dry-run made a database"
grep -q "C10000.HIS: would be imported (" "$WORK/out" || fail "--dry-run does not tell what it would do"
before=$(sha256sum "$WORK/mixed.sqlite" | cut -d' ' -f1)
expect_status 0 "$PROGRAM" --import --dry-run --db "$WORK/mixed.sqlite" "$WORK/files/d0000"
grep -q "C10002.ERR: already imported" "$WORK/out" || fail "--dry-run does not tell a known file"
grep -q "C10000.HIS: would be imported" "$WORK/out" || fail "--dry-run does not tell a new file"
$CHECK "$WORK/mixed.sqlite" count 6 || fail "--dry-run wrote into the database"
expect_status 1 "$PROGRAM" --import --dry-run --db "$WORK/mixed.sqlite" "$WORK/mixed/C10000.HIS"
grep -q "line 9" "$WORK/err" || fail "--dry-run does not check the files"

# Bad command lines and databases that cannot be used: status 2, the target named.
expect_status 2 "$PROGRAM" --import
expect_status 2 "$PROGRAM" --dry-run --fleet
echo "not a database, just text that is long enough to be read as a header by sqlite......" >"$WORK/text.sqlite"
expect_status 2 "$PROGRAM" --import --db "$WORK/text.sqlite" "$WORK/files/d0000"
grep -q "$WORK/text.sqlite" "$WORK/err" || fail "the unusable database is not named: $(cat "$WORK/err")"
expect_status 2 "$PROGRAM" --import --db "$WORK/no/such/../../text.sqlite/x.sqlite" "$WORK/files/d0000"
sqlite3 "$WORK/newer.sqlite" "CREATE TABLE fleet_schema (version INTEGER NOT NULL); INSERT INTO fleet_schema VALUES (99);"
expect_status 2 "$PROGRAM" --import --db "$WORK/newer.sqlite" "$WORK/files/d0000"
grep -q "schema version 99, newer than this program's" "$WORK/err" || fail "a newer database is not refused: $(cat "$WORK/err")"

# A kill in the middle: the database stays whole, no download without its records.
make_downloads "$WORK/big" 40 6 3 500
"$PROGRAM" --import --db "$WORK/killed.sqlite" "$WORK"/big/d000* >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 200); do
    n=$(sqlite3 "$WORK/killed.sqlite" "SELECT COUNT(*) FROM download" 2>/dev/null || echo 0)
    [ "${n:-0}" -ge 5 ] && break
    sleep 0.02
done
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
n=$(sqlite3 "$WORK/killed.sqlite" "SELECT COUNT(*) FROM download")
all=$(find "$WORK/big" -type f | wc -l)
[ "$n" -gt 0 ] && [ "$n" -lt "$all" ] || fail "the kill did not fall in the middle ($n downloads)"
$CHECK "$WORK/killed.sqlite" intact || fail "the killed import left a damaged database"
expect_status 0 "$PROGRAM" --import --db "$WORK/killed.sqlite" "$WORK"/big/d*
$CHECK "$WORK/killed.sqlite" files "$WORK/big" || fail "the import after the kill did not catch up"
$CHECK "$WORK/killed.sqlite" intact || fail "the database is not whole after catching up"

# Eight importers at once on overlapping sets: every file once, every status 0.
pids=()
for i in 0 1 2 3 4 5 6 7; do
    a=$((i % 6)); b=$(((i + 1) % 6)); c=$(((i + 3) % 6))
    "$PROGRAM" --import --db "$WORK/eight.sqlite" "$WORK/big/d000$a" "$WORK/big/d000$b" "$WORK/big/d000$c" \
        >"$WORK/eight.$i.out" 2>"$WORK/eight.$i.err" &
    pids+=($!)
done
for i in 0 1 2 3 4 5 6 7; do
    wait "${pids[$i]}" || fail "importer $i ended with $?: $(head -c 400 "$WORK/eight.$i.err")"
done
$CHECK "$WORK/eight.sqlite" files "$WORK/big" || fail "eight importers at once lost or doubled files"
$CHECK "$WORK/eight.sqlite" intact || fail "eight importers at once left a damaged database"
imported=$(cat "$WORK"/eight.*.out | grep -c ": imported (")
[ "$imported" = "$all" ] || fail "$imported files told as imported by the eight, not $all"

finish
