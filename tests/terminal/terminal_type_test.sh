#!/bin/bash
# A terminal that cannot place the cursor (TERM=dumb, a hardcopy terminal, a terminfo
# entry without cursor addressing) is refused at start with advice, as an unknown TERM
# is: the advice is the only thing printed, the status is not 0, and the terminal is
# left as it was.
# Usage: terminal_type_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
tt_init terminal-type

# Two made-up types, compiled into a private terminfo folder.
cat >"$TT_WORK/types.src" <<'TYPES'
vantolix-paper|a printing terminal,
	hc, cols#80, bel=^G, cr=\r, cud1=\n,
vantolix-nocup|a screen without cursor addressing,
	cols#80, lines#25, bel=^G, clear=\E[H\E[J, cr=\r, cud1=\n,
TYPES
tic -o "$TT_WORK/terminfo" "$TT_WORK/types.src" || tt_fail "tic could not compile the test types"

CANNOT="cannot place the cursor, and this program draws a full screen"
UNKNOWN="unknown terminal type"
cases=(
    "dumb|$CANNOT"
    "vantolix-paper|$CANNOT"
    "vantolix-nocup|$CANNOT"
    "vantolix-no-such-type|$UNKNOWN"
)
for c in "${cases[@]}"; do
    term=${c%%|*}
    expected=${c#*|}
    tt_start "$term" env TERMINFO="$TT_WORK/terminfo" "$PROGRAM" --simulate
    tt_wait_for "EXIT="
    screen=$(tt_capture_all)
    first=$(printf '%s\n' "$screen" | sed -n 1p)
    [[ "$first" == "vantolix: the terminal type \"$term\" cannot"* || "$first" == "vantolix: unknown terminal type \"$term\""* ]] ||
        tt_fail "TERM=$term: the first row is \"$first\""
    # The advice is whole (the pane wraps it at 80 columns) and says what to do.
    joined=$(printf '%s\n' "$screen" | sed -n '/^vantolix:/,/^EXIT=/p' | sed '$d' | tr -d '\n')
    [[ "$joined" == *"$expected"* && "$joined" == *"xterm-256color" ]] || tt_fail "TERM=$term: the advice is \"$joined\""
    grep -qxF "EXIT=1" <<<"$screen" || tt_fail "TERM=$term: the status is not 1"
    tt_expect_usable_terminal
    tt_stop
done
echo "terminal types: ok"
