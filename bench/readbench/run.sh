#!/usr/bin/env bash
# Small memory reads (4 and 256 bytes, one at a time) and 4 MiB reads through
# a target server of its own, against the two-hop floor (bare TCP echo and
# UDP echo in series) and gdbserver on loopback, in one run.
#   READBENCH_SECONDS: time per small-read figure (default 2)
set -uo pipefail
name=readbench
source "$(dirname "$0")/../lib/rig.sh"
inferior=$benchdir/readbench-inferior
addr=$(nm "$inferior" | awk '$3 == "readbenchBuffer" {print $1}')
[ -n "$addr" ] || { echo "readbench: no readbenchBuffer in $inferior"; exit 1; }
gdbserver --once 127.0.0.1:0 "$inferior" >"$work/gdbserver.log" 2>&1 & pids+=($!)
wait_for "$work/gdbserver.log" "Listening on port" || { cat "$work/gdbserver.log"; exit 1; }
port=$(sed -n 's/.*Listening on port \([0-9]*\).*/\1/p' "$work/gdbserver.log" | head -1)
"$benchdir/readbench" "$server" "$port" "$addr" "${READBENCH_SECONDS:-2}" "$udp" ||
    { echo "brokd log:"; cat "$work/brokd.log"; exit 1; }
