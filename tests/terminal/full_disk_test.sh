#!/bin/bash
# A download into a folder where it cannot be saved, in a real terminal: a 64 KB tmpfs
# that a filler file has nearly filled (or, where nothing can be mounted, a file size
# limit; a folder where no file can be made at all is refused before the dialogue, as
# unwritable_folder_test.sh shows). The failure and its reason
# stay on the screen with "[Esc] >Continue" until a key is pressed, and nothing is left
# in the folder under the download's name or as a temporary file.
# Usage: full_disk_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init fulldisk

FULL="$TT_WORK/FULL"          # typed in lower case: the editor upper-cases what is typed
mkdir "$FULL" || tt_fail "cannot make $FULL"

REASON="No space left on device"
RUN=("$PROGRAM" --com1 "$TT_WORK/vcm")
if tt_mount "$FULL" -t tmpfs -o size=64k tmpfs; then
    head -c $((56 * 1024)) /dev/zero >"$FULL/filler.bin" || tt_fail "cannot fill the tmpfs"
else
    RUN=(bash -c 'ulimit -f 8 && exec "$@"' vantolix "${RUN[@]}")
    REASON="File too large"
fi

tt_start_sim "$SIM" "$TT_WORK/vcm" --kind 3 --no-pacing
tt_start tmux-256color "${RUN[@]}"
tt_wait_for "Download a new file or view an existing file [D/V]? <V>"
tt_send d
tt_wait_for "Enter COM Port [1,2]: <1>"
tt_send Enter
tt_wait_for " or press [Enter] to accept current location:  $TT_WORK"
tt_send -l "/full"
tt_send Enter
tt_wait_for "Enter Download Date: <"
tt_send Enter
tt_answer_dialogue "Smith J" "h-1" "c12345"

tt_wait_for " *** ERROR *** Unable to record into C12345.HIS" 60
tt_wait_for "               $REASON"
tt_wait_for "Nothing of this download was saved"
# The advice follows the reason: space only for a full disk.
if [ "$REASON" = "No space left on device" ]; then
    tt_wait_for "               Free some space on this disk, or choose another folder"
else
    tt_wait_for "               Choose another folder"
    tt_capture | grep -qF "Free some space" && tt_fail "space advised for \"$REASON\""
fi
tt_expect_row 25 " [Esc] >Continue"
tt_capture | grep -qF "Exit the VANTOLIX program" && tt_fail "the exit question came without a key"
tt_send Enter
tt_wait_for "Exit the VANTOLIX program [Y/N]? <N>"
tt_capture | grep -qF "Unable to record into" && tt_fail "the message outlived its key"
tt_send y
tt_wait_for "EXIT=0"
tt_expect_usable_terminal
tt_stop
tt_stop_sim

[ ! -e "$FULL/C12345.HIS" ] || tt_fail "C12345.HIS was left in the folder: $(ls -la "$FULL")"
leftovers=$(ls -A "$FULL" | grep '^\.')
[ -z "$leftovers" ] || tt_fail "temporary files left behind: $leftovers"
echo "full_disk: ok ($REASON)"
