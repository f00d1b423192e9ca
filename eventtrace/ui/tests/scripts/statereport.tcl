# The context state report, opened from a context label's menu: it
# computes on its worker while the dialog is up and lists how long the
# context spent in each state over the visible interval, then a "Total"
# row; the whole log chosen as the time, it computes again.
source [file join $env(WS_SCRIPTS) check.tcl]

set log [file join $env(HOME) packs.jvr]
exec python3 $env(JV_GENERATOR) scenario packs -o $log
source [file join $env(JV_SCRIPTS) frames.tcl]
dllLoad jevron.dll
set hwnd [dict get [openedFrame $log] hwnd]
wsTest idle
proc report {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Context State" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
proc cells {d} { return [dict get [wsTest dump [wsTest item $d 1062]] cells] }
proc field {d id} { return [dict get [wsTest dump [wsTest item $d $id]] text] }

# Runs while the modal dialog is up (the dialog's loop serves the script's
# timers): what it shows once its worker has ended, then the whole log,
# then Close.
proc inspect {} {
    set d [report]
    if {$d eq ""} { set ::seen "no dialog"; return }
    waitFor "the first tally" {[llength [cells [report]]] > 0 && [lindex [cells [report]] end 0] eq "Total"}
    lappend ::seen [field $d 1083] [cells $d] [field $d 1066] [field $d 1067]
    grabTop $d state-report
    # the time: from the visible interval (the third entry) up to the whole
    # log (the first), by the keys, then Recalculate
    wsTest key [wsTest item $d 1082] Up
    wsTest key [wsTest item $d 1082] Up
    wsTest click [wsTest item $d 1022] 5 5
    waitFor "the second tally" {[lindex [cells [report]] end 0] eq "Total" && [field [report] 1067] ne [lindex $::seen 3]}
    lappend ::seen [cells $d] [field $d 1066] [field $d 1067]
    wsTest click [wsTest item $d 1108] 5 5
}
set ::seen {}
after 0 inspect
wsTest answer popup 32940
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
# tA's events (the generator's "packs"): state 0x40 (running) at 0.1 s, 0
# (ready: switched away) at 1.0, 0x40 at 1.5, 1.6 and 1.7, 0 at 2.0, 0x60
# (running, switched to by the other kind of switch) at 3.0; the log ends
# at 3.1. The visible interval is the first second. The rows are named as
# a user reads them: the running periods "executing", never the others.
lassign $::seen name first from to whole wholeFrom wholeTo
check "the report's context" $name tA
check "over the visible interval" [list $from $to] {0.1 1.1}
# (rows in the order of the states' numbers, then the sum)
check "its states" $first [list {ready 1 {100 ms} {100 ms} {100 ms} {100 ms}} \
    {executing 1 {900 ms} {900 ms} {900 ms} {900 ms}} {Total {} {} {} {} {1 s}}]
check "over the whole log" [list $wholeFrom $wholeTo] {0.1 3.1}
check "its states" $whole [list {ready 2 {500 ms} {1 s} {750 ms} {1.5 s}} \
    {executing 2 {500 ms} {900 ms} {700 ms} {1.4 s}} {{executing (0x60)} 1 {100 ms} {100 ms} {100 ms} {100 ms}} \
    {Total {} {} {} {} {3 s}}]
check "the dialog is gone" [report] ""

# an interval dragged on the timeline (the pointer through X): the report
# opens on it, "Selection" chosen, its ends those of the drag
set timeline [timelineOf $hwnd]
set twin [dict get $timeline hwnd]
set tw [lindex [dict get $timeline rect] 2]
# the time under a pixel: the view's interval over the graph's pixels
proc tOf {x} { return [expr {0.1 + ($x - 100) * (1.0 / ($::tw - 100))}] }
set x0 [xOf 0.3 0.1 1.1]; set x1 [xOf 0.9 0.1 1.1]
waitFor "the frame on the screen" {[catch {xTopPos $hwnd}] == 0}
waitPlaced $hwnd
xdrag {*}[screenOf $twin $x0 200] {*}[screenOf $twin $x1 200]
proc inspectSelection {} {
    set d [report]
    if {$d eq ""} { set ::seen "no dialog"; return }
    waitFor "the tally" {[llength [cells [report]]] > 0 && [lindex [cells [report]] end 0] eq "Total"}
    set ::seen [list [dict get [wsTest dump [wsTest item $d 1082]] text] [field $d 1066] [field $d 1067] [cells $d]]
    wsTest click [wsTest item $d 1108] 5 5
}
set ::seen {}
after 0 inspectSelection
wsTest answer popup 32940
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
lassign $::seen choice from to rows
check "the time chosen" $choice Selection
set half [expr {0.5 / ($tw - 100)}]
check "from the press" [expr {abs($from - [tOf $x0]) <= $half}] 1
check "to the release" [expr {abs($to - [tOf $x1]) <= $half}] 1
check "only the running state in it" [lindex $rows 0 0] executing
finish
