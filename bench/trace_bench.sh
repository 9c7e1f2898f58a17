#!/bin/bash
# The cost of --trace on a paced kind 3 download: the real program in tmux against vcm-sim
# on a pseudo-terminal at 120 characters a second, once without and once with the trace,
# both at the same time (each uses about 1 % of a core). The transfer time is taken from
# the screen: from the first poll of the sequence ("DOWNLOADING> ") to "DOWNLOAD
# COMPLETED", polled every 10 ms. The floor is the module's bytes on the wire.
#   bench/trace_bench.sh build/vantolix build/vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/trace-bench.XXXXXX")
SOCKET="trace-bench-$$"
SIMS=()
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null
    for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
now() { date +%s.%N; }

tm new-session -d -s main -x 80 -y 25
for run in plain traced; do
    mkdir -p "$WORK/$run"
    "$SIM" --kind 3 --link "$WORK/$run/vcm" >"$WORK/$run/sim.log" 2>&1 &
    SIMS+=($!)
done
sleep 0.5
extra_plain=()
extra_traced=(--trace "$WORK/traced/run.trace")
for run in plain traced; do
    declare -n extra="extra_$run"
    tm new-window -d -n "$run" -t main: "cd $WORK/$run && TERM=tmux-256color VANTOLIX_COM1=$WORK/$run/vcm $PROGRAM ${extra[*]}; read"
done

screen() { tm capture-pane -p -t "main:$1"; }
await() {
    local end=$((SECONDS + 400))
    until screen "$1" | grep -qF -- "$2"; do
        [ "$SECONDS" -ge "$end" ] && { echo "timeout: $1 $2" >&2; exit 1; }
        sleep 0.01
    done
}
for run in plain traced; do
    for step in "[D/V]?:d" "COM Port:Enter" "current location:Enter" "Download Date:Enter" "Owner's Name:Enter" \
        "Heater Serial Number:Enter" "VCM Serial Number:C12345"; do
        await "$run" "${step%%:*}"
        key=${step#*:}
        if [ "$key" = Enter ]; then tm send-keys -t "main:$run" Enter; else tm send-keys -t "main:$run" -l "$key"; fi
    done
done
# Both start their sequences together.
for run in plain traced; do tm send-keys -t "main:$run" Enter; done
start_plain= start_traced= finish_plain= finish_traced=
finished=0
while [ "$finished" -lt 2 ]; do
    for run in plain traced; do
        declare -n started="start_$run" finished_at="finish_$run"
        [ -n "$finished_at" ] && continue
        text=$(screen "$run")
        t=$(now)
        if [ -z "$started" ]; then
            grep -qF "DOWNLOADING>" <<<"$text" && started=$t
        elif grep -qF "DOWNLOAD COMPLETED" <<<"$text"; then
            finished_at=$t
            finished=$((finished + 1))
        fi
        unset -n started finished_at
    done
    sleep 0.01
done
floor=$(awk 'BEGIN { printf "%.3f", (6 + 1 + 6*2 + 1 + 1 + 64 + 1 + 1 + 16404 + 1) / 120 }')
for run in plain traced; do
    declare -n a="start_$run" b="finish_$run"
    secs=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b - a }')
    unset -n a b
    printf '%-7s transfer %8s s   floor %s s   ratio %s\n' "$run" "$secs" "$floor" \
        "$(awk -v s="$secs" -v f="$floor" 'BEGIN { printf "%.4f", s / f }')"
    eval "secs_$run=$secs"
done
awk -v p="$secs_plain" -v t="$secs_traced" 'BEGIN { printf "trace costs %+.3f s = %+.3f %%\n", t - p, 100 * (t - p) / p }'
echo "trace lines: $(wc -l <"$WORK/traced/run.trace"), bytes: $(wc -c <"$WORK/traced/run.trace")"
