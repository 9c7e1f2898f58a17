# Helpers for the tests of --trace and vcm-sim --replay (after lib.sh): the end of a
# download, the results of one run kept apart, and a trace reduced to what must repeat.

TR_PY=/usr/bin/python3

# A clean download's end: no view, exit.
tr_finish() {
    tt_wait_for "View this file now [Y/N]? <Y>" 60
    tt_send n
    tr_exit
}

tr_exit() {
    tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
    tt_send y
    tt_wait_for "EXIT=0"
    tt_stop
}

# Moves what a run left in the working folder (download files, index, settings,
# printout) into the folder NAME, so the next run starts as this one did.
tr_keep() {
    mkdir -p "$TT_WORK/$1"
    find "$TT_WORK" -maxdepth 1 -type f \( -name 'C*.*' -o -name 'VANTOLIX.*' -o -name 'PRINTOUT.TXT' \) \
        -exec mv {} "$TT_WORK/$1/" \;
}

# The events of a trace without their times and header lines; bytes received in a row
# are one run however the bursts fell (where a burst ends is a matter of timing).
tr_events() {
    "$TR_PY" - "$1" <<'EOF'
import re, sys
TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"?|\S+')
out, run = [], None
def flush():
    global run
    if run is not None:
        out.append('< ' + ' '.join(run))
        run = None
for line in open(sys.argv[1], encoding='latin-1').read().split('\n'):
    if not line or line.startswith('VANTOLIX-TRACE'):
        continue
    event = line.split(' ', 1)[1]
    if event.startswith('< '):
        run = (run or []) + TOKEN.findall(event[2:])
        continue
    flush()
    out.append(event)
flush()
# Texts split between two bursts join again.
print('\n'.join(re.sub(r'" "', '', l) if l.startswith('< ') else l for l in out))
EOF
}

# The text a trace received after its last "> CAN" (the history command): digits only.
tr_history_text() {
    "$TR_PY" - "$1" <<'EOF'
import re, sys
lines = open(sys.argv[1], encoding='latin-1').read().split('\n')
start = max(i for i, l in enumerate(lines) if l.split(' ')[1:2] == ['>'] and l.endswith('> CAN'))
text = ''
for l in lines[start + 1:]:
    if l.split(' ')[1:2] == ['<']:
        text += ''.join(re.findall(r'"((?:[^"\\]|\\.)*)"?', l.split(' ', 2)[2]))
print(text)
EOF
}

# Waits for TEXT and then for the key wait's status, and keeps the screen as NAME.
screen_at() {
    tt_wait_for "$2" 60
    tt_wait_for "[Esc] >Continue" 30
    tt_capture >"$TT_WORK/$1.screen"
}

same_screen() {
    cmp -s "$TT_WORK/$1.screen" "$TT_WORK/$2.screen" ||
        tt_fail "the replay shows another screen than the traced run at $1: $(diff "$TT_WORK/$1.screen" "$TT_WORK/$2.screen")"
}

# The download of a failing module up to its end; RUN names the screens kept.
failing_download() {
    local run=$1 trace=$2 case=$3
    tt_start tmux-256color "$PROGRAM" --com1 "$TT_WORK/vcm" --trace "$trace"
    tt_download SMITH H1 C12345
    case $case in
    bad-crc)
        tt_wait_for "DOWNLOAD ERROR  *** BAD DATA ***" 60
        screen_at "$run.notice" "DOWNLOAD PROCESS INTERRUPTED!" ;;
    stall)
        screen_at "$run.notice" "DOWNLOAD PROCESS INTERRUPTED!" ;;
    silent)
        screen_at "$run.wfa" "Connected @ 1200 baud"
        tt_send Escape
        screen_at "$run.notice" "DOWNLOAD PROCESS INTERRUPTED!" ;;
    gone)
        if [ "$run" = field ]; then
            # The cable is pulled once the history has begun.
            local end=$((SECONDS + 60))
            until grep -q ' < "' <(sed -n '/ > CAN$/,$p' "$trace"); do
                [ "$SECONDS" -ge "$end" ] && tt_fail "the history did not begin"
                sleep 0.05
            done
            tt_stop_sim
        fi
        tt_wait_for "ComRead" 30
        tt_capture >"$TT_WORK/$run.box.screen"
        tt_send Enter
        screen_at "$run.notice" "DOWNLOAD PROCESS INTERRUPTED!" ;;
    esac
    tt_send Enter
    tr_exit
    tr_keep "$run-$case"
}

# One failure traced in the field and replayed on the bench: the same screens at every
# key wait, no download file, no command the trace did not have.
tr_failure_case() {
    local case=$1 trace="$TT_WORK/$1.trace" screen
    case $case in
    silent) tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing --fault unplug-after-header ;;
    gone) tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 ;;
    *) tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing --fault "$case" ;;
    esac
    failing_download field "$trace" "$case"
    tt_stop_sim
    tt_start_sim "$SIM" "$TT_WORK/vcm" --replay "$trace" --no-pacing
    failing_download bench "$TT_WORK/$case.bench.trace" "$case"
    grep -q "expected" "$TT_WORK/vcm-sim.log" && tt_fail "$case: the replay left the trace: $(cat "$TT_WORK/vcm-sim.log")"
    # A device that went in the trace stays gone.
    [ "$case" = gone ] && [ -e "$TT_WORK/vcm" ] && tt_fail "the replay's device is still there after it went"
    tt_stop_sim
    for screen in wfa box notice; do
        [ -f "$TT_WORK/field.$screen.screen" ] || continue
        same_screen "field.$screen" "bench.$screen"
        rm -f "$TT_WORK/field.$screen.screen" "$TT_WORK/bench.$screen.screen"
    done
    [ -e "$TT_WORK/field-$case/C12345.HIS" ] || [ -e "$TT_WORK/bench-$case/C12345.HIS" ] &&
        tt_fail "$case: a history file was written"
}
