# A generator log opened in the visualiser: the timeline's state bars,
# icons and context-switch lines lie where the event times put them (x
# from the time in the drawing's 0.1 mm units, the graph 100 pixels right
# of the window's edge spanning the visible interval; rows 8 mm apart), in
# the colours and stipples of the start-up script's state table and the
# event classes' colours, first on the layer's canvas, then once on the
# screen.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} { set ::interval $interval }

set log [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
dllLoad jevron.dll

check "a missing log does not open" [failure {jvTargetDocCreate [file join $env(HOME) none.jvr]}] "cannot open file"
catch {jvTargetDocCreate [file join $env(HOME) none.jvr]} msg opts
check "the reason in the error code" [lrange [dict get $opts -errorcode] 0 1] {JEVRON OPEN}
check "no view after a failed open" [failure jvContextList] "no active Jevron view"
check "open" [jvTargetDocCreate $log] ""
check "contexts in order" [jvContextList] {tA idle}
lassign [jvEventBaseCommand] cmd handle
check "the base answers in its interpreter" [jvEventBaseEval $handle $cmd interval] "0.005000 0.030000"

# the document's frame and its timeline
set frame ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Jevron - idle.jvr"} { set frame $top }
}
check "frame titled after the log" [expr {$frame ne ""}] 1
set timeline [timelineOf $frame]
lassign [dict get $timeline rect] - - tw th
set hwnd [dict get $frame hwnd]
timelinePlace $hwnd

# rows: tA's line at rowY 0 (y 60), idle's at rowY 1 (90)
set rowA [rowY 0]; set rowIdle [rowY 1]
check "the rows' lines 8 mm apart under the 30-pixel ruler" [list $rowA $rowIdle [rowY 2]] {60 90 121}
# the executing state in the colour of the context's processor (0)
set green {0 255 0}
set locked {255 255 0}
set line {0 255 0}
set black {0 0 0}
wsTest idle
grab timeline-black
set v0 0.005; set v1 0.030
check "tA executing after its dispatch" [px [xOf 0.021 $v0 $v1] $rowA] $green
# the locked state (from the lock at 22 ms) is striped by its stipple,
# stripes two pixels wide two apart, which starts at its bar's first pixel
set xl [xOf 0.022 $v0 $v1]
check "tA locked: the stripes from the bar's start" [lmap dx {0 1 2 3 4 5} {px [expr {$xl + $dx}] $rowA}] \
    [list $locked $locked $black $black $locked $locked]
check "tA executing to the end" [px [xOf 0.028 $v0 $v1] $rowA] $green
check "nothing before tA's first event" [px [xOf 0.015 $v0 $v1] $rowA] $black
check "idle executing" [px [xOf 0.015 $v0 $v1] $rowIdle] $green
check "idle's state 0 is not drawn" [px [xOf 0.025 $v0 $v1] $rowIdle] $black
# the bar: the 8-pixel stipple, 21 units high, its top 10 units above the line
set top [devY [expr {-80 + 10}]]; set bottom [devY [expr {-80 + 10 - 21}]]
set x [xOf 0.021 $v0 $v1]
check "the bar's height" [list [px $x [expr {$top - 1}]] [px $x $top] [px $x [expr {$bottom - 1}]] [px $x $bottom]] \
    [list $black $green $green $black]
# tA's dispatch at 0.02 switches from idle: a line between the two rows
set x [xOf 0.02 $v0 $v1]
set mid [expr {($rowA + $rowIdle) / 2}]
check "switch line at the dispatch" [list [px $x [expr {$rowA + 1}]] [px $x $mid] [px $x [expr {$rowIdle - 1}]]] [list $line $line $line]
check "only one pixel wide" [list [px [expr {$x - 2}] $mid] [px [expr {$x + 2}] $mid]] [list $black $black]
check "no line where no switch is" [px [xOf 0.015 $v0 $v1] $mid] $black
check "background below the rows" [px 300 200] $black

# the icons stand on the bars, centred on their events' x, 8 pixels (21
# units) wide, coloured by their classes: the dispatch (kernel, green) a
# triangle whose tip points right, its first column solid; the lock a
# full box; the task lock of idle (a system call, magenta) an L
set iconBottom [devY [expr {-80 + 10}]]
proc iconLeft {t} { return [devX [expr {int(($t - $::v0) / (($::v1 - $::v0) / double([lp $::tw] - [lp 100]))) - 21 / 2}]] }
set kernel {0 255 0}; set syscall {255 0 255}
set xd [iconLeft 0.02]
check "the dispatch's icon: its first column" [lmap dy {1 3 5 8} {px $xd [expr {$iconBottom - $dy}]}] [list $kernel $kernel $kernel $kernel]
check "the dispatch's icon: its tip" [list [px [expr {$xd + 3}] [expr {$iconBottom - 4}]] [px [expr {$xd + 3}] [expr {$iconBottom - 8}]]] \
    [list $kernel $black]
check "nothing above the icon" [px [expr {$xd + 1}] [expr {$iconBottom - 10}]] $black
set xk [iconLeft 0.022]
check "the lock's full box" [lmap d {0 3 7} {px [expr {$xk + $d}] [expr {$iconBottom - 1 - $d}]}] [list $kernel $kernel $kernel]
set xt [iconLeft 0.012]; set idleIcon [devY [expr {-160 + 10}]]
check "idle's task lock in the system calls' colour" [px $xt [expr {$idleIcon - 1}]] $syscall
check "its L: the top right is empty" [px [expr {$xt + 7}] [expr {$idleIcon - 8}]] $black

# one zoom step halves the interval around its middle: the lines move
zoomIn
wsTest idle
grab timeline-zoomed
set v0 0.01125; set v1 0.02375
check "the scripts are told the interval (%8.6lg each)" $::interval " 0.01125  0.02375"
check "switch line after zooming" [px [xOf 0.02 $v0 $v1] $mid] $line
check "old place empty" [px [xOf 0.02 0.005 0.030] $mid] $black

# a typed interval; one that is not rising changes nothing
onIntervalChange "0.009 0.021"
onIntervalChange "0.02 0.01"
wsTest idle
grab timeline-interval
set v0 0.009; set v1 0.021
check "switch line in the typed interval" [px [xOf 0.02 $v0 $v1] $mid] $line
check "bar in the typed interval" [px [xOf 0.0205 $v0 $v1] $rowA] $green

# the horizontal bar: an arrow moves the view a tenth of its width, the
# trough beside the thumb a whole width, the width kept; the vertical bar
# is disabled while every row fits
proc childOf {id} { return [childById [viewOf $::hwnd] $id] }
set hbar [childOf 9994]
lassign [dict get $hbar rect] bx by bw bh
wsTest click [dict get $hbar hwnd] [expr {$bw - 4}] [expr {$bh / 2}]
wsTest idle
check "a step right" $::interval [format "%8.6lg %8.6lg" 0.0102 0.0222]
wsTest click [dict get $hbar hwnd] 4 [expr {$bh / 2}]
wsTest idle
check "and back" $::interval [format "%8.6lg %8.6lg" 0.009 0.021]
check "vertical bar disabled: both rows fit" [dict get [childOf 9995] enabled] 0
check "horizontal bar enabled" [dict get [childOf 9994] enabled] 1

# on a white background the bars take their second colour
jvDisplaySet bgWhite
wsTest idle
grab timeline-white
check "white background" [px 300 200] {255 255 255}
check "executing on white" [px [xOf 0.0205 $v0 $v1] $rowA] {0 128 0}
# icons on white: AND in the classes' second colours
check "the dispatch's icon on white" [px [iconLeft 0.02] [expr {$iconBottom - 3}]] {0 128 0}
# the switch lines in the processor's second pen
check "the switch line on white" [px [xOf 0.02 $v0 $v1] $mid] {0 128 0}
jvDisplaySet mono
wsTest idle
grab timeline-mono
check "mono: white background" [px 300 200] {255 255 255}
check "mono: the executing bar black" [px [xOf 0.0205 $v0 $v1] $rowA] $black
check "mono: icons black" [px [iconLeft 0.02] [expr {$iconBottom - 3}]] $black
check "mono: switch lines black" [px [xOf 0.02 $v0 $v1] $mid] $black
jvDisplaySet bgBlack

# the flag commands on the active view
check "thin mode of an ordinary log" [jvThinMode] 0
check "tool tips on at first" [jvTooltips] 1
foreach {word want} {0 0 5 1 -1 0 7 1} {
    jvTooltips $word
    check "tool tips after $word" [jvTooltips] $want
}
check "not an integer" [failure {jvTooltips many}] {expected integer but got "many"}
check "the flag kept" [jvTooltips] 1
check "tracking on at first" [jvTrackIncomingData] 1

# non-executing states: hidden, the lock state goes
check "non-executing shown" [jvHideNonExecEvents] 0
jvHideNonExecEvents 1
check "non-executing hidden" [jvHideNonExecEvents] 1

# once on the screen: the line as X shows the window
zoomMax
wsTest idle
set v0 0.005; set v1 0.030
set x [xOf 0.02 $v0 $v1]
waitFor "the frame on the screen" {[catch {xTopPos $hwnd}] == 0}
set screen [grabTop $hwnd timeline-screen]
lassign $screen sw sh sdata
set at [expr {(($mid + $ty) * $sw + $x + $tx) * 3}]
binary scan [string range $sdata $at [expr {$at + 2}]] cu3 onScreen
check "switch line on the screen" $onScreen $line

# a click on tA's dispatch selects it (its time in the message pane under
# the timeline); the arrow keys step from it, here within tA (context
# lock), back to the dispatch too (a context switch is a stop of the keys as
# it is of a click), and with the event type locked too there is no other
# LOCK to go to
set twin [dict get $timeline hwnd]
wsTest click $twin [xOf 0.02 $v0 $v1] $rowA
wsTest idle
check "clicked event" [status] "Time 0.02s"
jvLockContext 1
foreach {key want} {Right 0.022 Right 0.023 Right 0.023 Left 0.022 Left 0.02 Left 0.02} {
    wsTest key $twin $key
    wsTest idle
    check "$key to $want in tA" [status] "Time ${want}s"
}
# from tA's first event: nothing before it in tA; without the lock the
# step goes on into idle's events before it
wsTest click $twin [xOf 0.02 $v0 $v1] $rowA
wsTest key $twin Left
wsTest idle
check "nothing before tA's first event in tA" [status] "Time 0.02s"
jvLockContext 0
wsTest key $twin Left
wsTest idle
check "unlocked: idle's event before it" [status] "Time 0.012s"
jvLockContext 1
wsTest click $twin [xOf 0.022 $v0 $v1] $rowA
jvLockEvent 1
wsTest key $twin Right
wsTest idle
check "no further event of the locked type" [status] "Time 0.022s"
jvLockEvent 0
jvLockContext 0
wsTest click $twin [xOf 0.015 $v0 $v1] 200
wsTest idle
check "a click far from every event clears the selection" [status] ""

# a second log merged into the document adds its contexts
set second [file join $env(HOME) second.jvr]
exec python3 $env(JV_GENERATOR) scenario merge_second --order big -o $second
set before [llength [jvContextList]]
check "merge" [jvEventBaseMerge $second] ""
checkMatch "more contexts after the merge" [expr {[llength [jvContextList]] > $before}] 1
finish
