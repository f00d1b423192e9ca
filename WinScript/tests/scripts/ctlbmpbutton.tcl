# Bitmap buttons: a picture for each state, chosen as the user moves the
# pointer over the button, presses it, leaves it focused, and as a script
# disables it; a state without a readable picture shows the normal one,
# and a button without a readable normal picture is a push button with
# its text. Colours checked on grabs of the screen against the pictures'
# own one colour each.
source [file join $env(WS_SCRIPTS) ctl.tcl]
source [file join $env(WS_SCRIPTS) ctlpixels.tcl]

set dir [file join $env(HOME) pictures]
file mkdir $dir
set colours {normal {255 0 0} down {0 0 255} focus {0 160 0} mouse {255 255 0} disabled {128 0 128}}
foreach {name rgb} $colours {
    writeBmp [file join $dir $name.bmp] [picture 20 12 [list apply {{rgb x y} {set rgb}} $rgb]]
}
proc pic {name} { return [file join $::dir $name.bmp] }
set f [open [pic broken] w]; puts $f "not a picture"; close $f

dialogCreate -name d -modeless -title Pictures -xpos 20 -ypos 20 -w 160 -h 60 -controls [list \
    [list button -name b -x 5 -y 5 -w 30 -h 14 -bitmap -normalbmp [pic normal] -downbmp [pic down] \
         -focusbmp [pic focus] -mousefocusbmp [pic mouse] -callback {note b}] \
    [list button -name dis -x 45 -y 5 -w 30 -h 14 -bitmap -normalbmp [pic normal] -disabledbmp [pic disabled]] \
    [list button -name half -x 85 -y 5 -w 30 -h 14 -bitmap -normalbmp [pic normal] -downbmp [pic broken]] \
    [list button -name none -x 5 -y 30 -w 40 -h 14 -bitmap -normalbmp [pic broken] -title Plain] \
    [list testedit -name e -x 85 -y 30 -w 60 -h 12]]
controlFocusSet d.e 1
wsTest idle

# the colour in the middle of a button's picture (10 x 6 pixels in) on a grab
proc shown {ctl what} {
    lassign [grabTop d ctlbmpbutton-$what] ::gw ::gh ::data ::tx ::ty
    return [pixelOf $ctl 10 6]
}
# the pointer away from the buttons first
lassign [wsTest screenpos d.e] ex ey
xpointer mousemove [expr {$ex + 5}] [expr {$ey + 5}]
check "the normal picture" [shown b normal] [dict get $colours normal]
lassign [wsTest screenpos d.b] bx by
xpointer mousemove [expr {$bx + 10}] [expr {$by + 6}]
check "under the mouse" [shown b mouse] [dict get $colours mouse]
xpointer mousedown 1
check "pressed" [shown b down] [dict get $colours down]
xpointer mouseup 1
check "clicked" [events] {{b buttonclick}}
check "released: it has the focus" [shown b focus] [dict get $colours focus]
xpointer mousemove [expr {$ex + 5}] [expr {$ey + 5}]
controlFocusSet d.e 1
wsTest idle
check "the mouse gone, the focus elsewhere: normal again" [shown b normal-again] [dict get $colours normal]
check "enabled" [shown dis enabled] [dict get $colours normal]
controlEnable d.dis 0
wsTest idle
check "disabled" [shown dis disabled] [dict get $colours disabled]
# an unreadable state picture: the normal one
lassign [wsTest screenpos d.half] hx hy
xpointer mousemove [expr {$hx + 10}] [expr {$hy + 6}] mousedown 1
check "an unreadable pressed picture shows the normal one" [shown half half-down] [dict get $colours normal]
xpointer mouseup 1
# an unreadable normal picture: a push button with its text
check "no picture: a push button" [expr {[lindex [prop d.none style] 0] & 0xF}] 0
lassign [grabTop d ctlbmpbutton-plain] gw gh data tx ty
lassign [wsTest screenpos d.none] nx ny nw nh
set dark [countPixels $data $gw [expr {$nx - $tx + 3}] [expr {$ny - $ty + 3}] [expr {$nw - 6}] [expr {$nh - 6}] \
    {$r < 60 && $g < 60 && $b < 60}]
check "its text drawn ($dark dark pixels)" [expr {$dark >= 10}] 1
windowClose d
finish
