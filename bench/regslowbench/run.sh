#!/usr/bin/env bash
# Starts a registry of its own holding 4,000 entries of 750 bytes (a listing
# of about 3 MB), then measures what slow peers cost another peer's queries
# and the daemon's memory (see regslowbench.cpp).
set -uo pipefail
base=${ZORVAN_BASE:?ZORVAN_BASE must name the build tree}
work=$(mktemp -d "${TMPDIR:-/tmp}/regslowbench.XXXXXX")
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export ZORVAN_REGISTRY=127.0.0.1 ZORVAN_REGISTRY_PORT=$((20000 + RANDOM % 12000))
mkdir -p "$work/reg"
"$base/host/bench/regslowbench" --table "$work/reg/zpxregd.$(hostname)" || exit 1
"$base/host/bin/zpxregd" -d "$work/reg" >"$work/reg.log" 2>&1 & pid=$!
for ((i = 0; i < 200; i++)); do grep -q "Installing ... succeeded" "$work/reg.log" && break; sleep 0.1; done
grep -q "Installing ... succeeded" "$work/reg.log" || { cat "$work/reg.log"; exit 1; }
"$base/host/bench/regslowbench" "$ZORVAN_REGISTRY_PORT" "$pid" || { cat "$work/reg.log"; exit 1; }
echo "the registry's drops:"; grep -o "A peer.*dropped[^:]*" "$work/reg.log" | sort | uniq -c
