# Shared by the fleet database tests: a temporary folder removed at the end, XDG folders
# and the default database inside it, failure reporting, and download files made by
# make_downloads.py.
FLEET_TEST_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-fleet.XXXXXX")
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home"
unset VANTOLIX_DB
mkdir -p "$HOME"
FAILURES=0
cleanup_work() { rm -rf "$WORK"; }
trap cleanup_work EXIT

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

finish() {
    if [ "$FAILURES" -gt 0 ]; then
        echo "$FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

make_downloads() { python3 "$FLEET_TEST_DIR/make_downloads.py" "$@"; }

# expect_status WANT COMMAND...: runs it with output in $WORK/out and $WORK/err.
expect_status() {
    local want=$1
    shift
    "$@" >"$WORK/out" 2>"$WORK/err"
    local got=$?
    [ "$got" = "$want" ] || fail "status $got, not $want, from: $* (stderr: $(head -c 600 "$WORK/err"))"
}

# A headless chromium of its own (fresh profile, no network chatter); --no-sandbox only
# as root, where chromium's sandbox cannot run. CHROMIUM is empty when none is installed.
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
run_chromium() {
    local sandbox=()
    [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
    local profile
    profile=$(mktemp -d "$WORK/chromium.XXXXXX")
    timeout 120 "$CHROMIUM" "${sandbox[@]}" --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$profile" "$@" 2>>"$WORK/chromium.log"
}

# check_html_report HTML JSON: renders the page and checks it against the JSON report.
check_html_report() {
    run_chromium --dump-dom "file://$1" >"$WORK/dom.html" || fail "chromium could not render $1"
    run_chromium --window-size=1000,800 --screenshot="$WORK/shot.png" "file://$1" >/dev/null ||
        fail "chromium could not take a screenshot of $1"
    python3 "$FLEET_TEST_DIR/html_checks.py" "$WORK/dom.html" "$2" "$WORK/shot.png" || fail "the rendered page $1"
}
