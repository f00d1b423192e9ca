#!/usr/bin/env bash
# The loader benchmark's generated tree (one source file and one header per
# module, 1000 modules by default) opened as a project through the navigator
# against bench/loadbench driving kstrndb directly on the same tree, runs
# interleaved. Every wait is bounded; the children go with the script.
# Usage: bench/projectbench/run.sh [modules, default 1000] [runs, default 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
work=$(mktemp -d)
bench_pid=
cleanup() {
    [ -n "$bench_pid" ] && kill "$bench_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
python3 "$here/../parserbench/gencorpus.py" "$work/tree" "${1:-1000}" 6
# The bench program stops its own children (Xvfb, the navigator, loadbench)
# on every way out; a whole run is bounded besides.
timeout --kill-after=10 900 "$base/host/bench/projectbench" "$base" "$work/tree" "${2:-3}" &
bench_pid=$!
wait "$bench_pid"
