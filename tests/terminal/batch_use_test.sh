#!/bin/bash
# Batch use of the real program on a file it downloaded from the simulated module: the
# printout equals the one an interactive print of the same file put into PRINTOUT.TXT,
# the export parses with a real CSV reader (an owner with a comma and a quote stays one
# value) and as JSON Lines, the index is rebuilt, and files or folders that cannot be
# done are told one line each with a status that says so.
# Usage: batch_use_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init batch-use
PYTHON=/usr/bin/python3

answer() {
    tt_wait_for "$1"
    [ -n "$2" ] && tt_send -l "$2"
    tt_send Enter
}

# The download, viewed in the detailed layout and printed from the viewer.
tt_start tmux-256color "$PROGRAM" --simulate --sim-no-pacing
tt_wait_for " Download a new file or view an existing file [D/V]? <V>"
tt_send D
answer " Enter COM Port [1,2]: <1>" ""
answer "press [Enter] to accept current location:" ""
answer " Enter Download Date:" ""
tt_answer_dialogue 'O"NEIL TRUCKING' "H1" "C12345"
tt_wait_for " View this file now [Y/N]? <Y>" 60
tt_send Y
tt_wait_for "HISTORY FILE"
tt_send Escape k
tt_wait_for "POWER HOURS"
tt_send Escape
tt_wait_for " Print this file [Y/N]? <N>"
tt_send Y
tt_wait_for "Do you want to calculate Velthar savings"
tt_send N
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_send Y
tt_wait_for "EXIT=1"
tt_stop
cd "$TT_WORK" || exit 1
[ -s C12345.HIS ] && [ -s PRINTOUT.TXT ] || tt_fail "the download or the printout is missing"

# --print without a terminal (standard input and output are no terminal here).
"$PROGRAM" --print --detailed c12345.his </dev/null >printed.txt 2>errors.txt
[ $? = 0 ] || tt_fail "--print ended with a failure: $(cat errors.txt)"
cmp -s printed.txt PRINTOUT.TXT || tt_fail "--print differs from the interactive printout"
[ ! -s errors.txt ] || tt_fail "--print said: $(cat errors.txt)"

# The dialogue refuses commas in the owner's name; a file edited by hand may hold one.
"$PYTHON" - <<'PY' || tt_fail "cannot edit the owner line"
data = open("C12345.HIS", "rb").read()
open("C12345.HIS", "wb").write(b'SMITH, "JR" & SONS' + data[data.index(b"\r\n"):])
PY
"$PROGRAM" --export C12345.HIS >export.csv || tt_fail "--export failed"
"$PROGRAM" --export --format json C12345.HIS >export.jsonl || tt_fail "--export --format json failed"
"$PYTHON" - <<'PY' || tt_fail "the export does not read back"
import csv, json
lines = open("C12345.HIS", "rb").read().split(b"\r\n")[:-1]
records = len(lines) - 4
with open("export.csv", newline="") as f:
    rows = list(csv.DictReader(f))
assert len(rows) == records, (len(rows), records)
for i, row in enumerate(rows):
    assert row["owner"] == 'SMITH, "JR" & SONS', row["owner"]
    assert row["module_serial"] == "C12345" and row["heater_serial"] == "H1", row
    assert int(row["record"]) == i
    hours = float(row["hours"])
    h, m, s = row["hours_hms"].split(":")
    assert abs(int(h) + int(m) / 60 + float(s) / 3600 - hours) < 0.001, (hours, row["hours_hms"])
    assert abs(float(row["coolant_f"]) - (32 + 1.8 * float(row["coolant_c"]))) < 0.06, row
    assert row["flame_state"] in ("G", "F", "O"), row
    float(row["voltage"])
assert rows[0]["switch"] == "download", rows[0]
json_rows = [json.loads(l) for l in open("export.jsonl", encoding="utf-8")]
assert len(json_rows) == records
for row, j in zip(rows, json_rows):
    assert j["owner"] == row["owner"] and j["record"] == int(row["record"])
    assert isinstance(j["hours"], float) and j["hours"] == float(row["hours"])
    assert j["state"] == row["state"] and j["event_or_error"] == row["event_or_error"]
PY

# --index on the folder: the same line the start-up rebuild writes.
rm -f VANTOLIX.IND
"$PROGRAM" --index . >index.txt || tt_fail "--index failed"
[ "$(cat index.txt)" = "$(tr -d '\r' <VANTOLIX.IND)" ] || tt_fail "--index printed $(cat index.txt)"
grep -qF 'C12345,HIS,' index.txt || tt_fail "--index lacks the download: $(cat index.txt)"

# Failures: each told in one line naming the file, the others still done, status 1.
printf '\177ELF\002\001\001\000\000\000\r\n' >C55555.ERR   # the head of a program, not text
"$PROGRAM" --print missing.his C55555.ERR notes.txt C12345.HIS >printed2.txt 2>errors.txt
status=$?
[ "$status" = 1 ] || tt_fail "--print with bad files ended with $status"
[ "$(wc -l <errors.txt)" = 3 ] || tt_fail "not one line per bad file: $(cat errors.txt)"
grep -q '^vantolix: missing.his: cannot be read (No such file or directory)$' errors.txt || tt_fail "$(cat errors.txt)"
grep -q '^vantolix: C55555.ERR: not a download file (line 1 is not text)$' errors.txt || tt_fail "$(cat errors.txt)"
grep -q '^vantolix: notes.txt: not a download file' errors.txt || tt_fail "$(cat errors.txt)"
[ -s printed2.txt ] || tt_fail "the good file was not printed"

# A folder without rights: root passes every permission check, so the run drops to nobody.
if command -v setpriv >/dev/null; then
    shared=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-rights.XXXXXX") && chmod 755 "$shared"
    mkdir "$shared/locked" && cp C12345.HIS "$shared/locked/" && chmod 000 "$shared/locked"
    message=$(cd "$shared" && setpriv --reuid=65534 --regid=65534 --clear-groups "$PROGRAM" --index locked 2>&1 >/dev/null)
    status=$?
    rm -rf "$shared"
    [ "$status" = 1 ] || tt_fail "--index on a locked folder ended with $status"
    [ "$message" = "vantolix: locked: cannot be entered (Permission denied)" ] || tt_fail "locked folder: $message"
else
    echo "setpriv is not installed: the folder without rights is not tried"
fi
echo "PASS"
