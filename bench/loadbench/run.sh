#!/usr/bin/env bash
# A full load of the parser bench's generated tree through kstrndb (files
# per second, progress round trips, peak memory) against the parser bench's
# parse of the same tree, and "grep_files" over it against grep -n -F, in
# one run. Usage: bench/loadbench/run.sh [modules, default 150] [classes per module, default 6]
#        bench/loadbench/run.sh --real [tree, default this project's navigator/]
#   the whole load of a real tree through kstrndb against ctags on the same files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
if [ "${1:-}" = --real ]; then
    exec "$base/host/bench/loadbench" --real "$base/host/bin/kstrndb" "$base/host/resource/" \
        "${2:-$here/../../navigator}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../parserbench/gencorpus.py" "$work/tree" "${1:-150}" "${2:-6}"
parse=$("$base/host/bench/parserbench" "$work/tree" | tee /dev/stderr |
        awk '/^grammar \+ actions/ { print $4 }')
[ -n "$parse" ] || { echo "load bench: the parser bench gave no figure" >&2; exit 1; }
exec "$base/host/bench/loadbench" "$base/host/bin/kstrndb" "$base/host/resource/" "$work/tree" "$parse"
