# The context labels: each level with its row, lit under the pointer;
# hiding a context from its label's menu takes its row and label away and
# closes the gap (the frame's status bar counts it), the expose submenu
# brings it back; idle cannot be hidden and "Hide All" spares it.
source [file join $env(WS_SCRIPTS) check.tcl]

set log [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
source [file join $env(JV_SCRIPTS) frames.tcl]
dllLoad jevron.dll
set hwnd [dict get [openedFrame $log] hwnd]
proc labels {} { return [contextLabels $::hwnd] }
timelinePlace $hwnd
proc grabPx {name x y} {
    grab $name
    return [px $x $y]
}
wsTest idle
# A label is one row (8 mm) high, 2 mm in from the bar's left, centred on
# its row's line: in the bar (the timeline's left column, from its top),
# its top lies 4 mm above the line, the line 30 pixels (the ruler) lower
# than in the graph's units.
proc labelAt {name k} {
    set top [dev [expr {80 * ($k + 1) - 40 + [lp 30]}]]
    return [list $name $top [expr {[dev [expr {80 * ($k + 1) + 40 + [lp 30]}]] - $top}]]
}
check "labels level with the rows" [labels] [list [labelAt tA 0] [labelAt idle 1]]
set green {0 255 0}
set tw [lindex [dict get [timelineOf $hwnd] rect] 2]
set x [xOf 0.015 0.005 0.030]
check "idle's bar on its row" [grabPx contexts-both $x [rowY 1]] $green
check "no context hidden" [pane 1] ""

# the pointer over tA's label lights its name (yellow); away, it goes out
proc yellowIn {name k} {
    grab $name
    lassign $::shot w h data
    lassign [labelAt - $k] - top height
    return [countPixels $data $w [expr {$::tx + 8}] [expr {$::ty + $top}] 80 $height {$r > 200 && $g > 200 && $b < 80}]
}
waitFor "the frame on the screen" {[catch {xTopPos $hwnd}] == 0}
waitPlaced $hwnd
xpointer mousemove {*}[screenOf [labelHwnd $hwnd 0] 10 10]
check "tA's label lit" [expr {[yellowIn label-lit 0] > 5}] 1
check "idle's not" [yellowIn label-lit 1] 0
xpointer mousemove {*}[screenOf [labelHwnd $hwnd 0] 10 60]
xpointer mousemove {*}[topScreenOf $hwnd 400 300]
check "out again" [yellowIn label-out 0] 0

# hide tA from its label's menu: idle moves up into the first row
wsTest answer popup 32918
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
check "tA's label gone, idle's moved up" [labels] [list [labelAt idle 0]]
check "idle's bar on the first row" [grabPx contexts-hidden $x [rowY 0]] $green
check "nothing on the second row" [grabPx contexts-hidden2 $x [rowY 1]] {0 0 0}
check "one context hidden" [pane 1] "1 hidden"
check "still a context of the base" [jvContextList] {tA idle}

# idle's menu has no hide; its expose submenu names tA (8192 + 0)
wsTest answer popup 8192
wsTest rclick [labelHwnd $hwnd 1] 5 5
wsTest idle
check "tA exposed again" [labels] [list [labelAt tA 0] [labelAt idle 1]]
check "none hidden again" [pane 1] ""

# hide all spares idle; show all brings every one back
wsTest answer popup 32924
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
check "hide all spares idle" [labels] [list [labelAt idle 0]]
wsTest answer popup 32927
wsTest rclick [labelHwnd $hwnd 1] 5 5
wsTest idle
check "show all" [labels] [list [labelAt tA 0] [labelAt idle 1]]
finish
