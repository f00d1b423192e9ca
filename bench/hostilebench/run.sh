#!/usr/bin/env bash
# Starts a registry, the simulator and a target server of its own, then
# measures what hostile peers cost them (see hostilebench.cpp).
set -uo pipefail
name=hostilebench
source "$(dirname "$0")/../lib/rig.sh"
bench=$benchdir/hostilebench
"$bench" "$server" "$ZORVAN_REGISTRY_PORT" "$brokd" || { echo "brokd log:"; cat "$work/brokd.log"; exit 1; }
