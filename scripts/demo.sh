#!/usr/bin/env bash
# The main job's demonstration: the registry, the built-in target simulator
# and a target server attached to it, then a tool that attaches to the
# server, prints what it learns of the target and reads target memory.
# Everything started here is stopped on exit or Ctrl-C.
set -uo pipefail
base=${ZORVAN_BASE:?ZORVAN_BASE must name the installation root}
bin=$base/host/bin
for p in zpxregd tgtsim brokd tgtinfo; do
    if [ ! -x "$bin/$p" ]; then
        echo "demo: $bin/$p is missing; build the project first" >&2
        exit 1
    fi
done

# The target server takes a core file name of 255 characters at most: under
# a TMPDIR too long for the demo's image the work folder goes in /tmp.
tmp_base=${TMPDIR:-/tmp}
image_path_tail=/celvane-demo.XXXXXX/demo.elf
if [ $((${#tmp_base} + ${#image_path_tail})) -gt 255 ]; then
    echo "demo: TMPDIR is too long for the target server's core file name; working in /tmp" >&2
    tmp_base=/tmp
fi
work=$(mktemp -d "$tmp_base/celvane-demo.XXXXXX")
chmod 700 "$work"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The target image: a few routines and a counter, built for PowerPC.
cat > "$work/demo.c" <<'EOF'
int counter = 42;
int add3(int a, int b, int c) { return a + b + c; }
EOF
if ! powerpc-linux-gnu-gcc -O1 -nostdlib -static -Wl,-Ttext=0x110000 -Wl,-e,add3 \
        -o "$work/demo.elf" "$work/demo.c" 2>"$work/cc.log"; then
    echo "demo: cannot build the target image (powerpc-linux-gnu-gcc):" >&2
    cat "$work/cc.log" >&2
    exit 1
fi

export ZORVAN_REGISTRY=${ZORVAN_REGISTRY:-127.0.0.1}

wait_for() {   # file text seconds
    for ((i = 0; i < $3 * 10; i++)); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# A private registry port unless the caller chose one (the fixed port may
# already serve somebody else's registry). Ports below the ephemeral range,
# and another try when the one picked turns out to be taken.
start_registry() {
    "$bin/zpxregd" -d "$work/registry" >"$work/zpxregd.log" 2>&1 &
    pids+=($!)
    wait_for "$work/zpxregd.log" "Installing ... succeeded" 20
}
if [ -n "${ZORVAN_REGISTRY_PORT:-}" ]; then
    start_registry || { cat "$work/zpxregd.log"; exit 1; }
else
    for try in 1 2 3 4 5; do
        export ZORVAN_REGISTRY_PORT=$((20000 + RANDOM % 12000))
        start_registry && break
        [ "$try" = 5 ] && { cat "$work/zpxregd.log"; exit 1; }
    done
fi
echo "== registry (port $ZORVAN_REGISTRY_PORT)"

# The simulator picks a free UDP port itself and names it in its ready line.
"$bin/tgtsim" -p 0 -c "$work/demo.elf" >"$work/tgtsim.log" 2>&1 &
pids+=($!)
wait_for "$work/tgtsim.log" "tgtsim ready" 20 || { cat "$work/tgtsim.log"; exit 1; }
udp=$(sed -n 's/.*tgtsim ready.* udp=\([0-9]*\).*/\1/p' "$work/tgtsim.log" | head -1)
echo "== target simulator (PowerPC, UDP port $udp)"
head -1 "$work/tgtsim.log"

echo "== target server demo@$(hostname)"
HOME=$work "$bin/brokd" -n demo -p "$udp" -c "$work/demo.elf" localhost >"$work/brokd.log" 2>&1 &
pids+=($!)
counter=$(powerpc-linux-gnu-nm "$work/demo.elf" | awk '$3 == "counter" { print "0x" $1 }')
for ((i = 0; i < 100; i++)); do
    "$bin/tgtinfo" "demo@$(hostname)" >/dev/null 2>&1 && break
    sleep 0.2
done

echo "== a tool attached to the server: target information, and 16 bytes at counter ($counter)"
if ! "$bin/tgtinfo" "demo@$(hostname)" "$counter" 16; then
    echo "demo: the tool could not use the server; its log:" >&2
    cat "$work/brokd.log" >&2
    exit 1
fi

add3=$(powerpc-linux-gnu-nm "$work/demo.elf" | awk '$3 == "add3" { print "0x" $1 }')
echo "== the Tcl shell zpxtcl on the same server: call add3(1, 2, 3) on the target, read counter"
cat > "$work/demo.tcl" <<TCL
zpxToolAttach demo@[info hostname]
puts "add3(1, 2, 3) = [zpxDirectCall $add3 1 2 3]"
set b [zpxMemRead $counter 4]
puts "counter = [memBlockGet -l \$b]"
zpxToolDetach
TCL
if ! "$bin/zpxtcl" "$work/demo.tcl"; then
    echo "demo: zpxtcl could not use the server" >&2
    exit 1
fi

# How to reach this server from another terminal, exactly as it runs now.
server="demo@$(hostname)"
echo
echo "== to attach your own tools to $server from another terminal:"
echo "   export ZORVAN_BASE=$base ZORVAN_REGISTRY=$ZORVAN_REGISTRY ZORVAN_REGISTRY_PORT=$ZORVAN_REGISTRY_PORT"
echo "   $bin/zpxtcl            and at its prompt: zpxToolAttach $server"
if [ -x "$bin/tarlo" ]; then
    echo "   $bin/tarlo $server"
fi

# On a terminal (or when asked to) everything keeps running for those
# tools. Otherwise it all stops here, and the lines above would send the
# user after a server that is already gone unless that is said.
if [ -t 0 ] || [ -n "${CELVANE_DEMO_KEEP:-}" ]; then
    echo
    echo "The registry, the simulator and the server keep running; press Ctrl-C to stop them."
    while kill -0 "${pids[2]}" 2>/dev/null; do sleep 1; done
    echo "demo: the target server $server ended; stopping the registry and the simulator" >&2
    exit 1
else
    echo
    echo "== not on a terminal: the registry, the simulator and the server stop now"
    echo "   (run it on a terminal, or with CELVANE_DEMO_KEEP=1, to keep them for those commands until Ctrl-C)"
fi
