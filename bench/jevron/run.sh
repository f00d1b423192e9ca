#!/usr/bin/env bash
# The visualiser on a generated log of about a million events, on one Xvfb
# in one run: opening it in the visualiser (winscripttest, "dllLoad
# jevron.dll" and jvTargetDocCreate: the load on the worker thread and the
# frame, then with its first paint) against jvEventBaseLoad of the same file
# in tclsh, with the ratios; then the repaint after zooming to the whole log and the
# median of 20 scroll steps (a tenth of the view each, repaint included).
# Each figure is the best of three runs (the step is their median).
# Usage: bench/jevron/run.sh [records]   (default 830000, about 1e6 events)
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
export ZORVAN_BASE=$base
prog=$base/host/bin/winscripttest
records=${1:-830000}
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb tclsh python3; do
    command -v "$tool" >/dev/null || { echo "jevron bench: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "jevron bench: $prog is not built" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"

log=$work/large.jvr
python3 "$src/eventtrace/tests/jvgen.py" large --records "$records" -o "$log"

cat > "$work/tcl.tcl" <<TCL
load $base/host/lib/libjvapi.so
set t0 [clock microseconds]
jvEventBaseLoad $log eb
puts [expr {[clock microseconds] - \$t0}]
puts [eb interval]
TCL
cat > "$work/view.tcl" <<TCL
dllLoad jevron.dll
proc intervalChanged {i} {}
set t0 [clock microseconds]
jvTargetDocCreate $log
set load [expr {[clock microseconds] - \$t0}]
wsTest idle
set open [expr {[clock microseconds] - \$t0}]
zoomMax
set t0 [clock microseconds]
wsTest idle
set paint [expr {[clock microseconds] - \$t0}]
# a view of a tenth of the log, then steps of a tenth of that
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] a b
onIntervalChange "\$a [expr {\$a + (\$b - \$a) / 10}]"
wsTest idle
set steps {}
for {set i 1} {\$i <= 20} {incr i} {
    set w [expr {(\$b - \$a) / 10}]
    set s [expr {\$a + \$i * \$w / 10}]
    set t0 [clock microseconds]
    onIntervalChange "\$s [expr {\$s + \$w}]"
    wsTest idle
    lappend steps [expr {[clock microseconds] - \$t0}]
}
puts "\$open \$paint [lindex [lsort -integer \$steps] 10] \$load"
applicationReturnCodeSet 0
TCL

best() {  # best of three of the first number the command prints
    local b="" v
    for _ in 1 2 3; do
        v=$("$@" | head -1 | awk '{print $1}')
        [[ "$v" =~ ^[0-9]+$ ]] || { echo "jevron bench: $1 failed" >&2; exit 1; }
        if [ -z "$b" ] || [ "$v" -lt "$b" ]; then b=$v; fi
    done
    echo "$b"
}
tcl_us=$(best tclsh "$work/tcl.tcl")
open_best="" paint_best="" step_med="" load_best=""
for _ in 1 2 3; do
    read -r o p s l < <("$prog" "$work/view.tcl" | tail -1)
    if [ -z "$open_best" ] || [ "$o" -lt "$open_best" ]; then open_best=$o; fi
    if [ -z "$load_best" ] || [ "$l" -lt "$load_best" ]; then load_best=$l; fi
    if [ -z "$paint_best" ] || [ "$p" -lt "$paint_best" ]; then paint_best=$p; fi
    step_med="$step_med $s"
done
step=$(echo $step_med | tr ' ' '\n' | sort -n | sed -n 2p)
printf 'log: %s records, %s bytes\n' "$records" "$(stat -c %s "$log")"
printf '%-28s %10s\n' "tclsh jvEventBaseLoad us" "$tcl_us" "visualiser load us" "$load_best" \
    "visualiser open us" "$open_best"
awk -v a="$load_best" -v o="$open_best" -v b="$tcl_us" \
    'BEGIN { printf "%-28s %10.2f\n%-28s %10.2f (goal <= 1.3)\n", "ratio load/tclsh", a / b, "ratio open/tclsh", o / b }'
printf '%-28s %10s (goal < 500000)\n' "zoom-to-fit paint us" "$paint_best"
printf '%-28s %10s (goal < 50000)\n' "scroll step median us" "$step"
