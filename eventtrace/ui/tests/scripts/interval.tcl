# An interval dragged with the mouse (xdotool, the pointer's path through
# X) on a generator log's timeline: its ends are the times under the press
# and the release (the graph starts 100 pixels right of the timeline's
# edge and spans the visible interval), the message pane
# says them, two lines XOR the picture at the x the drawing's rule gives
# those times (0.1 mm units, frames.tcl; their colours worked out
# by hand from the pen and what lies under them), and once the interval is
# cleared the picture is as it was before. A drag along no time selects
# the event at the release point; Shift at the release zooms to the
# dragged interval. The selected event's dotted mark comes and goes the
# same way.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} { set ::interval $interval }

openIdleLog

# the timeline's rectangle of the last grab, row by row
proc timelinePixels {} {
    lassign $::shot w h data
    set out {}
    for {set y 0} {$y < $::th} {incr y} {
        set at [expr {(($y + $::ty) * $w + $::tx) * 3}]
        lappend out [string range $data $at [expr {$at + $::tw * 3 - 1}]]
    }
    return $out
}
set v0 0.005; set v1 0.030
proc spp {} { return [expr {($::v1 - $::v0) / double($::tw - 100)}] }
proc tOf {x} { return [expr {$::v0 + ($x - 100) * [spp]}] }
# the pixel of a time in the visible interval, and of the line at the time under a pixel
proc xAt {t} { return [xOf $t $::v0 $::v1] }
proc lineAt {x} { return [xAt [tOf $x]] }
# the interval the message pane shows, or {}
proc paneInterval {} {
    if {![regexp {^Interval \[(\S+) s - (\S+) s\] Duration \(.+\)$} [status] -> a b]} { return {} }
    return [list $a $b]
}
# a time read back within half a pixel of the time of x
proc near {t x} { return [expr {abs($t - [tOf $x]) <= [spp] / 2}] }
# what a line XOR-drawn in the interval pen makes of a colour
proc xored {rgb} { lassign $rgb r g b; return [list [expr {$r ^ 128}] [expr {$g ^ 128}] [expr {$b ^ 100}]] }

waitFor "the frame on the screen" {[catch {xTopPos $hwnd}] == 0}
waitPlaced $hwnd
wsTest idle
grab interval-before
set before [timelinePixels]
set black {0 0 0}; set green {0 255 0}

# a drag to the right across tA's executing bar: tA at 0.021 is executing
set x0 [xAt 0.0100]; set x1 [xAt 0.0210]; set xm [expr {($x0 + $x1) / 2}]
check "the bar under the far end" [px [lineAt $x1] 60] $green
xdrag {*}[screenOf $twin $x0 200] {*}[screenOf $twin $x1 200]
lassign [paneInterval] a b
check "the pane shows an interval" [expr {$a ne ""}] 1
check "its start is the time under the press" [near $a $x0] 1
check "its end is the time under the release" [near $b $x1] 1
grab interval-dragged
set l0 [lineAt $x0]; set l1 [lineAt $x1]
check "the start's line over the background" [px $l0 200] [xored $black]
check "the end's line over the background" [px $l1 200] [xored $black]
check "the end's line over tA's bar" [px $l1 60] [xored $green]
check "the lines run under the ruler only" [px $l0 20] [px [expr {$l0 + 3}] 20]
check "the pointer's way between them left no line" [px $xm 200] $black
check "nothing beside the lines" [list [px [expr {$l0 - 1}] 200] [px [expr {$l1 + 1}] 200]] [list $black $black]
# once on the screen
set screen [grabTop $hwnd interval-screen]
lassign $screen sw sh sdata
set at [expr {((200 + $ty) * $sw + $l1 + $tx) * 3}]
binary scan [string range $sdata $at [expr {$at + 2}]] cu3 onScreen
check "the end's line on the screen" $onScreen [xored $black]

# dragged leftwards: the ends come ascending
xdrag {*}[screenOf $twin $x1 220] {*}[screenOf $twin $x0 220]
lassign [paneInterval] a b
check "a leftward drag's ends ascending" [list [near $a $x0] [near $b $x1]] {1 1}

# a click far from every event takes the interval away: the picture is
# as it was before the first drag, pixel for pixel
xclick {*}[screenOf $twin [xAt 0.015] 220]
grab interval-cleared
check "the message pane cleared" [status] ""
check "the picture as before" [expr {[timelinePixels] eq $before}] 1

# up and down only, no time changed: the event at the release point (tA's
# dispatch at 0.02, on tA's row) is selected instead
set xd [xAt 0.02]
xdrag {*}[screenOf $twin $xd 140] {*}[screenOf $twin $xd 62]
check "the event at the release point" [status] "Time 0.02s"
grab interval-vertical
# its mark: a dotted line at its time XOR the picture in cyan, every other
# pixel from the ruler's foot at 30 down (on at 200, off at 201), over
# the background and over the switch line (0 255 0) drawn at the same x
check "the selected event's mark, on" [px $xd 200] {0 255 255}
check "and off" [px $xd 201] $black
check "the mark over the switch line" [list [px $xd 76] [px $xd 77]] {{0 0 255} {0 255 0}}
check "no interval lines" [px [expr {$xd + 1}] 200] $black
xclick {*}[screenOf $twin [xAt 0.015] 220]
grab interval-unselected
check "the mark gone with the selection" [list [px $xd 200] [px $xd 76]] [list $black {0 255 0}]

# the keyboard: Shift with an arrow on the selected dispatch of tA (20 ms)
# makes it an interval's anchor (no event selected), each further
# Shift-arrow moves the far end to the next stop (tA's LOCK at 22 ms, its
# UNLOCK at 23), back to the anchor an interval of one point again
xclick {*}[screenOf $twin $xd 62]
check "the dispatch selected" [status] "Time 0.02s"
set steps {}
foreach key {Shift+Right Shift+Right Shift+Right Shift+Left Shift+Left} {
    wsTest key $twin $key
    wsTest idle
    lappend steps [status]
}
check "the interval by the keys" $steps [list "" \
    "Interval \[0.02 s - 0.022 s\] Duration (2 ms)" "Interval \[0.02 s - 0.023 s\] Duration (3 ms)" \
    "Interval \[0.02 s - 0.022 s\] Duration (2 ms)" "Interval 0.02 s"]
wsTest key $twin Shift+Right
wsTest key $twin Shift+Right
wsTest idle
grab interval-keys
check "the keyboard interval's lines" [list [px $xd 200] [px [xAt 0.023] 200] [px [xAt 0.0215] 200]] \
    [list [xored $black] [xored $black] $black]
xclick {*}[screenOf $twin [xAt 0.015] 220]

# the pointer resting on an icon (the dispatch's, on tA's bar): the
# event's text in the message pane, the start-up script's eventFormat2
# (the context, then the event)
xclick {*}[screenOf $twin [xAt 0.015] 220]
set iconY [devY [expr {-80 + 10 + 10}]]
xpointer mousemove {*}[screenOf $twin $xd [expr {$iconY + 1}]]
xpointer mousemove {*}[screenOf $twin $xd $iconY]
checkMatch "the event under the pointer" [status] "tA: *"
# a double click on it selects it and shows it in the "Show Event" dialog
xpointer click --repeat 2 --delay 50 1
waitFor "the Show Event dialog" {[wsTest titled "Show Event"] ne ""}
check "double-clicked: selected" [status] "Time 0.02s"
wsTest close [wsTest titled "Show Event"]
xclick {*}[screenOf $twin [xAt 0.015] 220]

# Shift held at the release: the view zooms to the dragged interval
set z0 [xAt 0.012]; set z1 [xAt 0.024]
set interval ""
lassign [screenOf $twin $z0 200] sx0 sy0
lassign [screenOf $twin $z1 200] sx1 sy1
xpointer mousemove $sx0 $sy0 mousedown 1 mousemove [expr {($sx0 + $sx1) / 2}] $sy1 mousemove $sx1 $sy1 keydown shift mouseup 1 keyup shift
check "the view changed" [llength $interval] 2
lassign [concat $interval $v0 $v1] n0 n1
check "zoomed to the dragged interval" [list [near $n0 $z0] [near $n1 $z1]] {1 1}
grab interval-zoomed
set v0 $n0; set v1 $n1
check "the interval cleared: no lines" [list [px 100 200] [px [expr {$tw - 1}] 200]] [list $black $black]
check "the switch line at 0.02 in the zoomed view" [px [xAt 0.02] 75] {0 255 0}
finish
