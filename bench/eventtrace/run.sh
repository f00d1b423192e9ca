#!/usr/bin/env bash
# Loading generated event logs (JVEventBase::load) against a raw read of the
# same file in the same chunk sizes, in one run: the speed ratio (medians,
# page cache dropped before each half) of the load as the library makes it
# (in parallel) and on one thread, where the parallel load's processor
# time goes, the same ratio for writing the store's pages alone (what
# keeping the events costs at least), peak memory above the library's idle
# size for the log and for one ten times longer, and how the load time
# grows with ten times the records and ten times the contexts.
# Usage: bench/eventtrace/run.sh [--hog] [MiB, default 299] [runs, default 3]
# With --hog, a busy loop (`yes`) runs on each processor this script may
# run on while the logs are read and loaded: the raw read and the load of
# each run share the same hogs, and both times are printed (the ratio
# means what it means without them: the load against that raw read).
# The logs go to a temporary directory ($TMPDIR) and are deleted after.
set -euo pipefail
hog=0
if [ "${1:-}" = --hog ]; then
    hog=1
    shift
fi
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
export ZORVAN_BASE=$base
bench=$base/host/bench/jvbench
[ -x "$bench" ] || { echo "eventtrace bench: $bench is not built" >&2; exit 1; }
mb=${1:-299}
runs=${2:-3}
work=$(mktemp -d)
hogs=()
stop_hogs() {
    local p
    for p in "${hogs[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    hogs=()
}
trap 'stop_hogs; rm -rf "$work"' EXIT
# The processors of this process's affinity, one a line.
cpus() {
    local r a b
    for r in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
        a=${r%-*} b=${r#*-}
        seq "$a" "$b"
    done
}
start_hogs() {
    [ "$hog" = 1 ] || return 0
    local c
    for c in $(cpus); do
        taskset -c "$c" yes > /dev/null &
        hogs+=($!)
    done
    echo "hogs: yes on each of processors $(cpus | paste -sd, -)"
}
export TMP=$work    # the store's page files too
gen() { python3 "$here/../../eventtrace/tests/jvgen.py" large --records 400000 --repeat-to-mb "$1" -o "$2"; }

gen "$mb" "$work/log.jvr"
start_hogs
one=$("$bench" load "$work/log.jvr" "$runs")
stop_hogs
rm -f "$work/log.jvr"
echo "$one" | grep -v '^row'
gen $((mb * 10)) "$work/log10.jvr"
start_hogs
ten=$("$bench" load "$work/log10.jvr" 1)
stop_hogs
rm -f "$work/log10.jvr"
echo "$ten" | grep -v '^row'
c1=$("$bench" contexts 40000 "$work")
c10=$("$bench" contexts 400000 "$work")

field() { sed -n "s/^row $1 [^:]*: $2.*/\\1/p"; }
echo
echo "$one" "$ten" | grep "^row \\(speed\\|stages\\|parts\\|floor\\|memory\\)"
echo "$c1"
echo "$c10"
t1=$(echo "$one" | field time '\([0-9.]*\) s')
t10=$(echo "$ten" | field time '\([0-9.]*\) s')
k1=$(echo "$c1" | sed -n 's/^row contexts [0-9]*: \([0-9.]*\) s.*/\1/p')
k10=$(echo "$c10" | sed -n 's/^row contexts [0-9]*: \([0-9.]*\) s.*/\1/p')
awk -v a="$t1" -v b="$t10" 'BEGIN { printf "row linear records: 10x the records take %.1fx the time (linear: 10)\n", b / a }'
awk -v a="$k1" -v b="$k10" 'BEGIN { printf "row linear contexts: 10x the contexts take %.1fx the time (linear: 10)\n", b / a }'
