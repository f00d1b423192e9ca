#!/usr/bin/env bash
# Loading a large generated event log (JVEventBase::load) against a raw read
# of the same file in the same chunk sizes, in one run: MB/s and events/s of
# both, their ratio, and peak memory against the file's size.
# Usage: bench/eventtrace/run.sh [megabytes, default 300]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
export ZORVAN_BASE=$base
bench=$base/host/bench/jvbench
[ -x "$bench" ] || { echo "eventtrace bench: $bench is not built" >&2; exit 1; }
mb=${1:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../../eventtrace/tests/jvgen.py" large --records 400000 --repeat-to-mb "$mb" -o "$work/big.jvr"
sync
"$bench" "$work/big.jvr"
