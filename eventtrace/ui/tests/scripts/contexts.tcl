# The context labels: each level with its row; hiding a context from its
# label's menu takes its row and label away and closes the gap, the expose
# submenu brings it back; idle cannot be hidden and "Hide All" spares it.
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
# rows at 60 (tA) and 90 (idle): labels of one row centred on them, in
# the bar that starts under the 30-pixel ruler
check "labels level with the rows" [labels] {{tA 15 30} {idle 45 30}}
set green {0 200 0}
set x [expr {100 + int((0.015 - 0.005) / (0.025 / double([lindex [dict get [lindex [dict get [wsTest dump $hwnd] children] 0] rect] 2] - 100)))}]
check "idle's bar on its row" [grabPx contexts-both $x 90] $green

# hide tA from its label's menu: idle moves up into the first row
wsTest answer popup 32918
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
check "tA's label gone, idle's moved up" [labels] {{idle 15 30}}
check "idle's bar on the first row" [grabPx contexts-hidden $x 60] $green
check "nothing on the second row" [grabPx contexts-hidden2 $x 90] {0 0 0}
check "still a context of the base" [jvContextList] {tA idle}

# idle's menu has no hide; its expose submenu names tA (8192 + 0)
wsTest answer popup 8192
wsTest rclick [labelHwnd $hwnd 1] 5 5
wsTest idle
check "tA exposed again" [labels] {{tA 15 30} {idle 45 30}}

# hide all spares idle; show all brings every one back
wsTest answer popup 32924
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
check "hide all spares idle" [labels] {{idle 15 30}}
wsTest answer popup 32927
wsTest rclick [labelHwnd $hwnd 1] 5 5
wsTest idle
check "show all" [labels] {{tA 15 30} {idle 45 30}}
finish
