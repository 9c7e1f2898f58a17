#!/bin/bash
# The report in a real browser: Debian's chromium, headless, renders the report of a
# history file and an error file to PDF (Letter, the browser's default, and A4) and to a
# PNG at a phone's width. The PDF has a page or more per file, each file starting its
# own page; the PNG is not blank; the page's DOM has one chart point per record and no
# script, and an owner's name that is markup shows as its characters.
# Usage: report_test.sh PATH_TO_vantolix
# Ends with 77 (skipped) only where no browser is installed.
set -u
PROGRAM=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

BROWSER=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$BROWSER" ]; then
    echo "SKIP: no chromium installed (scripts/install-deps installs it)"
    exit 77
fi
for tool in pdfinfo pdftotext python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs poppler-utils)"
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-report.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

OWNER='<script>alert(1)</script>'
# C12345.HIS: 40 records, every seventh an Overheat. C23456.ERR: 12 records, all errors.
{
    printf '%s\r\n' "$OWNER" "12/05/2006" "H-778" "C12345" \
        "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C"
    for r in $(seq 0 39); do
        printf ' , , ,%d.500000,%03d,107,150,62.3,%+05.1f,%d.5,23.7,3,1.000000\r\n' $((80 - r)) \
            $((r % 7 == 0 ? 4 : 101)) $((20 + r)) $((20 + r % 5))
    done
} >C12345.HIS
{
    printf '%s\r\n' "SMITH & SONS" "05/11/2006" "" "C23456" "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0"
    for r in $(seq 0 11); do
        printf ' , , ,%d.250,%d,7,87,-22.2,%d.0,%d.5\r\n' $((30 - r)) $((r % 3 + 1)) $((r * 3)) $((11 + r % 3))
    done
} >C23456.ERR
# US costs, model K60: the savings box's figures.
printf '%s\n' 6 1 0 1.100000 1.000000 1.130000 U C12345 "$WORK" OWNER H-1 >VANTOLIX.CFG

"$PROGRAM" --report C12345.HIS C23456.ERR --output report.html || fail "--report ended with $?"
[ -s report.html ] || fail "no report.html"
# Self-contained: nothing to fetch, nothing to run.
! grep -qiE '<script|<link|src=|href=|url\(|@import|https?:' report.html || fail "the page refers to something outside or runs a script"
grep -qF '&lt;script&gt;alert(1)&lt;/script&gt;' report.html || fail "the owner is not escaped"
# 80.261 h x (1.0 x 1.10 + 1.13) - 41.425 h x 0.32 x 1.10: the unit's line of the savings box.
grep -qF 'savings on this unit: $164.40' report.html || fail "the savings estimate is not the savings box's"

browse() {
    local profile
    profile=$(mktemp -d "$WORK/profile.XXXXXX")
    local flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
        --disable-sync "--user-data-dir=$profile")
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
    timeout 120 "$BROWSER" "${flags[@]}" "$@" 2>>browser.log
}

# Letter (the browser's default paper) and A4 (the same page with its paper named).
sed 's|</style>|@page{size:A4}</style>|' report.html >report-a4.html
for paper in letter a4; do
    page=report.html
    [ "$paper" = a4 ] && page=report-a4.html
    browse --no-pdf-header-footer "--print-to-pdf=$WORK/$paper.pdf" "file://$WORK/$page" >/dev/null ||
        fail "chromium could not print the report ($paper): $(tail -3 browser.log)"
    pages=$(pdfinfo "$paper.pdf" | awk '/^Pages:/ {print $2}')
    [ "${pages:-0}" -ge 2 ] || fail "$paper: $pages pages for two files"
    # In points, rounded: Letter 612 x 792, A4 595 x 842.
    size=$(pdfinfo "$paper.pdf" | awk '/^Page size:/ {printf "%.0fx%.0f", $3, $5}')
    case $paper in
    letter) [ "$size" = 612x792 ] || fail "letter: the page size is $size" ;;
    a4) [ "$size" = 595x842 ] || fail "a4: the page size is $size" ;;
    esac
    # Each file begins a page of its own; the owner's name is printed as its characters.
    first=$(pdftotext -f 1 -l 1 "$paper.pdf" -)
    grep -qF "C12345.HIS" <<<"$first" || fail "$paper: page 1 does not begin with the history file"
    grep -qF "$OWNER" <<<"$first" || fail "$paper: the owner does not show as text"
    err_page=
    for p in $(seq 2 "$pages"); do
        pdftotext -f "$p" -l "$p" "$paper.pdf" - | grep -qF "C23456.ERR" && { err_page=$p; break; }
    done
    [ -n "$err_page" ] || fail "$paper: the error file is on no page after the first"
    ! pdftotext -f "$err_page" -l "$err_page" "$paper.pdf" - | grep -qF "Overheat (4)" ||
        fail "$paper: the error file's page also holds the history file"
done

# At a phone's width: the PNG shows something besides the background.
browse --hide-scrollbars --window-size=412,2400 "--screenshot=$WORK/report.png" "file://$WORK/report.html" >/dev/null ||
    fail "chromium could not take the screenshot: $(tail -3 browser.log)"
python3 - "$WORK/report.png" <<'PY' || fail "the screenshot is blank"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat, stride = 8, b"", 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, _, depth, colour = struct.unpack(">IIBB", body[:10])
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
        stride = 1 + (width * channels * depth + 7) // 8   # the filter byte, then the pixels
    if kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
# Distinct filtered scanlines: a blank page has a handful, a drawn one hundreds.
lines = {raw[i:i + stride] for i in range(0, len(raw), stride)}
print(f"{len(lines)} distinct rows of {len(raw) // stride}")
sys.exit(0 if len(lines) > 50 else 1)
PY

# The DOM as the browser built it: no script element, the owner as text, one point per
# record in each chart of each file.
browse --dump-dom "file://$WORK/report.html" >dom.html || fail "chromium could not dump the DOM"
! grep -qi '<script' dom.html || fail "the DOM holds a script element"
grep -qF '&lt;script&gt;alert(1)&lt;/script&gt;' dom.html || fail "the owner is not text in the DOM"
python3 - dom.html <<'PY' || fail "the charts do not have one point per record"
import re, sys
dom = open(sys.argv[1], encoding="utf-8").read()
sections = dom.split('<section class="file">')[1:]
expected = [("C12345.HIS", 40, 6), ("C23456.ERR", 12, 12)]
assert len(sections) == len(expected), len(sections)
for section, (name, records, errors) in zip(sections, expected):
    assert name in section, name
    for chart in ("coolant", "voltage"):
        svg = section.split(f'<svg class="chart {chart}"')[1].split("</svg>")[0]
        points = len(re.findall(r'<circle class="point"', svg))
        marks = len(re.findall(r'<line class="error-mark"', svg))
        print(name, chart, points, "points", marks, "error marks")
        assert points == records and marks == errors, (name, chart, points, marks)
PY
echo "report in chromium: ok"
