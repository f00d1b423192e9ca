# A generator log opened in the visualiser: the timeline's state bars and
# context-switch lines lie where the event times put them (x from the
# time: the graph starts 100 pixels right of the window's edge and spans
# the visible interval), in the colours of the start-up script's state
# table, first on the layer's canvas, then once on the screen.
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
set timeline [lindex [dict get $frame children] 0]
lassign [dict get $timeline rect] tx ty tw th
set hwnd [dict get $frame hwnd]
timelinePlace $hwnd

# x of time t for the visible interval [v0, v1]
proc xOf {t v0 v1} {
    set spp [expr {($v1 - $v0) / double($::tw - 100)}]
    return [expr {100 + int(($t - $v0) / $spp)}]
}

# rows: tA's line at y 60, idle's at 90 (a pitch of 30 under the 30-pixel ruler)
set green {0 200 0}
set locked {255 255 0}
set line {0 255 0}
set black {0 0 0}
wsTest idle
grab timeline-black
set v0 0.005; set v1 0.030
check "tA executing after its dispatch" [px [xOf 0.021 $v0 $v1] 60] $green
check "tA locked" [px [expr {[xOf 0.0225 $v0 $v1] + 1}] 60] $locked
check "tA executing to the end" [px [xOf 0.028 $v0 $v1] 60] $green
check "nothing before tA's first event" [px [xOf 0.015 $v0 $v1] 60] $black
check "idle executing" [px [xOf 0.015 $v0 $v1] 90] $green
check "idle's state 0 is not drawn" [px [xOf 0.025 $v0 $v1] 90] $black
# tA's dispatch at 0.02 switches from idle: a line between the two rows
set x [xOf 0.02 $v0 $v1]
check "switch line at the dispatch" [list [px $x 61] [px $x 75] [px $x 89]] [list $line $line $line]
check "only one pixel wide" [list [px [expr {$x - 2}] 75] [px [expr {$x + 2}] 75]] [list $black $black]
check "no line where no switch is" [px [xOf 0.015 $v0 $v1] 75] $black
check "background below the rows" [px 300 200] $black

# one zoom step halves the interval around its middle: the lines move
zoomIn
wsTest idle
grab timeline-zoomed
set v0 0.01125; set v1 0.02375
check "the scripts are told the interval (%8.6lg each)" $::interval " 0.01125  0.02375"
check "switch line after zooming" [px [xOf 0.02 $v0 $v1] 75] $line
check "old place empty" [px [xOf 0.02 0.005 0.030] 75] $black

# a typed interval; one that is not rising changes nothing
onIntervalChange "0.009 0.021"
onIntervalChange "0.02 0.01"
wsTest idle
grab timeline-interval
set v0 0.009; set v1 0.021
check "switch line in the typed interval" [px [xOf 0.02 $v0 $v1] 75] $line
check "bar in the typed interval" [px [xOf 0.0205 $v0 $v1] 60] $green

# the horizontal bar: an arrow moves the view a tenth of its width, the
# trough beside the thumb a whole width, the width kept; the vertical bar
# is disabled while every row fits
proc childOf {id} {
    foreach k [dict get [wsTest dump $::hwnd] children] {
        if {[dict get $k id] == $id} { return $k }
    }
}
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
check "executing on white" [px [xOf 0.0205 $v0 $v1] 60] {0 100 0}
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
check "tracking off" [jvTrackIncomingData] 0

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
set at [expr {((75 + $ty) * $sw + $x + $tx) * 3}]
binary scan [string range $sdata $at [expr {$at + 2}]] cu3 onScreen
check "switch line on the screen" $onScreen $line

# a click on tA's dispatch selects it (its time in the message pane under
# the timeline); the arrow keys step from it, here within tA (context
# lock), back to the dispatch too (a context switch is a stop of the keys as
# it is of a click), and with the event type locked too there is no other
# LOCK to go to
set twin [dict get $timeline hwnd]
wsTest click $twin [xOf 0.02 $v0 $v1] 60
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
wsTest click $twin [xOf 0.02 $v0 $v1] 60
wsTest key $twin Left
wsTest idle
check "nothing before tA's first event in tA" [status] "Time 0.02s"
jvLockContext 0
wsTest key $twin Left
wsTest idle
check "unlocked: idle's event before it" [status] "Time 0.012s"
jvLockContext 1
wsTest click $twin [xOf 0.022 $v0 $v1] 60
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
