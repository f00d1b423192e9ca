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
for tool in Xvfb wish8.6 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "tree bench: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "tree bench: $prog is not built" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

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
# best of three: microseconds of the work, whole wall time, peak KiB
measure() {
    local best="" wall="" peak=0 us t m
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" > "$work/out" 2> "$work/err" || true
        us=$(head -1 "$work/out")
        [[ "$us" =~ ^[0-9]+$ ]] || { echo "tree bench: $1 failed:" >&2; cat "$work/out" "$work/err" >&2; exit 1; }
        read -r t m < <(tail -1 "$work/time")
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; wall=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best $wall $peak"
}
echo "items: $((groups * (1 + middles * (1 + leaves))))"
read -r ws_us ws_wall ws_kb < <(measure "$prog" "$work/ws.tcl")
read -r tk_us tk_wall tk_kb < <(measure wish8.6 "$work/tk.tcl")
printf '%-12s %12s %10s %10s\n' "" "work us" "wall s" "peak KiB"
printf '%-12s %12s %10s %10s\n' winscript "$ws_us" "$ws_wall" "$ws_kb" wish "$tk_us" "$tk_wall" "$tk_kb"
awk -v a="$ws_us" -v b="$tk_us" -v c="$ws_kb" -v d="$tk_kb" \
    'BEGIN { printf "ratio winscript/wish: time %.2f, peak memory %.2f\n", a / b, c / d }'
