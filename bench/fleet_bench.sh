#!/bin/bash
# The fleet database's speed, as ratios against what a user would do by hand:
#  - the reading of download files that --export and --import share (--export --format csv
#    of 1,000 history files to /dev/null), in MB/s, against export_floor, a plain C program
#    computing the same values;
#  - --import of the same files into SQLite against `vantolix --export --format csv |
#    sqlite3 .import` into a table of the export's columns;
#  - the same into PostgreSQL (a server of its own, as the tests start one, but flushing
#    its commits) against the export piped into `psql \copy`;
#  - --fleet (the modules and the errors, text) over 10,000 downloads on both engines.
#   fleet_bench.sh VANTOLIX [--quick]   (--quick: 200 files and 2,000 downloads)
set -u
PROGRAM=$(realpath "$1")
QUICK=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../tests/fleet/fleet_lib.sh"
# The server flushes its commits as a depot's does (the tests' server does not, for speed);
# PG_FSYNC=off measures without.
export PG_FSYNC=${PG_FSYNC:-on}
. "$HERE/../tests/fleet/postgres_lib.sh"
FILES=1000 FLEET=10000
[ "$QUICK" = --quick ] && FILES=200 FLEET=2000

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cc -O2 -o "$WORK/export_floor" "$HERE/export_floor.c" || exit 1
echo "making $FILES history files of 510 records ..."
make_downloads "$WORK/his" "$FILES" 1 11 510 his
files=("$WORK"/his/d0000/*.HIS)
bytes=$(cat "${files[@]}" | wc -c)
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')

# The reading: best of three each.
best() {
    local best=
    for _ in 1 2 3; do
        local t0
        t0=$(now)
        "$@" >/dev/null
        local t
        t=$(elapsed "$t0")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
t_export=$(best "$PROGRAM" --export --format csv "${files[@]}")
t_floor=$(best "$WORK/export_floor" "${files[@]}")
echo "reading: --export $(awk -v m="$mb" -v t="$t_export" 'BEGIN { printf "%.1f", m / t }') MB/s ($mb MB in $t_export s)," \
     "floor $(awk -v m="$mb" -v t="$t_floor" 'BEGIN { printf "%.1f", m / t }') MB/s; ratio $(ratio "$t_export" "$t_floor")x the floor"

# SQLite: --import against the export piped into sqlite3 .import.
columns="file,module_serial,owner,heater_serial,download_date,record,hours REAL,hours_hms,state,event_or_error,flame_reading,flame_state,coolant_c REAL,coolant_f REAL,voltage REAL,second_voltage REAL,switch"
t0=$(now)
"$PROGRAM" --import --db "$WORK/import.sqlite" "${files[@]}" >/dev/null || fail "--import into SQLite failed"
t_import=$(elapsed "$t0")
sqlite3 "$WORK/by-hand.sqlite" "CREATE TABLE records ($columns)"
t0=$(now)
"$PROGRAM" --export --format csv "${files[@]}" | sqlite3 "$WORK/by-hand.sqlite" ".import --csv --skip 1 /dev/stdin records"
t_hand=$(elapsed "$t0")
echo "SQLite: --import $t_import s, export | sqlite3 .import $t_hand s; ratio $(ratio "$t_import" "$t_hand")x"

# PostgreSQL: --import against the export piped into psql \copy.
t0=$(now)
env -u PGPASSWORD "$PROGRAM" --import --db "$PG_TARGET" "${files[@]}" >/dev/null || fail "--import into PostgreSQL failed"
t_pg=$(elapsed "$t0")
psql -X -q -d "$PG_PLAIN" -c "CREATE TABLE records ($(echo "$columns" | sed 's/,/ TEXT,/g; s/REAL TEXT/DOUBLE PRECISION/g') TEXT)" ||
    fail "no table for \\copy"
t0=$(now)
"$PROGRAM" --export --format csv "${files[@]}" |
    psql -X -q -d "$PG_PLAIN" -c "\\copy records FROM STDIN WITH (FORMAT csv, HEADER true)"
t_copy=$(elapsed "$t0")
echo "PostgreSQL: --import $t_pg s, export | psql \\copy $t_copy s; ratio $(ratio "$t_pg" "$t_copy")x"

# --fleet over many downloads: 500 modules downloaded again and again.
echo "making $FLEET downloads of 500 modules ..."
make_downloads "$WORK/fleet" 500 $((FLEET / 500)) 13 500 his
"$PROGRAM" --import --db "$WORK/fleet.sqlite" "$WORK"/fleet/d* >/dev/null || fail "--import of the fleet into SQLite failed"
env -u PGPASSWORD "$PROGRAM" --import --db "$PG_TARGET" "$WORK"/fleet/d* >/dev/null || fail "--import of the fleet into PostgreSQL failed"
for target in "$WORK/fleet.sqlite" "$PG_TARGET"; do
    t_fleet=$(best env -u PGPASSWORD "$PROGRAM" --fleet --db "$target")
    name=SQLite
    [ "$target" = "$PG_TARGET" ] && name=PostgreSQL
    echo "--fleet on $name over $FLEET downloads: $t_fleet s"
done
finish
