# Tool tips on the screen: the pointer (moved through X) resting on a
# control with a tip text brings up, after the usual delay, a window whose
# grab shows the text (dark pixels on the tip's light background); moving
# to a control without a tip, leaving the window, or a click hides it.
source [file join $env(WS_SCRIPTS) check.tcl]

dialogCreate -name d -modeless -title Tips -xpos 40 -ypos 40 -w 200 -h 90 -controls {
    {testedit -name e -x 5 -y 5 -w 100 -h 12 -title "" -tooltip "Type the name here"}
    {testbutton -name b -x 5 -y 30 -w 50 -h 14 -title Go -tooltip "Run"}
    {testlabel -name l -x 5 -y 55 -w 80 -h 10 -title "No tip"}
}
waitPlaced d

# waits (bounded) for the tip window to be shown (1) or gone (0); answers
# the X window, or 0. The layer shows the tip some turns before X has
# mapped it and the layer has painted it on the Expose that follows (later
# still under a window manager, on a loaded machine): the idle wait lets
# both happen, so a grab or xwininfo afterwards sees what the user would.
proc waitTip {shown {ms 10000}} {
    wsTest until $ms {([wsTest tipxid] != 0) == $shown}
    wsTest idle
    return [wsTest tipxid]
}
# X's own view of a window: mapped and viewable or not
proc xViewable {xid} {
    if {$xid == 0} { return 0 }
    return [string match "*IsViewable*" [exec xwininfo -id $xid]]
}
# the tip's grab: {width height dark background}, the counts of pixels
# inside its border
proc tipGrab {xid name} {
    exec xwd -id $xid -silent | convert xwd:- -depth 8 ppm:[artifact $name.ppm]
    lassign [readPpm [artifact $name.ppm]] w h data
    binary scan $data cu* px
    set dark 0
    set bg 0
    set i 0
    foreach {r g b} $px {
        set x [expr {$i % $w}]
        set y [expr {$i / $w}]
        incr i
        # the text inside the tip's one-pixel black border
        if {$x < 2 || $y < 2 || $x >= $w - 2 || $y >= $h - 2} continue
        if {$r < 60 && $g < 60 && $b < 60} { incr dark }
        if {$r == 255 && $g == 255 && $b == 225} { incr bg }
    }
    return [list $w $h $dark $bg]
}
proc pointAt {target} {
    lassign [wsTest screenpos $target] x y w h
    exec xdotool mousemove [expr {$x + $w / 2}] [expr {$y + $h / 2}]
    return [clock milliseconds]
}

# on the edit field: nothing at once, the tip after the delay
set t0 [pointAt d.e]
wsTest idle
check "no tip at once" [wsTest tipxid] 0
set tip [waitTip 1]
set waited [expr {[clock milliseconds] - $t0}]
check "a tip shown over the edit" [expr {$tip != 0}] 1
check "shown after the delay, not before (${waited} ms)" [expr {$waited >= 450}] 1
check "X shows the tip window" [xViewable $tip] 1
wsTest idle
exec xwd -root -silent | convert xwd:- -crop 320x200+0+0 [artifact tooltip.png]
lassign [tipGrab $tip tooltip-edit] w h dark bg
check "the tip's text drawn ($dark dark pixels)" [expr {$dark >= 15}] 1
check "on the tip's background ($bg of [expr {$w * $h}])" [expr {$bg > $w * $h / 2}] 1
# where: under the pointer, not over the control
lassign [wsTest screenpos d.e] ex ey ew eh
set geo [exec xwininfo -id $tip]
regexp {Absolute upper-left Y:\s+(-?\d+)} $geo -> tipY
check "below the control's middle" [expr {$tipY > $ey + $eh / 2}] 1
set wideTip $w

# to a control without a tip: hidden, and none comes
pointAt d.l
check "hidden on leaving the control" [waitTip 0] 0
check "X no longer shows it" [xViewable $tip] 0
# events handled for twice the tip's delay: no tip may come up meanwhile
check "no tip for a control without one" [waitTip 1 1000] 0

# the button's own, shorter text
pointAt d.b
set tip [waitTip 1]
check "a tip over the button" [expr {$tip != 0}] 1
lassign [tipGrab $tip tooltip-button] w h dark bg
check "the button's tip is narrower than the edit's ($w < $wideTip)" [expr {$w < $wideTip}] 1
check "its text drawn ($dark dark pixels)" [expr {$dark >= 5}] 1
# a click hides it
exec xdotool click 1
check "hidden by a click" [waitTip 0] 0

# shown again, then the pointer leaves the window altogether
pointAt d.e
set tip [waitTip 1]
check "shown again" [expr {$tip != 0}] 1
exec xdotool mousemove 600 500
check "hidden on leaving the window" [waitTip 0] 0
check "X no longer shows it after leaving" [xViewable $tip] 0
windowClose d

# a window that comes up under the resting pointer (as a window manager
# may place one after the pointer got there): the control under it shows
# its tip with no further move
exec xdotool mousemove [expr {$ex + $ew / 2}] [expr {$ey + $eh / 2}]
dialogCreate -name d2 -modeless -title Tips -xpos 40 -ypos 40 -w 200 -h 90 -controls {
    {testedit -name e -x 5 -y 5 -w 100 -h 12 -title "" -tooltip "Type the name here"}
}
waitPlaced d2
check "the edit came where the pointer rests" [expr {[wsTest screenpos d2.e] eq [list $ex $ey $ew $eh]}] 1
check "a tip over the edit of a window that came under the pointer" [expr {[waitTip 1] != 0}] 1
windowClose d2

# the standard tool bar's buttons: each its own tip, asked of the bar
mainWindowCreate -title Bar -toolbar -xpos 40 -ypos 40 -w 300 -h 120
waitPlaced mainwindow
set bar [findWindow [wsTest dump mainwindow] {expr {[dict get $w class] eq "ToolbarWindow32"}}]
lassign [wsTest screenpos [dict get $bar hwnd]] bx by
set seen {}
foreach k {0 1} {
    lassign [lindex [dict get $bar tbitems] $k 2] ix iy iw ih
    exec xdotool mousemove [expr {$bx + $ix + $iw / 2}] [expr {$by + $iy + $ih / 2}]
    if {$k == 1} { waitTip 0 }
    set tip [waitTip 1]
    check "a tip over tool-bar button $k" [expr {$tip != 0}] 1
    if {!$tip} {
        puts "  (pointer [exec xdotool getmouselocation], window at [xTopPos mainwindow] for X,\
            [wsTest toppos mainwindow] for the layer)"
        continue
    }
    if {$k == 0} {
        wsTest idle
        exec xwd -root -silent | convert xwd:- -crop 360x200+0+0 [artifact tooltip-toolbar.png]
    }
    lassign [tipGrab $tip tooltip-tb$k] w h dark bg
    check "button $k's tip text drawn ($dark dark pixels)" [expr {$dark >= 5}] 1
    set f [open [artifact tooltip-tb$k.ppm] rb]
    lappend seen [read $f]
    close $f
}
check "the two buttons' tips differ" [expr {[llength $seen] == 2 && [lindex $seen 0] ne [lindex $seen 1]}] 1
exec xdotool mousemove 600 500
check "the tool-bar tip hidden on leaving" [waitTip 0] 0
finish
