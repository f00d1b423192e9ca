#!/usr/bin/env bash
# A dialog of 200 edit fields whose texts are each set 50 times, through the
# scripted window library (winscripttest, the shell with the test's edit
# control type) and through Tk 8.6's wish, on one Xvfb in the same run:
# time of the text settings (and the repaint after them), whole-run wall
# time and peak memory, and the ratios ours/Tk.
# Usage: bench/winscript/run.sh [fields] [rounds]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bin/winscripttest
fields=${1:-200}
rounds=${2:-50}
name=winscript
. "$(dirname "$0")/against-wish.sh"

cat > "$work/ws.tcl" <<TCL
dialogCreate -name d -modeless -w 400 -h 600
for {set i 0} {\$i < $fields} {incr i} {
    controlCreate d [list testedit -name e\$i -x [expr {(\$i % 5) * 75 + 5}] -y [expr {(\$i / 5) * 14 + 5}] -w 70 -h 12]
}
wsTest idle
set t0 [clock microseconds]
for {set r 0} {\$r < $rounds} {incr r} {
    for {set i 0} {\$i < $fields} {incr i} { controlTextSet d.e\$i "value \$r of \$i" }
}
wsTest idle
puts [expr {[clock microseconds] - \$t0}]
windowClose d
TCL
cat > "$work/tk.tcl" <<TCL
for {set i 0} {\$i < $fields} {incr i} {
    entry .e\$i -width 10
    grid .e\$i -row [expr {\$i / 5}] -column [expr {\$i % 5}]
}
update
set t0 [clock microseconds]
for {set r 0} {\$r < $rounds} {incr r} {
    for {set i 0} {\$i < $fields} {incr i} { .e\$i delete 0 end; .e\$i insert 0 "value \$r of \$i" }
}
update
puts [expr {[clock microseconds] - \$t0}]
exit
TCL
report settings
