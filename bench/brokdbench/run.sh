#!/usr/bin/env bash
# Starts a registry, the simulator and a target server of its own, then
# measures memory throughput through the server against the back end alone,
# 32 tools of 1000 requests each, and the server's peak memory.
set -uo pipefail
name=brokdbench
source "$(dirname "$0")/../lib/rig.sh"
bench=$benchdir/brokdbench
"$bench" "$server" "$udp" "$brokd" || { echo "brokd log:"; cat "$work/brokd.log"; exit 1; }
