#!/usr/bin/env bash
# A table of 10,000 rows by 5 columns filled and then sorted on one column
# (a click on its heading), through the controls library's "table" type
# (winscripttest) and through Tk 8.6's ttk::treeview (wish; its heading's
# command sorts with lsort and sets the children in that order), each
# click made by xdotool, on one Xvfb in the same
# run: milliseconds of the filling and of the sort (each with the repaint
# after it), peak memory of the whole run, and the ratios ours/Tk.
# Usage: bench/winscript/table.sh [rows]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bin/winscripttest
rows=${1:-10000}
name=table
command -v xdotool >/dev/null || { echo "table bench: xdotool is missing" >&2; exit 1; }
# the Xvfb and the work folder; this bench measures two figures per run, so
# it keeps its own measure below
. "$(dirname "$0")/against-wish.sh"

# the same rows for both: the sorted column holds mixed-case names
cat > "$work/rows.tcl" <<TCL
set matrix {}
for {set i 0} {\$i < $rows} {incr i} {
    set k [expr {(\$i * 7919) % $rows}]
    lappend matrix [list row\$i [expr {(\$i * 104729) % 99991}] [expr {\$k % 2 ? "Name" : "name"}][format %06d \$k] \
        "cell \$i" [expr {\$i % 17}]]
}
set first [lindex [lsort -nocase [lmap r \$matrix {lindex \$r 2}]] 0]
TCL
cat > "$work/ws.tcl" <<TCL
source $work/rows.tcl
dllLoad winscriptctl.dll _WinScriptCtl_Init
dialogCreate -name d -modeless -xpos 0 -ypos 0 -w 400 -h 300 -controls {
    {table -name t -x 5 -y 5 -w 390 -h 290 -columns 5 -columnheader -sortheader}
}
wsTest idle
lassign [wsTest screenpos d.t] x y
lassign [lindex [dict get [wsTest dump d.t] headingrects] 2] hx hy hw hh
set t0 [clock microseconds]
controlValuesSet d.t \$matrix
wsTest idle
set t1 [clock microseconds]
exec xdotool mousemove [expr {\$x + \$hx + \$hw / 2}] [expr {\$y + \$hy + \$hh / 2}] click 1
wsTest until 60000 {[controlItemPropertyGet d.t -row 0 -col 2 -displaytext] eq \$first}
wsTest idle
set t2 [clock microseconds]
puts "[expr {(\$t1 - \$t0) / 1000}] [expr {(\$t2 - \$t1) / 1000}]"
windowClose d
TCL
cat > "$work/tk.tcl" <<TCL
source $work/rows.tcl
ttk::treeview .t -columns {a b c d e} -show headings
foreach c {a b c d e} { .t column \$c -width 78 -stretch 0 }
pack .t -fill both -expand 1
wm geometry . 400x300+0+0
update
set t0 [clock microseconds]
foreach r \$matrix { .t insert {} end -values \$r }
update
set t1 [clock microseconds]
proc sortBy {column} {
    set pairs {}
    foreach id [.t children {}] { lappend pairs [list [.t set \$id \$column] \$id] }
    .t children {} [lmap p [lsort -nocase -index 0 \$pairs] {lindex \$p 1}]
    set ::sorted 1
}
.t heading c -text C -command {sortBy c}
set hx [expr {[winfo rootx .t] + [.t column a -width] + [.t column b -width] + [.t column c -width] / 2}]
set hy [expr {[winfo rooty .t] + 8}]
exec xdotool mousemove \$hx \$hy click 1
after 60000 {set ::sorted "timed out"}
vwait ::sorted
update
set t2 [clock microseconds]
if {[.t set [lindex [.t children {}] 0] c] ne \$first} { puts stderr "tk: not sorted" }
puts "[expr {(\$t1 - \$t0) / 1000}] [expr {(\$t2 - \$t1) / 1000}]"
exit
TCL
# best of three: fill ms, sort ms, and the largest peak KiB
measure() {
    local fill="" sort="" peak=0 f s m
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f '%M' "$@" > "$work/out" 2> "$work/err" || true
        read -r f s < <(tail -1 "$work/out")
        m=$(tail -1 "$work/time")
        [ -n "$f" ] || { echo "table bench: $1 gave no figures:" >&2; cat "$work/err" >&2; exit 1; }
        if [ -z "$fill" ] || [ "$f" -lt "$fill" ]; then fill=$f; fi
        if [ -z "$sort" ] || [ "$s" -lt "$sort" ]; then sort=$s; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$fill $sort $peak"
}
read -r ws_fill ws_sort ws_kb < <(measure "$prog" "$work/ws.tcl")
read -r tk_fill tk_sort tk_kb < <(measure wish8.6 "$work/tk.tcl")
printf '%-12s %10s %10s %10s\n' "$rows rows" "fill ms" "sort ms" "peak KiB"
printf '%-12s %10s %10s %10s\n' table "$ws_fill" "$ws_sort" "$ws_kb" ttk::treeview "$tk_fill" "$tk_sort" "$tk_kb"
awk -v a="$ws_fill" -v b="$tk_fill" -v c="$ws_sort" -v d="$tk_sort" -v e="$ws_kb" -v f="$tk_kb" \
    'BEGIN { printf "ratio table/treeview: fill %.2f, sort %.2f, fill+sort %.2f, peak memory %.2f\n",
             a / (b ? b : 1), c / (d ? d : 1), (a + c) / ((b + d) ? b + d : 1), e / f }'
