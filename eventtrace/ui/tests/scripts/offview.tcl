# What a paint reads and what it must still show. Rows out of view: a
# timeline only some rows high shows, in the rows it has room for, the same
# pixels as a taller one scrolled to the same row, above all the
# context-switch lines that come from rows below the view (tasks switching
# to the tasks in view), which the timeline draws without drawing the rows
# they come from. A state far shorter than a pixel column: at the whole-log
# zoom it still shows, one pixel wide.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}

# interrupt levels, then tasks and idle: scrolled down to the tasks, with
# more tasks above and below the view
set log [file join $env(HOME) offview.jvr]
exec python3 $env(JV_GENERATOR) large --records 4000 -o $log
dllLoad jevron.dll
set frame [openedFrame $log]
set hwnd [dict get $frame hwnd]
set vbar [childById [viewOf $hwnd] 9995]
lassign [dict get $vbar rect] - - bw bh
for {set i 0} {$i < 75} {incr i} { wsTest click [dict get $vbar hwnd] [expr {$bw / 2}] [expr {$bh - 4}] }
wsTest idle
check "scrolled to the tasks" [lindex [contextLabels $hwnd] 0 0] task002
timelinePlace $hwnd
set tw [lindex [dict get [timelineOf $frame] rect] 2]
set th [lindex [dict get [timelineOf $frame] rect] 3]
grab offview-tall
set tall $shot

# the graph three and a half rows high (the ruler's 30 pixels and 106)
set graphBottom [expr {30 + 106}]
lassign [dict get $frame rect] fx fy fw fh
wsTest move $hwnd $fx $fy $fw [expr {$fh - ($th - $graphBottom)}]
wsTest idle
check "the same rows on top" [lindex [contextLabels $hwnd] 0 0] task002
timelinePlace $hwnd
grab offview-short
set short $shot

# the rows' band, left of the scroll bar, less the last pixels above the
# graph's bottom (where the icons of the row under it stand in the taller one)
set differing 0
set lines 0
for {set y 30} {$y < $graphBottom - 10} {incr y} {
    for {set x 100} {$x < $tw - 20} {incr x} {
        set shot $tall
        set want [px $x $y]
        set shot $short
        if {[px $x $y] ne $want} { incr differing }
        if {$want eq {0 255 0}} { incr lines }
    }
}
check "the picture holds green bars and lines" [expr {$lines > 1000}] 1
check "pixels that differ from the taller timeline's" $differing 0

# an interrupt of 1 ms at 5 s in a log of 9 s (13 ms a column at the
# whole-log zoom): its executing bar one pixel wide at x of 5 s on its row
set log [file join $env(HOME) short.jvr]
exec python3 $env(JV_GENERATOR) scenario short_interrupt -o $log
set frame [openedFrame $log]
set hwnd [dict get $frame hwnd]
check "the rows" [jvContextList] {INT8 tA idle}
zoomMax
wsTest idle
timelinePlace $hwnd
set tw [lindex [dict get [timelineOf $frame] rect] 2]
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
check "the whole log in view" [list $v0 $v1] {0.005000 9.000000}
grab offview-short-state
set x [xOf 5.000 $v0 $v1]
set black {0 0 0}; set green {0 255 0}
check "the 1 ms state at the whole-log zoom" [lmap dx {-2 -1 0 1 2} {px [expr {$x + $dx}] [rowY 0]}] \
    [list $black $black $green $black $black]
finish
