#!/bin/bash
# --export writes, byte for byte, what the export wrote before its reading was made
# streaming: CSV, CSV in code page 437 and JSON Lines of generated and damaged download
# files (tests/fleet/make_export_fixtures.py), against the outputs kept in
# tests/fleet/export_reference/.
#   export_reference_test.sh VANTOLIX
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/fleet_lib.sh"
REFERENCE="$FLEET_TEST_DIR/export_reference"
python3 "$FLEET_TEST_DIR/make_export_fixtures.py" "$WORK/files" || fail "no fixture files"
cd "$WORK/files" || exit 1
files=(DAMAGED1.HIS DAMAGED2.HIS DAMAGED3.ERR GEN1.HIS GEN2.HIS GEN3.ERR GEN4.STR SHORT.HIS)
check() {
    local expected=$1
    shift
    "$PROGRAM" --export "$@" "${files[@]}" >"$WORK/got" 2>"$WORK/err"
    cmp "$WORK/got" "$REFERENCE/$expected" >/dev/null ||
        fail "--export $* differs from $expected: $(cmp "$WORK/got" "$REFERENCE/$expected" 2>&1 | head -1)"
}
check export.csv --format csv
check export-cp437.csv --format csv --encoding cp437
check export.jsonl --format json
# Each file alone gives its own rows of the whole output, the header row once.
"$PROGRAM" --export --format json GEN2.HIS >"$WORK/one" || fail "--export of one file failed"
grep -F '"file":"GEN2.HIS"' "$REFERENCE/export.jsonl" | cmp - "$WORK/one" >/dev/null || fail "one file's rows differ"
finish
