#!/bin/bash
# The database refusing some of a file's records in the middle of an import, on SQLite and
# on a PostgreSQL server of the test's own: such a file leaves nothing (not even its
# download row), is told as not imported with the database's reason, the other files go
# in, and every file is told in the order given however many connections write at once.
# Usage: refused_rows_test.sh PATH_TO_vantolix
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/fleet_lib.sh"
CHECK="python3 $FLEET_TEST_DIR/db_checks.py"
vantolix() { env -u PGPASSWORD "$PROGRAM" "$@"; }

# Files of 10 records pass; files of 30 have a record 20, which the trigger refuses.
make_downloads "$WORK/short" 5 3 21 10 his
make_downloads "$WORK/long" 5 2 22 30 his
ORDER=("$WORK/short/d0000" "$WORK/long/d0000" "$WORK/short/d0001" "$WORK/long/d0001" "$WORK/short/d0002")
given_files() { for folder in "${ORDER[@]}"; do ls "$folder"/*.HIS; done; }

# check_refused TARGET SQL_CLIENT...: the schema made, the trigger put in by the client,
# then the import of all, and again without the trigger.
check_refused() {
    local target=$1
    shift
    expect_status 0 vantolix --import --db "$target" "$WORK/short/d0000"
    "$@" || fail "no trigger on $target"
    expect_status 1 vantolix --import --db "$target" "${ORDER[@]}"
    diff <(sed -n 's/: \(imported (.*\|already imported\)$//p' "$WORK/out") \
        <(given_files | grep /short/) >/dev/null ||
        fail "the files are not told in the order given: $(head -c 600 "$WORK/out")"
    for file in $(given_files | grep /long/); do
        grep -q "^$file: not imported: .*refused for the test" "$WORK/err" ||
            fail "$file is not told as refused: $(head -c 600 "$WORK/err")"
    done
    $CHECK "$target" files "$WORK/short" || fail "the files that were not refused are not all in"
    $CHECK "$target" intact || fail "a refused file left a download without its records"
    [ "$($CHECK "$target" files "$WORK/long" | grep -c ' is missing$')" = "$(given_files | grep -c /long/)" ] ||
        fail "something of a refused file is in"
}

# SQLite.
DB="$WORK/refused.sqlite"
check_refused "$DB" sqlite3 "$DB" "CREATE TRIGGER refuse BEFORE INSERT ON download_record
    WHEN NEW.record_no = 20 BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"
sqlite3 "$DB" "DROP TRIGGER refuse"
expect_status 0 vantolix --import --db "$DB" "${ORDER[@]}"
$CHECK "$DB" files "$WORK/short" "$WORK/long" || fail "SQLite: the refused files do not go in afterwards"

# PostgreSQL, where an import writes with several connections at once.
. "$FLEET_TEST_DIR/postgres_lib.sh"
pg() { psql -X -q -d "$PG_PLAIN" -v ON_ERROR_STOP=1 -c "$1"; }
refuse_on_postgres() {
    pg "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS \$\$
        BEGIN IF NEW.record_no = 20 THEN RAISE EXCEPTION 'refused for the test'; END IF; RETURN NEW; END \$\$" &&
        pg "CREATE TRIGGER refuse BEFORE INSERT ON download_record FOR EACH ROW EXECUTE FUNCTION refuse()"
}
check_refused "$PG_TARGET" refuse_on_postgres
pg "DROP TRIGGER refuse ON download_record"
expect_status 0 vantolix --import --db "$PG_TARGET" "${ORDER[@]}"
$CHECK "$PG_PLAIN" files "$WORK/short" "$WORK/long" || fail "PostgreSQL: the refused files do not go in afterwards"
finish
