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
tt_answer_dialogue 'o"neil trücking' "H1" "C12345"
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
tt_wait_for "EXIT=0"
tt_stop
cd "$TT_WORK" || exit 1
[ -s C12345.HIS ] && [ -s PRINTOUT.TXT ] || tt_fail "the download or the printout is missing"

# The editor upper-cased the code page's letters too: the file holds code page 437's Ü.
head -c 17 C12345.HIS | cmp -s - <(printf 'O"NEIL TR\232CKING\r\n') ||
    tt_fail "the owner line is $(head -n 1 C12345.HIS | od -c | head -2)"

# --print without a terminal (standard input and output are no terminal here): the
# file's own bytes where the locale's character set is not UTF-8, UTF-8 where it is.
LC_ALL=C "$PROGRAM" --print --detailed c12345.his </dev/null >printed.txt 2>errors.txt
[ $? = 0 ] || tt_fail "--print ended with a failure: $(cat errors.txt)"
cmp -s printed.txt PRINTOUT.TXT || tt_fail "--print differs from the interactive printout"
[ ! -s errors.txt ] || tt_fail "--print said: $(cat errors.txt)"
LC_ALL=C.UTF-8 "$PROGRAM" --print --detailed c12345.his >printed-utf8.txt || tt_fail "--print in UTF-8 failed"
grep -qF 'O"NEIL TRÜCKING' printed-utf8.txt || tt_fail "--print in a UTF-8 locale: $(grep -a NEIL printed-utf8.txt)"
LC_ALL=C.UTF-8 "$PROGRAM" --print --encoding cp437 --detailed c12345.his | cmp -s - PRINTOUT.TXT ||
    tt_fail "--print --encoding cp437 is not the file's bytes"
iconv -f CP437 -t UTF-8 PRINTOUT.TXT | cmp -s - printed-utf8.txt || tt_fail "--print in UTF-8 is not the printout in UTF-8"
[ "$(LC_ALL=C.UTF-8 "$PROGRAM" --index . 2>/dev/null | grep -c 'O"NEIL TRÜCKING')" = 1 ] || tt_fail "--index in UTF-8"
[ "$(LC_ALL=C "$PROGRAM" --index . 2>/dev/null | grep -ac $'O"NEIL TR\x9aCKING')" = 1 ] || tt_fail "--index in bytes"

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

# A damaged file the viewer shows: numbers a C reader takes but JSON does not ("007",
# ".5", "+5", "5."), a value past the largest number, a Fahrenheit value that overflows,
# and a value of 70 digits. Every reader takes the whole stream, and every value read
# back is the file's, digit for digit; what is not finite is null (empty in CSV).
sed 's/$/\r/' >C31337.ERR <<'FILE'
DAMAGED
05/11/2006
H-1
C31337
3,1234,41.425,0080.261,1,1,150,-22.2,31.8,24.0
 , , ,007,1,1,87,-22.2,.5,24.0
 , , ,+5,1,1,87,-22.2,-.5,5.
 , , ,1234567890123456789012345678901234567890123456789012345678901234567890.125,1,1,87,-22.2,1e999,24.0
 , , ,2.5,1,1,87,-22.2,1.7e308,-007.50
 , , ,12abc,1,1,87,-22.2,-007.50,1E+05
FILE
"$PROGRAM" --export --format json C31337.ERR >damaged.jsonl || tt_fail "--export --format json of a damaged file failed"
"$PROGRAM" --export C31337.ERR >damaged.csv || tt_fail "--export of a damaged file failed"
jq -c . damaged.jsonl >damaged.jq || tt_fail "jq does not read the export of a damaged file: $(head -c 600 damaged.jsonl)"
[ "$(wc -l <damaged.jq)" = 6 ] || tt_fail "jq read $(wc -l <damaged.jq) rows"
jq -r '[.hours, .coolant_c, .coolant_f, .voltage] | map(if . == null then "null" else tostring end) | join(" ")' \
    damaged.jsonl >damaged.values || tt_fail "jq cannot take the values"
"$PYTHON" - <<'PY' || tt_fail "the export of a damaged file does not read back: $(cat damaged.jsonl)"
import csv, json, math, re
from decimal import Decimal
lines = open("C31337.ERR", "rb").read().decode().split("\r\n")[4:-1]
def fields(line):
    return [f for f in line.split(",") if f]
def number(field):   # what the viewer reads: the longest decimal number the field begins with
    m = re.match(r"\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)", field)
    return Decimal(m.group(1)) if m else Decimal(0)
def finite(d):
    return math.isfinite(float(d))
json_rows = [json.loads(l, parse_float=Decimal, parse_int=Decimal) for l in open("damaged.jsonl", encoding="utf-8")]
with open("damaged.csv", newline="") as f:
    csv_rows = list(csv.DictReader(f))
jq_values = [l.split() for l in open("damaged.values")]
assert len(json_rows) == len(csv_rows) == len(jq_values) == len(lines)
for line, j, c, q in zip(lines, json_rows, csv_rows, jq_values):
    f = fields(line)
    for column, index, jq_at in (("hours", 3, 0), ("coolant_c", 8, 1), ("voltage", 9, 3)):
        want = number(f[index])
        if finite(want):
            assert j[column] == want, (column, f[index], j[column])          # no digit lost
            assert Decimal(c[column]) == want, (column, f[index], c[column])
            assert float(q[jq_at]) == float(want), (column, f[index], q[jq_at])
        else:
            assert j[column] is None and c[column] == "" and q[jq_at] == "null", (column, f[index], j[column], c[column])
    celsius = number(f[8])
    fahrenheit = 32 + 1.8 * float(celsius) if finite(celsius) else math.inf
    if math.isfinite(fahrenheit):
        assert abs(float(j["coolant_f"]) - fahrenheit) <= 0.05 * max(1, abs(fahrenheit)) * 1e-15 + 0.05, (j, fahrenheit)
    else:
        assert j["coolant_f"] is None and c["coolant_f"] == "" and q[2] == "null", (f[8], j["coolant_f"])
assert json_rows[1]["hours"] == Decimal(7) and json_rows[1]["coolant_c"] == Decimal("0.5")
assert json_rows[3]["hours"] == Decimal("1234567890123456789012345678901234567890123456789012345678901234567890.125")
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
    # nobody runs a copy where the build's folder is closed to it (a tree under /root).
    AS_NOBODY=$PROGRAM
    if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$PROGRAM"; then
        cp "$PROGRAM" "$shared/vantolix" && chmod 755 "$shared/vantolix" && AS_NOBODY="$shared/vantolix"
    fi
    mkdir "$shared/locked" && cp C12345.HIS "$shared/locked/" && chmod 000 "$shared/locked"
    message=$(cd "$shared" && setpriv --reuid=65534 --regid=65534 --clear-groups "$AS_NOBODY" --index locked 2>&1 >/dev/null)
    status=$?
    # A download file that cannot be read is left out by --index, named with the reason.
    mkdir "$shared/fleet" && cp C12345.HIS C31337.ERR "$shared/fleet/" && chmod 000 "$shared/fleet/C12345.HIS"
    chmod 777 "$shared/fleet"
    left=$(cd "$shared" && setpriv --reuid=65534 --regid=65534 --clear-groups "$AS_NOBODY" --index fleet 2>&1 >/dev/null)
    left_status=$?
    [ "$left_status" = 1 ] || tt_fail "--index with an unreadable file ended with $left_status"
    [ "$left" = "vantolix: fleet/C12345.HIS: cannot be read (Permission denied)" ] || tt_fail "unreadable file: $left"
    rm -rf "$shared"
    [ "$status" = 1 ] || tt_fail "--index on a locked folder ended with $status"
    [ "$message" = "vantolix: locked: cannot be entered (Permission denied)" ] || tt_fail "locked folder: $message"
else
    echo "setpriv is not installed: the folder without rights is not tried"
fi
echo "PASS"
