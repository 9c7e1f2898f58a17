#!/bin/bash
# The terminal a user has: at 80x24 the program asks for 80x25 and, while it does not
# get it, says how to make room and that Esc ends the program (wrapped to a narrow one, and
# during a download that Esc stops the download); Ctrl+Z hands the terminal
# back to the shell (under a wrapper too) and fg draws the screen again; "--" ends the options and an option
# is never taken as an option's value; a simulated module is marked on the screen.
# Usage: terminal_habits_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init terminal-habits

MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
PYTHON=/usr/bin/python3

# -- and the option-value rule, without a terminal.
usage=$("$PROGRAM" --com1 --simulate 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || tt_fail "--com1 --simulate ended with $status"
[ "$usage" = "vantolix: --com1 needs a value, not the option --simulate (vantolix --help lists the options)" ] ||
    tt_fail "usage error line: $usage"
[ ! -e "$XDG_CONFIG_HOME/vantolix/ports" ] || tt_fail "a refused command line remembered a device"
# A pattern that matched two files: the second is not dropped without a word.
usage=$("$PROGRAM" C1.HIS C2.HIS 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || tt_fail "two download files ended with $status"
[ "$usage" = "vantolix: only one download file can be shown, not also C2.HIS (vantolix --help lists the options)" ] ||
    tt_fail "usage error line for two files: $usage"
# The simulator's bad option is told in its own line, not buried under the whole help.
SIMULATOR=$(realpath "$2")
usage=$("$SIMULATOR" --link "$TT_WORK/vcm" --bogus 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || tt_fail "vcm-sim --bogus ended with $status"
[ "$usage" = "vcm-sim: bad or incomplete argument: --bogus
vcm-sim --help lists the options" ] || tt_fail "vcm-sim usage error: $usage"

# A terminal that honours the request grows and the program goes on; the request is
# xterm's window operation. A pseudo-terminal plays the terminal here.
"$PYTHON" - "$PROGRAM" "$TT_WORK" <<'PY' || tt_fail "the 80x24 terminal was not asked to grow"
import os, sys, pexpect
program, work = sys.argv[1], sys.argv[2]
env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
child = pexpect.spawn(program, ["--simulate"], cwd=work, env=env, dimensions=(24, 80), timeout=20)
child.expect_exact("\x1b[8;25;80t")
child.expect_exact("resize -s 25 80")
child.setwinsize(25, 80)             # the terminal did as it was asked
child.expect_exact("Download a new file")
child.send("\x1b")
child.expect(pexpect.EOF)
child.close()
sys.exit(0 if child.exitstatus == 0 else 1)   # a normal end
PY

# tmux does not honour it: the message says what to do, and Esc still ends the program.
tt_tmux new-session -d -s small -x 80 -y 24 || tt_fail "cannot make an 80x24 session"
TT_SESSION=small
tt_start tmux-256color "$PROGRAM" --simulate
tt_wait_for "Please enlarge the terminal to at least 80x25 (now 80x24)"
tt_wait_for "resize the window, or"
tt_wait_for "resize -s 25 80"
tt_wait_for "Esc ends the program."
tt_resize 80 25
tt_wait_for "$MAIN_PROMPT"
tt_send D
tt_wait_for " Enter COM Port [1,2]: <1>"
tt_row 2 | grep -qF "SIMULATED MODULE │" || tt_fail "the simulated module is not marked: $(tt_row 2)"
tt_wait_for " COM1 = simulated module"
tt_send Escape
tt_wait_for "Abort downloading [Y/N]?"
tt_send Y
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_send Y
tt_wait_for "EXIT=0"
tt_stop
TT_SESSION=main

# At 20 columns the request wraps, names 80x25 in its first row and tells what Esc does
# where the user is: during a transfer Esc twice stops the download and the program goes on.
tt_start tmux-256color "$PROGRAM" --simulate   # paced: the history takes minutes
tt_download "Smith J" "h-1" "c12345"
tt_wait_for "DOWNLOADING>"
tt_resize 20 10
tt_wait_for "80x25 needed (now"
[ "$(tt_row 1 | sed 's/ *$//')" = "80x25 needed (now" ] || tt_fail "first row of the request: $(tt_row 1)"
tt_wait_for "Esc twice stops the"
tt_wait_for "program goes on."
tt_capture | grep -q "Esc ends the program" && tt_fail "the request says Esc ends the program during a transfer"
tt_send Escape
sleep 0.5
tt_send Escape
tt_resize 80 25
tt_wait_for "DOWNLOAD PROCESS INTERRUPTED!" 30
tt_wait_for "The download was stopped by the user"
tt_send x
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_capture | grep -q "EXIT=" && tt_fail "Esc during the transfer ended the program"
# Back at the program's own questions Esc ends it, and the request says so.
tt_resize 30 12
tt_wait_for "Esc ends the program."
tt_resize 80 25
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_send Escape
tt_wait_for "EXIT=0"
tt_stop

# Ctrl+Z and fg in an interactive shell with job control; "--" keeps "--help" a file name.
TT_TARGET=$(tt_tmux new-window -d -P -F '#{window_id}' -t main: \
    "cd $(printf '%q' "$TT_WORK") && TERM=tmux-256color LC_ALL=C.UTF-8 PS1='shell\$ ' bash --norc --noprofile -i") ||
    tt_fail "cannot start a shell"
tt_wait_for 'shell$'
tt_send -l "$(printf '%q' "$PROGRAM") --simulate -- --help"
tt_send Enter
tt_wait_for "$MAIN_PROMPT"
tt_send C-z
tt_wait_for "Stopped"
[ "$(tt_pane '#{alternate_on}')" = 0 ] || tt_fail "the suspended program left the alternate screen on"
tt_send -l 'stty -a | grep -o -w -e icanon -e echo | tr "\n" " "; echo BACK-$((40 + 2))'
tt_send Enter
tt_wait_for "icanon echo BACK-42"
tt_send -l fg
tt_send Enter
tt_wait_for "$MAIN_PROMPT"
[[ "$(tt_row 2)" == "│VELTHAR VANTOLIX 6.00d "* ]] || tt_fail "fg did not draw the banner again: $(tt_row 2)"
tt_poll_for "BACK-42" 1 && tt_fail "fg left the shell's lines on the screen"
tt_send Escape
tt_wait_for 'shell$ '

# Under a wrapper that does not exec it the whole job stops: the shell gets the terminal
# back, and fg brings the program back with the wrapper still waiting for it.
tt_send -l "clear; bash -c '$(printf '%q' "$PROGRAM") --simulate; echo WRAPPER-\$((40 + 3))'"
tt_send Enter
tt_wait_for "$MAIN_PROMPT"
tt_send C-z
tt_wait_for "Stopped"
tt_send -l 'echo SHELL-$((40 + 4))'
tt_send Enter
tt_wait_for "SHELL-44"
tt_send -l fg
tt_send Enter
tt_wait_for "$MAIN_PROMPT"
tt_send Escape
tt_wait_for "WRAPPER-43"
tt_stop
echo "PASS"
