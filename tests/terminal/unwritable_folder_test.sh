#!/bin/bash
# Folders that cannot take a download, in a real terminal.
# 1. Started in a folder where no file can be made (a read-only mount; without mounting,
#    a folder without write permission for a user who is not root): the download stops
#    at the folder question with the system's reason and the advice that follows it,
#    asks for the folder again, and no dialogue and no transfer come before another
#    folder is given.
# 2. A folder that exists but cannot be entered (run as an unprivileged user, where
#    permission bits hold): told as such with "Permission denied", never as "directory
#    not found" with an offer to create it. Skipped when no such user can be taken.
# Usage: unwritable_folder_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init unwritable

RO="$TT_WORK/RO"
mkdir "$RO" "$TT_WORK/OK" || tt_fail "cannot make the folders"

# A user without privileges, for whom permission bits hold.
AS_USER=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    AS_USER=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
# That user runs a copy of the program where the build's folder is closed to it (a tree
# under /root, say).
PROGRAM_AS_USER=$PROGRAM
if [ ${#AS_USER[@]} -gt 0 ] && ! "${AS_USER[@]}" test -x "$PROGRAM"; then
    mkdir "$TT_WORK/bin" && cp "$PROGRAM" "$TT_WORK/bin/vantolix" && chmod 755 "$TT_WORK" "$TT_WORK/bin" ||
        tt_fail "cannot copy the program for the unprivileged user"
    PROGRAM_AS_USER="$TT_WORK/bin/vantolix"
fi

if tt_mount "$RO" -t tmpfs -o ro,size=64k tmpfs; then
    REASON="Read-only file system"
    RUN=("$PROGRAM" --simulate)
elif [ "$(id -u)" != 0 ]; then
    chmod 555 "$RO"
    REASON="Permission denied"
    RUN=("$PROGRAM" --simulate)
elif [ ${#AS_USER[@]} -gt 0 ]; then
    chmod 755 "$TT_WORK"
    chmod 555 "$RO"
    chown nobody "$TT_WORK/OK" "$HOME"
    REASON="Permission denied"
    RUN=("${AS_USER[@]}" "$PROGRAM_AS_USER" --simulate)
else
    echo "unwritable_folder: skipped (no read-only mount and no unprivileged user)"
    exit 0
fi
ADVICE="Choose another folder, or get the right to write in this one"

# The program starts in the folder it cannot write.
START_WORK=$TT_WORK
TT_WORK=$RO
tt_start tmux-256color "${RUN[@]}"
TT_WORK=$START_WORK
if [ "$(tt_wait_for_any "cannot be saved in" "Download a new file or view")" = "cannot be saved in" ]; then
    tt_send Enter   # the index that cannot be saved here is told at start
fi
tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
tt_send d
tt_wait_for "Enter COM Port [1,2]: <1>"
tt_send Enter
tt_wait_for " or press [Enter] to accept current location:  "
tt_send Enter
tt_wait_for " *** ERROR *** No file can be made in $RO"
tt_wait_for "               $REASON"
tt_wait_for "               $ADVICE"
[ "$(tt_capture | grep -cF "or press [Enter] to accept current location:")" = 2 ] ||
    tt_fail "the folder question was not asked again"
tt_capture | grep -qF "Enter Download Date" && tt_fail "the dialogue went on in a folder that cannot be written"
tt_capture | grep -qF "Nothing of this download was saved" && tt_fail "the download was tried"
# Another folder (typed after the one shown) is taken, and the dialogue follows.
tt_send -l "/../ok"
tt_send Enter
tt_wait_for "Enter Download Date: <"
tt_send Escape
tt_wait_for "Abort downloading [Y/N]? <N>"
tt_send y
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send y
tt_wait_for "EXIT="
# The settings cannot be saved in that folder either: the word after the screen names
# the reason (the line may wrap anywhere, so blanks are left out of the comparison).
said="VANTOLIX.CFG: $REASON. The previous settings are unchanged."
tt_capture | tr -d ' \n' | grep -qF "${said// /}" || tt_fail "the end of the run did not say \"$said\""
tt_expect_usable_terminal
tt_stop
leftovers=$(ls -A "$RO")
[ -z "$leftovers" ] || tt_fail "files left in the folder that cannot be written: $leftovers"
echo "unwritable_folder: a folder that cannot be written is refused before the dialogue ($REASON)"

if [ ${#AS_USER[@]} -eq 0 ]; then
    echo "unwritable_folder: the folder that cannot be entered is skipped (no unprivileged user)"
    exit 0
fi
START="$TT_WORK/START"
mkdir -p "$START/SHUT" "$START/.home"
chmod 755 "$TT_WORK"
chown nobody "$START" "$START/.home"
chmod 700 "$START/SHUT"   # root's, so nobody cannot enter it
HOME="$START/.home" XDG_CONFIG_HOME="$START/.home"
TT_WORK=$START
tt_start tmux-256color "${AS_USER[@]}" env HOME="$HOME" XDG_CONFIG_HOME="$HOME" "$PROGRAM_AS_USER" --simulate
TT_WORK=$START_WORK
tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
tt_send d
tt_wait_for "Enter COM Port [1,2]: <1>"
tt_send Enter
tt_wait_for " or press [Enter] to accept current location:  "
tt_send -l "/shut"
tt_send Enter
tt_wait_for " *** ERROR *** $START/SHUT cannot be entered"
tt_wait_for "               Permission denied"
tt_capture | grep -qF "directory not found" && tt_fail "a folder that is there was told as not found"
tt_capture | grep -qF "Do you wish to create it" && tt_fail "creating a folder that is there was offered"
[ "$(tt_capture | grep -cF "or press [Enter] to accept current location:")" = 2 ] ||
    tt_fail "the folder question was not asked again"
tt_send Escape
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_send y
tt_wait_for "EXIT="
tt_expect_usable_terminal
tt_stop
echo "unwritable_folder: a folder that cannot be entered is told with its reason"
