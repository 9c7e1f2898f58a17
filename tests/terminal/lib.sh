# Helpers for tests of the real program in a real terminal: a private tmux server with
# one 80x25 session, polling of the screen with a bounded wait, keys, and a clean-up that
# stops only what the test itself started.
#
# Use:  . "$(dirname "$0")/lib.sh"; tt_init NAME
#       tt_start TERM PROGRAM ARGS...      (the pane prints EXIT=status and TTY: flags after it)
#       tt_wait_for TEXT; tt_send KEYS...; tt_row N; tt_resize W H; tt_stop; tt_fail MESSAGE
#       tt_answer_dialogue OWNER HEATER MODULE
#       tt_download OWNER HEATER MODULE    (main prompt to the connection, defaults taken)
#       tt_keep_old_file_and_leave FILE    (overwrite question to the end of the run)
#
# Send Escape on its own and wait for what it brings before the next key: ESC followed
# at once by a key is Alt with that key, as terminals send it (tt_send Escape y is Alt+Y).

# The tests' own handling of the screen's text (${#row} counts characters, grep and sed
# match box characters) is the same whatever locale the caller has, or none at all.
export LC_ALL=C.UTF-8
unset LANGUAGE

TT_TIMEOUT=${TT_TIMEOUT:-20}      # seconds any single wait may take
TT_POLL=0.05                      # seconds between two looks at the screen
TT_SESSION=main
TT_TARGET=                        # the window of the program under test
TT_SOCKET=
TT_WORK=
TT_SIM_PID=

tt_tmux() { tmux -L "$TT_SOCKET" -f /dev/null "$@"; }

tt_cleanup() {
    if [ -n "$TT_SOCKET" ]; then
        tt_tmux kill-server >/dev/null 2>&1
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$TT_SOCKET"   # the server leaves its socket behind
    fi
    if [ -n "$TT_SIM_PID" ]; then
        kill "$TT_SIM_PID" 2>/dev/null
        wait "$TT_SIM_PID" 2>/dev/null
    fi
    [ -n "$TT_WORK" ] && rm -rf "$TT_WORK"
}

# A private tmux server and a fresh working folder for this test.
tt_init() {
    command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
    TT_SOCKET="vantolix-$1-$$"
    TT_WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-$1.XXXXXX") || exit 1
    trap tt_cleanup EXIT
    trap 'exit 1' INT TERM HUP
    # The program remembers its serial devices per user and imports every download into
    # the user's fleet database: a test never touches the real user's ~/.config or
    # ~/.local/share (hidden folders, so no download folder listing shows them).
    export HOME="$TT_WORK/.home" XDG_CONFIG_HOME="$TT_WORK/.config" XDG_DATA_HOME="$TT_WORK/.data"
    unset VANTOLIX_DB
    mkdir -p "$HOME"
    # Each run gets a window of its own; the session's first window only keeps the
    # server up, so no run ever sees what an earlier one left on the screen.
    # (tmux 3.3a crashes on new-window under window-size manual: resize-window alone.)
    tt_tmux new-session -d -s "$TT_SESSION" -x 80 -y 25 \; \
        set-option -g remain-on-exit on \; set-option -g default-shell /bin/bash ||
        { echo "cannot start tmux" >&2; exit 1; }
}

tt_capture() { tt_tmux capture-pane -p -t "$TT_TARGET"; }
# The screen with the lines scrolled off above it (what the pane printed after the
# program may have scrolled).
tt_capture_all() { tt_tmux capture-pane -p -S -200 -t "$TT_TARGET"; }
tt_capture_colours() { tt_tmux capture-pane -p -e -t "$TT_TARGET"; }
tt_row() { tt_capture | sed -n "${1}p"; }
tt_colour_row() { tt_capture_colours | sed -n "${1}p"; }
tt_send() { tt_tmux send-keys -t "$TT_TARGET" "$@"; }
tt_pane() { tt_tmux display-message -p -t "$TT_TARGET" "$1"; }

tt_fail() {
    echo "FAIL: $*" >&2
    echo "--- screen ---" >&2
    tt_capture >&2 2>/dev/null
    echo "--------------" >&2
    exit 1
}

# Runs PROGRAM ARGS in a new 80x25 window of the private server with TERM set inside
# the pane, in the working folder, with a UTF-8 character set. After the program the
# pane shows "EXIT=status" and the terminal's line settings ("TTY: ..."), then waits
# for a line (so the pane stays alive to be looked at) until the server goes.
tt_start() {
    local term=$1
    shift
    local command
    command=$(printf '%q ' "$@")
    local script="cd $(printf '%q' "$TT_WORK") && TERM=$term LC_ALL=C.UTF-8 $command; echo EXIT=\$?;"
    script+=" echo TTY: \$(stty -a | tr ' ;' '\n\n' | grep -E '^-?(icrnl|ixon|isig|icanon|echo)\$'); read -r _"
    TT_TARGET=$(tt_tmux new-window -d -P -F '#{window_id}' -t "$TT_SESSION:" "$script") ||
        tt_fail "cannot start the program's window"
}

# The download dialogue from the owner's name on: OWNER, HEATER and MODULE typed, each
# after its prompt shows.
tt_answer_dialogue() {
    tt_wait_for "Enter Owner's Name:"
    tt_send -l "$1"
    tt_send Enter
    tt_wait_for "Enter Heater Serial Number:"
    tt_send -l "$2"
    tt_send Enter
    tt_wait_for "Enter VCM Serial Number [CXXXXX]:"
    tt_send -l "$3"
    tt_send Enter
}

# From the main prompt through the whole download dialogue, taking the default port,
# folder and date, up to the connection.
tt_download() {
    tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
    tt_send d
    tt_wait_for "Enter COM Port [1,2]: <1>"
    tt_send Enter
    tt_wait_for "or press [Enter] to accept current location:"
    tt_send Enter
    tt_wait_for "Enter Download Date:"
    tt_send Enter
    tt_answer_dialogue "$1" "$2" "$3"
}

# At the overwrite question of FILE: N, Esc at the alternate name (the old file stays and
# nothing is saved), N at "View this file now", Esc at the exit question; the run ends.
tt_keep_old_file_and_leave() {
    tt_send n
    tt_wait_for "Enter alternate name for existing file ($1) :"
    tt_send Escape
    tt_wait_for "View this file now [Y/N]? <Y>" 60
    tt_send n
    tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
    tt_send Escape
    tt_wait_for "EXIT=0"
}

# Resizes the program's window.
tt_resize() { tt_tmux resize-window -t "$TT_TARGET" -x "$1" -y "$2"; }

# Polls the screen until TEXT (fixed string) shows; false after SECONDS (default
# TT_TIMEOUT) without it.
tt_poll_for() {
    local text=$1 seconds=${2:-$TT_TIMEOUT}
    local end=$((SECONDS + seconds))
    while :; do
        tt_capture_all 2>/dev/null | grep -qF -- "$text" && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep "$TT_POLL"
    done
}

tt_wait_for() { tt_poll_for "$1" "${2:-}" || tt_fail "did not see \"$1\" within ${2:-$TT_TIMEOUT} s"; }

# Waits for the first of several texts; prints the one seen.
tt_wait_for_any() {
    local end=$((SECONDS + TT_TIMEOUT)) screen text
    while :; do
        screen=$(tt_capture_all 2>/dev/null)
        for text in "$@"; do
            if grep -qF -- "$text" <<<"$screen"; then
                printf '%s\n' "$text"
                return 0
            fi
        done
        [ "$SECONDS" -ge "$end" ] && tt_fail "saw none of: $*"
        sleep "$TT_POLL"
    done
}

tt_expect_row() {
    local got
    got=$(tt_row "$1")
    [ "$got" = "$2" ] || tt_fail "row $1 is \"$got\", expected \"$2\""
}

# After the program ended: the pane is back on the normal screen with a visible cursor,
# and line editing, echo and signals work again.
tt_expect_usable_terminal() {
    tt_wait_for "TTY: "
    tt_capture_all | grep -qF "TTY: icrnl ixon isig icanon echo" ||
        tt_fail "terminal settings not restored: $(tt_capture_all | grep -F 'TTY: ')"
    [ "$(tt_pane '#{alternate_on}')" = 0 ] || tt_fail "still on the alternate screen"
    [ "$(tt_pane '#{cursor_flag}')" = 1 ] || tt_fail "cursor left hidden"
}

# Closes the program's window (and ends the program if it still runs).
tt_stop() {
    [ -n "$TT_TARGET" ] && tt_tmux kill-window -t "$TT_TARGET" >/dev/null 2>&1
    TT_TARGET=
}

# Starts vcm-sim on a pseudo-terminal linked at LINK and waits for the link to appear.
tt_start_sim() {
    local sim=$1 link=$2
    shift 2
    "$sim" --link "$link" "$@" >"$TT_WORK/vcm-sim.log" 2>&1 &
    TT_SIM_PID=$!
    local end=$((SECONDS + TT_TIMEOUT))
    until [ -e "$link" ]; do
        kill -0 "$TT_SIM_PID" 2>/dev/null || { cat "$TT_WORK/vcm-sim.log" >&2; tt_fail "vcm-sim ended"; }
        [ "$SECONDS" -ge "$end" ] && tt_fail "vcm-sim did not create $link"
        sleep "$TT_POLL"
    done
}

tt_stop_sim() {
    [ -n "$TT_SIM_PID" ] || return 0
    kill "$TT_SIM_PID" 2>/dev/null
    wait "$TT_SIM_PID" 2>/dev/null
    TT_SIM_PID=
}

# A file system the test mounts at DIR (tt_mount DIR MOUNT-ARGS...; false when it cannot
# be mounted). Whatever ends the test, the mount goes before the working folder is
# removed: once the program (whose folder it may be) has ended; lazily if it still
# cannot go.
TT_MOUNTED=
tt_mount() {
    local dir=$1
    shift
    mount "$@" "$dir" 2>/dev/null || return 1
    TT_MOUNTED=$dir
    trap tt_release_mount EXIT
}

tt_release_mount() {
    if [ -n "$TT_MOUNTED" ]; then
        tt_tmux kill-server >/dev/null 2>&1
        local tries=0
        until umount "$TT_MOUNTED" 2>/dev/null; do
            tries=$((tries + 1))
            if [ "$tries" -ge 50 ]; then
                umount -l "$TT_MOUNTED"
                break
            fi
            sleep "$TT_POLL"
        done
        TT_MOUNTED=
    fi
    tt_cleanup
}
