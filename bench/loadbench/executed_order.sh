#!/usr/bin/env bash
# Writes the engine's link order of its functions
# (navigator/engine/program/executed.order) from loads under callgrind of
# trees that are none of the benchmark's corpora: the X11, Motif and Tcl
# headers and the C++ library's, as the parser's profile is trained. Run it
# after a change that renames or adds many of the functions a load runs,
# then build kstrndb again (the link reads the file).
# Usage: bench/loadbench/executed_order.sh [build]   (default ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
base=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d /tmp/executed-order-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A copy under callgrind: the profile's addresses are this program's.
cp "$base/host/bin/kstrndb" "$work/kstrndb"
cat > "$work/engine" <<END
#!/bin/sh
exec valgrind -q --tool=callgrind --dump-instr=yes --compress-pos=no --compress-strings=no \
    --callgrind-out-file=$work/profile.%p "$work/kstrndb" "\$@"
END
chmod +x "$work/engine"
cxx=$(ls -d /usr/include/c++/* | sort -V | tail -1)
load() {
    LOADBENCH_ROUNDS=1 LOADBENCH_UNCACHED=0 "$base/host/bench/loadbench" --real "$work/engine" "$base/host/resource/" --host-macros "$@" >/dev/null
}
load --ext "h;" -I /usr/include /usr/include/X11 /usr/include/Xm /usr/include/tcl8.6
load --ext "h;" -I "$cxx" -I "/usr/include/x86_64-linux-gnu/c++/${cxx##*/}" -I /usr/include "$cxx"
python3 "$here/executed_order.py" "$work/kstrndb" "$root/navigator/engine/program/executed.order" "$work"/profile.*
