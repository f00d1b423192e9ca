#!/usr/bin/env bash
# Runs every benchmark script (bench/*/run.sh or bench/*.sh other than this
# one) against the build tree and prints their figures. Not part of the tests.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export ZORVAN_BASE=${ZORVAN_BASE:-$here/../build}
for s in "$here"/*/run.sh "$here"/*.sh; do
    [ -f "$s" ] || continue
    [ "$(basename "$s")" = run-all.sh ] && continue
    echo "== $s"
    bash "$s" || echo "benchmark $s failed (status $?)"
done
