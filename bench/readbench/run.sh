#!/usr/bin/env bash
# Small memory reads (4 and 256 bytes, one at a time) and 4 MiB reads through
# a target server of its own, against the two-hop floor (bare TCP echo and
# UDP echo in series) and gdbserver on loopback, in one run.
#   READBENCH_SECONDS: time per small-read figure (default 2)
#   READBENCH_LOAD=1: run it again with a CPU hog on every core (a busy
#     shell loop each, stopped with the run), the row under load
#   READBENCH_CPUS=T,B,S: the bench (the tool), brokd and the simulator
#     each held to a CPU (one number each, as taskset takes them): how the
#     road fares where the kernel keeps its three threads on one CPU
#     (3,3,3) or on three (3,5,7) instead of where its balancing puts them
set -uo pipefail
name=readbench
source "$(dirname "$0")/../lib/rig.sh"
inferior=$benchdir/readbench-inferior
addr=$(nm "$inferior" | awk '$3 == "readbenchBuffer" {print $1}')
[ -n "$addr" ] || { echo "readbench: no readbenchBuffer in $inferior"; exit 1; }
gdbserver --once 127.0.0.1:0 "$inferior" >"$work/gdbserver.log" 2>&1 & pids+=($!)
wait_for "$work/gdbserver.log" "Listening on port" || { cat "$work/gdbserver.log"; exit 1; }
port=$(sed -n 's/.*Listening on port \([0-9]*\).*/\1/p' "$work/gdbserver.log" | head -1)
# the scheduler's counts of these programs per call, beside the bench's own
export READBENCH_WATCH="brokd=$brokd tgtsim=$sim"
tool=()
if [ -n "${READBENCH_CPUS:-}" ]; then
    IFS=, read -r toolCpu brokdCpu simCpu <<<"$READBENCH_CPUS"
    { taskset -a -p -c "$brokdCpu" "$brokd" && taskset -a -p -c "$simCpu" "$sim"; } >/dev/null ||
        { echo "readbench: READBENCH_CPUS=$READBENCH_CPUS: want three CPUs, bench,brokd,simulator"; exit 1; }
    tool=(taskset -c "$toolCpu")
    echo "== bench on CPU $toolCpu, brokd on $brokdCpu, the simulator on $simCpu"
fi
run() {
    "${tool[@]}" "$benchdir/readbench" "$server" "$port" "$addr" "${READBENCH_SECONDS:-2}" "$udp" >"$work/$1.out" ||
        { cat "$work/$1.out"; echo "brokd log:"; cat "$work/brokd.log"; exit 1; }
    cat "$work/$1.out"
}
run quiet
[ "${READBENCH_LOAD:-0}" = 1 ] || exit 0
# gdbserver serves one connection: a new one for the second run
gdbserver --once 127.0.0.1:0 "$inferior" >"$work/gdbserver2.log" 2>&1 & pids+=($!)
wait_for "$work/gdbserver2.log" "Listening on port" || { cat "$work/gdbserver2.log"; exit 1; }
port=$(sed -n 's/.*Listening on port \([0-9]*\).*/\1/p' "$work/gdbserver2.log" | head -1)
hogs=()
for ((i = 0; i < $(nproc); i++)); do
    (while :; do :; done) & hogs+=($!)
done
pids+=("${hogs[@]}")
echo "== under load: $(nproc) CPU hogs"
run loaded
kill "${hogs[@]}" 2>/dev/null
# How much each path slowed under the hogs against its own quiet run: the
# runs' medians of five rounds, by the median call and by the mean (the
# first and second "median" rows of the 4-byte rounds).
echo "under the hogs / quiet, 4-byte latency: brokd  back end  two-hop  gdbserver"
awk 'FNR == 1 { f++; k = 0 }
     $1 == "median" && $2 ~ /^[0-9.]+$/ { k++; for (i = 2; i <= 5; i++) v[f, k, i] = $i }
     END {
         split("median call,mean", label, ",")
         for (k = 1; k <= 2; k++) {
             printf "  %-11s", label[k]
             for (i = 2; i <= 5; i++)
                 printf " %9.2f", (v[1, k, i] > 0 ? v[2, k, i] / v[1, k, i] : 0)
             printf "\n"
         }
     }' "$work/quiet.out" "$work/loaded.out"
