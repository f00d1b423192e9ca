# Sourced by benchmarks that need a target server: starts a registry on a
# private port, the simulator and brokd attached to it, all stopped on exit.
# Sets: bin (the programs), benchdir (the benchmark programs), work, udp
# (the simulator's port), sim (the simulator's pid), brokd (the server's
# pid), server (its name for tools). The caller sets `name` (work folder prefix).
base=${ZORVAN_BASE:?ZORVAN_BASE must name the build tree}
bin=$base/host/bin
benchdir=$base/host/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/${name:-bench}.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
# A registry port below the ephemeral range; the simulator picks its own.
export ZORVAN_REGISTRY=127.0.0.1 ZORVAN_REGISTRY_PORT=$((20000 + RANDOM % 12000))
wait_for() {
    for ((i = 0; i < 200; i++)); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
"$bin/zpxregd" -d "$work/reg" >"$work/reg.log" 2>&1 & pids+=($!)
wait_for "$work/reg.log" "Installing ... succeeded" || { cat "$work/reg.log"; exit 1; }
"$bin/tgtsim" -p 0 -mem 0x100000:0x800000 >"$work/sim.log" 2>&1 & pids+=($!)
wait_for "$work/sim.log" "tgtsim ready" || { cat "$work/sim.log"; exit 1; }
sim=${pids[1]}
udp=$(sed -n 's/.*tgtsim ready.* udp=\([0-9]*\).*/\1/p' "$work/sim.log" | head -1)
printf 'int x;\n' > "$work/i.c"
powerpc-linux-gnu-gcc -nostdlib -static -Wl,-Ttext=0x110000 -Wl,-e,x -o "$work/i.elf" "$work/i.c" 2>/dev/null
HOME=$work "$bin/brokd" -n bench -p "$udp" -c "$work/i.elf" localhost >"$work/brokd.log" 2>&1 & pids+=($!)
brokd=${pids[2]}
server="bench@$(hostname)"
for ((i = 0; i < 100; i++)); do "$bin/tgtinfo" "$server" >/dev/null 2>&1 && break; sleep 0.2; done
