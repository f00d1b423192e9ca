#!/usr/bin/env bash
# A tree of about 50,000 items in three levels, built from one nested list
# and then opened on every level, through the controls library's "tree"
# type (winscripttest) and through Tk 8.6's ttk::treeview (wish8.6), on one
# Xvfb in the same run: time of building, opening and the repaint after
# them, whole-run wall time and peak memory, and the ratios ours/Tk.
# Usage: bench/winscript/tree.sh [groups] [middles] [leaves]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bin/winscripttest
groups=${1:-10}
middles=${2:-50}
leaves=${3:-99}
name=tree
. "$(dirname "$0")/against-wish.sh"

# the same structure for both: groups of middles of leaves (each name holds
# a space, so a list of them is written with braces: the tree's sign of a
# list of children)
cat > "$work/shape.tcl" <<TCL
set structure {}
for {set g 0} {\$g < $groups} {incr g} {
    set mids {}
    for {set m 0} {\$m < $middles} {incr m} {
        set kids {}
        for {set l 0} {\$l < $leaves} {incr l} { lappend kids "leaf \$g.\$m.\$l" }
        lappend mids "middle \$g.\$m" \$kids
    }
    lappend structure [list "group \$g" \$mids]
}
TCL
cat > "$work/ws.tcl" <<TCL
dllLoad winscriptctl.dll _WinScriptCtl_Init
source $work/shape.tcl
dialogCreate -name d -modeless -w 300 -h 400 -controls {{tree -name t -x 5 -y 5 -w 290 -h 390}}
wsTest idle
set t0 [clock microseconds]
controlValuesSet d.t \$structure
for {set g 0} {\$g < $groups} {incr g} {
    controlItemPropertySet d.t -expand 1 [list "group \$g"]
    for {set m 0} {\$m < $middles} {incr m} {
        controlItemPropertySet d.t -expand 1 [list "group \$g" "middle \$g.\$m"]
    }
}
controlSelectionSet d.t [list "group [expr {$groups - 1}]" "middle [expr {$groups - 1}].[expr {$middles - 1}]" "leaf [expr {$groups - 1}].[expr {$middles - 1}].[expr {$leaves - 1}]"]
wsTest idle
set t1 [clock microseconds]
# the last leaf selected, so the whole structure was read
if {[llength [controlSelectionGet d.t]] == 3} { puts [expr {\$t1 - \$t0}] }
windowClose d
TCL
cat > "$work/tk.tcl" <<TCL
source $work/shape.tcl
ttk::treeview .t -height 25 -show tree
pack .t -fill both -expand 1
update
set t0 [clock microseconds]
proc fill {parent list} {
    set last {}
    foreach e \$list {
        if {[string first "\{" \$e] >= 0} { fill \$last \$e; continue }
        set last [.t insert \$parent end -text \$e]
    }
    return \$last
}
foreach g \$structure { fill {} \$g }
foreach top [.t children {}] {
    .t item \$top -open 1
    foreach mid [.t children \$top] { .t item \$mid -open 1 }
}
set lastTop [lindex [.t children {}] end]
set lastMid [lindex [.t children \$lastTop] end]
set lastLeaf [lindex [.t children \$lastMid] end]
.t selection set \$lastLeaf
.t see \$lastLeaf
update
set t1 [clock microseconds]
if {[llength [.t children \$lastMid]] == $leaves} { puts [expr {\$t1 - \$t0}] }
exit
TCL
echo "items: $((groups * (1 + middles * (1 + leaves))))"
report work
