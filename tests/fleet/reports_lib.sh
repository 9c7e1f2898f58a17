# The report checks every engine passes: check_reports TARGET, on a database fed with the
# download folders $WORK/files/d*.
check_reports() {
    local target=$1
    expect_status 0 "$PROGRAM" --fleet --db "$target" --format json
    cp "$WORK/out" "$WORK/fleet.jsonl"
    mkdir -p "$WORK/modules"
    for serial in $(python3 -c 'import json,sys; [print(json.loads(l)["module_serial"]) for l in open(sys.argv[1]) if "module_serial" in l]' "$WORK/fleet.jsonl"); do
        expect_status 0 "$PROGRAM" --fleet --db "$target" --module "$serial" --format json
        cp "$WORK/out" "$WORK/modules/$serial.jsonl"
    done
    python3 "$FLEET_TEST_DIR/report_checks.py" "$WORK/fleet.jsonl" "$WORK/modules" "$WORK"/files/d* ||
        fail "the reports disagree with the files"
    expect_status 1 "$PROGRAM" --fleet --db "$target" --module C99999
    grep -q "no download of module C99999" "$WORK/err" || fail "an unknown module is not told"

    # Text and CSV hold the same rows as JSON.
    expect_status 0 "$PROGRAM" --fleet --db "$target" --format csv
    python3 - "$WORK/out" "$WORK/fleet.jsonl" <<'PY' || fail "CSV and JSON differ"
import csv, io, json, sys
tables = open(sys.argv[1], encoding="utf-8", newline="").read().split("\r\n\r\n")
rows = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
got = [r for t in tables for r in list(csv.reader(io.StringIO(t, newline="")))[1:]]
want = [["" if v is None else ("%.3f" % v if isinstance(v, float) else str(v)) for k, v in r.items() if k != "report"] for r in rows]
sys.exit(0 if got == want else 1)
PY
    expect_status 0 "$PROGRAM" --fleet --db "$target"
    grep -q "^Modules$" "$WORK/out" && grep -q "^Errors across the fleet" "$WORK/out" || fail "the text report lacks its titles"
    [ "$(grep -c '^C1' "$WORK/out")" = "$(grep -c '"report":"modules"' "$WORK/fleet.jsonl")" ] || fail "the text report lacks modules"

    if [ -z "$CHROMIUM" ]; then
        echo "SKIP: no chromium, the html report is not rendered"
        return 77
    fi
    expect_status 0 "$PROGRAM" --fleet --db "$target" --format html
    cp "$WORK/out" "$WORK/fleet.html"
    grep -qi "<script" "$WORK/fleet.html" && fail "the html report has a script"
    grep -q 'Ö &amp; &lt;Co&gt; &quot;x&quot;' "$WORK/fleet.html" || fail "an owner is not escaped in the html"
    check_html_report "$WORK/fleet.html" "$WORK/fleet.jsonl"
    local serial
    serial=$(ls "$WORK/modules" | head -1)
    serial=${serial%.jsonl}
    expect_status 0 "$PROGRAM" --fleet --db "$target" --module "$serial" --format html
    cp "$WORK/out" "$WORK/module.html"
    check_html_report "$WORK/module.html" "$WORK/modules/$serial.jsonl"
}
