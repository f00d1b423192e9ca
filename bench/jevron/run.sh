#!/usr/bin/env bash
# The visualiser on a generated log of about a million events, on one Xvfb
# in one run: opening it in the visualiser (winscripttest, "dllLoad
# jevron.dll" and jvTargetDocCreate: the load on the worker thread and the
# frame, then with its first paint) against jvEventBaseLoad of the same file
# in tclsh, with the ratios; then the repaint after zooming to the whole log and the
# median of 20 scroll steps (a tenth of the view each, repaint included).
# JEVRON_BENCH_ROUNDS rounds (default 5) of the reference and the visualiser
# one after the other: the median of the rounds' ratios, the best of each
# time (the step: the median of the rounds' medians).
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
# the shell runs while a window shows: the frame closed ends the run
foreach top [wsTest dump] { if {[dict get \$top visible]} { wsTest close [dict get \$top hwnd] } }
TCL

# Rounds of one tclsh load and one visualiser run after the other, so that
# both meet the same load of the machine: the ratios of each round, their
# median, and the best of each figure.
rounds=${JEVRON_BENCH_ROUNDS:-5}
tcl_all="" load_all="" open_all="" paint_all="" step_all="" ratio_load="" ratio_open=""
for _ in $(seq "$rounds"); do
    t=$(tclsh "$work/tcl.tcl" | sed -n 1p)
    read -r o p s l < <("$prog" "$work/view.tcl" | tail -1)
    for v in "$t" "$o" "$p" "$s" "$l"; do
        [[ "$v" =~ ^[0-9]+$ ]] || { echo "jevron bench: a run failed" >&2; exit 1; }
    done
    tcl_all="$tcl_all $t" load_all="$load_all $l" open_all="$open_all $o" paint_all="$paint_all $p"
    step_all="$step_all $s"
    ratio_load="$ratio_load $(awk -v a="$l" -v b="$t" 'BEGIN { printf "%.3f", a / b }')"
    ratio_open="$ratio_open $(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.3f", a / b }')"
done
lowest() { echo $1 | tr ' ' '\n' | sort -n | head -1; }
median() { echo $1 | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
tcl_us=$(lowest "$tcl_all") load_best=$(lowest "$load_all") open_best=$(lowest "$open_all")
paint_best=$(lowest "$paint_all") step=$(median "$step_all")
printf 'log: %s records, %s bytes\n' "$records" "$(stat -c %s "$log")"
printf '%-28s %10s\n' "tclsh jvEventBaseLoad us" "$tcl_us" "visualiser load us" "$load_best" \
    "visualiser open us" "$open_best"
printf '%-28s %10s   (rounds:%s)\n' "ratio load/tclsh, median" "$(median "$ratio_load")" "$ratio_load"
printf '%-28s %10s   (goal <= 1.3; rounds:%s)\n' "ratio open/tclsh, median" "$(median "$ratio_open")" "$ratio_open"
awk -v o="$open_best" -v b="$tcl_us" 'BEGIN { printf "%-28s %10.2f\n", "ratio of the best runs", o / b }'
# each side's median over the rounds: one round slowed on either side (the
# machine's load meeting one process and not the other) moves it less than
# the median of the rounds' ratios
awk -v o="$(median "$open_all")" -v b="$(median "$tcl_all")" \
    'BEGIN { printf "%-28s %10.2f   (open %d us, tclsh %d us)\n", "ratio of the medians", o / b, o, b }'
printf '%-28s %10s (goal < 500000)\n' "zoom-to-fit paint us" "$paint_best"
printf '%-28s %10s (goal < 50000)\n' "scroll step median us" "$step"
