# The toggle button and the colour picker with its palette: states,
# colours, their errors, the palette driven with xdotool by keyboard and
# mouse, the colour dialog answered through the seam. Expected pixels are
# worked out here from the drawing rules, never taken from the controls.
source [file join $env(WS_SCRIPTS) ctl.tcl]
source [file join $env(WS_SCRIPTS) ctlpixels.tcl]

dialogCreate -name d -modeless -title Colours -xpos 20 -ypos 20 -w 200 -h 90 -controls {
    {togglebutton -name t -x 5 -y 5 -w 50 -h 16 -title Go -backgroundcolor Blue -callback {note t}}
    {colorpicker -name p -x 70 -y 5 -w 10 -h 10 -callback {note p}}
    {colorpicker -name wide -x 70 -y 30 -w 60 -h 30}
}
wsTest idle
waitPlaced d
# colours of the layer's system: face, shadow, highlight, text
set face {212 208 200}
set shadow {128 128 128}
set white {255 255 255}
set black {0 0 0}

# ---- the toggle button
check "starts up" [controlChecked d.t] 0
controlCheckSet d.t 10
check "only the first character counts" [list [controlChecked d.t] [events]] {1 {{t buttonclick}}}
controlCheckSet d.t 1
check "set again: the event again" [events] {{t buttonclick}}
controlCheckSet d.t -noevent 0
check "without the event" [list [controlChecked d.t] [events]] {0 {}}
foreach bad {x {}} {
    controlCheckSet d.t $bad
    check "\"$bad\" changes nothing" [list [controlChecked d.t] [events]] {0 {}}
}
lassign [wsTest screenpos d.t] tx0 ty0 tw th
# up: a light outer line left, the shadow inside on the right; the face
# colour fills the rest (inset 3 for the focus frame, two frame lines)
canvasOf ctlcolors-toggle-up
set my [expr {$th / 2}]
check "up: light left" [pixelOf t 3 $my] $white
check "up: dark right" [pixelOf t [expr {$tw - 4}] $my] $black
check "up: shadow inside right" [pixelOf t [expr {$tw - 5}] $my] $shadow
check "up: the face colour" [pixelOf t 5 [expr {$th - 6}]] {0 0 255}
controlCheckSet d.t -noevent 1
canvasOf ctlcolors-toggle-down
check "down: dark left" [pixelOf t 3 $my] $black
check "down: light right" [pixelOf t [expr {$tw - 4}] $my] $white
check "down: face inside right" [pixelOf t [expr {$tw - 5}] $my] $face
check "no focus frame" [pixelOf t 0 $my] $face
controlPropertySet d.t -focusrect 1
check "focus frame on" [prop d.t focusframe] 1
canvasOf ctlcolors-toggle-frame
check "the focus frame" [list [pixelOf t 0 $my] [pixelOf t 1 $my] [pixelOf t 2 $my]] [list $black $black $face]
controlPropertySet d.t -focusrect 2
check "2 is no frame setting" [prop d.t focusframe] 1
controlPropertySet d.t -focusrect 0

# a press changes the state, the release reports the click
lassign [screenOf d.t 10 8] px py
xclick $px $py
check "pressed with the mouse" [list [controlChecked d.t] [events]] {0 {{t buttonclick}}}
# pressed, then dragged off before the release: changed, no click
xpointer mousemove $px $py mousedown 1 mousemove [expr {$px}] [expr {$py + 120}] mouseup 1
check "dragged off" [list [controlChecked d.t] [events]] {1 {}}
# Space, the keyboard's press (the press gave the button the focus):
# the state changes with each, and each is a click
xpointer mousemove $px $py key space
check "Space presses it" [list [controlChecked d.t] [events]] {0 {{t buttonclick}}}
xpointer key space
check "Space again" [list [controlChecked d.t] [events]] {1 {{t buttonclick}}}
checkMatch "a bad colour at creation is named, the control made" \
    [controlCreate d {togglebutton -name t2 -x 5 -y 30 -w 40 -h 14 -foregroundcolor nocolor}] \
    "*invalid color: \"nocolor\" using default color.*"
check "made" [controlExists d.t2] 1
check "the face colour's default" [prop d.t2 face] $face
check "its colour query answers the face" [controlSelectionGet d.t2] "212 208 200"

# ---- a label in colour-text mode writes from its top unless -vcenter
controlCreate d {label -name top -x 140 -y 5 -w 50 -h 30 -title Xy}
controlCreate d {label -name mid -x 140 -y 40 -w 50 -h 30 -title Xy -vcenter}
foreach l {top mid} { controlPropertySet d.$l -background Yellow -foreground Black }
canvasOf ctlcolors-labels
# the black text pixels in a label's upper and lower third
proc thirds {ctl} {
    lassign [wsTest screenpos d.$ctl] x y w h
    set x [expr {$x - $::tx}]
    set y [expr {$y - $::ty}]
    set third [expr {$h / 3}]
    set black {$r < 60 && $g < 60 && $b < 60}
    return [list [countPixels $::data $::gw $x $y $w $third $black] \
                [countPixels $::data $::gw $x [expr {$y + $h - $third}] $w $third $black]]
}
lassign [thirds top] up down
check "from the top: text above, none below" [list [expr {$up > 0}] $down] {1 0}
lassign [thirds mid] up down
check "centred: in neither outer third" [list $up $down] {0 0}

# ---- the colour picker
check "starts red" [controlSelectionGet d.p] "255 0 0"
check "by name" [controlSelectionGet d.p -string] Red
check "never checked" [controlChecked d.p] 0
controlSelectionSet d.p {0 128 0}
check "a named colour" [controlSelectionGet d.p -string] DarkGreen
controlSelectionSet d.p {1 2 3}
check "no name" [controlSelectionGet d.p -string] Invalid
foreach bad {{255 0} {a b c} "\{"} {
    catch {controlSelectionSet d.p $bad}
    check "$bad changes nothing" [controlSelectionGet d.p] "1 2 3"
}
check "out of range" [controlSelectionSet d.p {256 0 0}] "invalid RGB values specified"
checkMatch "not a number" [controlSelectionSet d.p {1 x 3}] "*invalid RGB values specified"
check "an unknown name" [controlSelectionSet d.p -string Nope] "invalid color."
controlSelectionSet d.p -string Blue
check "set by name" [controlSelectionGet d.p] "0 0 255"
check "a bad button colour" [controlPropertySet d.p -buttoncolor nocolor] "invalid color.nocolor"
controlPropertySet d.p -buttoncolor Yellow
check "the button colour" [controlSelectionGet d.p] "255 255 0"
checkMatch "no check state to set" [failure {controlCheckSet d.p 1}] "unused command argument(s):*"

# sizes: s = max(5 edges, thumb) + 1 = 11, at least 2s + 2 edges wide,
# s + 2 edges high, whatever was asked
set ex 2
set s 11
lassign [wsTest screenpos d.p] pickX pickY pw ph
check "the narrowest picker" [list $pw $ph] [list [expr {2 * $s + 2 * $ex}] [expr {$s + 2 * $ex}]]
lassign [wsTest screenpos d.wide] - - ww wh
check "a wide picker keeps its width, not its height" [expr {$ww > $pw && $wh == $ph}] 1

# the picker's drawing: the swatch, the arrow box, the black arrow
canvasOf ctlcolors-picker
set aL [expr {$pw - $s - $ex}]
set aT $ex
set aR [expr {$pw - $ex}]
set aB [expr {$ph - $ex}]
check "the drop-arrow box" [prop d.p droparrow] [list $aL $aT $aR $aB]
set midX [expr {$aL + ($aR - $aL) / 2}]
set midY [expr {$aT + ($aB - $aT) / 2}]
set tip [expr {$aB - 2 * $ex - 1}]
set k [expr {$tip - $midY + 1}]
set dd [expr {(($aB - $aT) - 4 * $ex - $k) / 2}]
# the arrow: rows from midY - d down to the tip, narrowing one pixel a side
set arrow {}
for {set y [expr {$midY - $dd}]} {$y <= $tip - $dd} {incr y} {
    set n [expr {$y - ($midY - $dd)}]
    for {set x [expr {$aL + 2 * $ex + $n}]} {$x <= $aR - 2 * $ex - 1 - $n} {incr x} { lappend arrow $x $y }
}
check "the arrow has pixels" [expr {[llength $arrow] > 0}] 1
set wrong {}
foreach {x y} $arrow {
    if {[pixelOf p $x $y] ne $black} { lappend wrong $x,$y }
}
check "the arrow is black" $wrong {}
check "beside the arrow: the box's face" [pixelOf p [expr {$aL + 2 * $ex - 1}] [expr {$midY - $dd}]] $face
check "below the tip" [pixelOf p $midX [expr {$tip - $dd + 1}]] $face
check "the swatch" [pixelOf p 3 [expr {$ph / 2}]] {255 255 0}
check "the sunken edge" [pixelOf p 0 [expr {$ph / 2}]] $shadow
lassign [grabTop d ctlcolors-screen] gw gh data tx ty
set wrong {}
foreach {x y} $arrow {
    if {[pixelOf p $x $y] ne $black} { lappend wrong $x,$y }
}
check "on screen: the arrow" $wrong {}
check "on screen: the swatch" [pixelOf p 3 [expr {$ph / 2}]] {255 255 0}
check "on screen: the toggle's face" [pixelOf t 5 [expr {$th - 6}]] {0 0 255}

# ---- the palette
set dlgX [wsTest xid d]
# opens the palette with a click on the picker and waits until it has the
# keyboard
proc openPalette {} {
    events
    lassign [screenOf d.p 5 5] x y
    xclick $x $y
    waitFor "the palette" {[prop d.p popup] ne ""}
    waitFor "the palette's keyboard" {[exec xdotool getwindowfocus] != $::dlgX}
    check "opening reports the click" [events] {{p buttonclick}}
}
# waits for the palette to close; the picker's colour and the events then
proc closedWith {what want} {
    waitFor "the palette closed" {[prop d.p popup] eq ""}
    check $what [list [controlSelectionGet d.p] [events]] $want
}
proc key {name} {
    xpointer key $name
    return [prop d.p hot]
}
controlSelectionSet d.p {255 0 0}
openPalette
lassign [prop d.p popup] popX popY popW popH
check "under the picker" [list $popX $popY] [list $pickX [expr {$pickY + $ph}]]
check "nothing highlighted at first" [prop d.p hot] {-1 -1}
set lh [prop d.p customheight]
check "8 columns of 21 and the margins" $popW [expr {8 * 21 + 2 * $ex}]
check "2 rows, the custom entry above" $popH [expr {2 * 21 + 2 * $ex + $ex + $lh}]
# the cells as drawn: below the custom entry and two margins
proc cellTop {row} { return [expr {$::popY + $::ex + $::ex + $::lh + $row * 21}] }
proc cellLeft {col} { return [expr {$::popX + $::ex + $col * 21}] }
# a grab of the screen around the palette: a cell's middle shows its colour
exec xwd -root -silent | convert xwd:- -depth 8 ppm:[artifact ctlcolors-palette.ppm]
exec convert [artifact ctlcolors-palette.ppm] [artifact ctlcolors-palette.png]
lassign [readPpm [artifact ctlcolors-palette.ppm]] gw gh data
set tx 0
set ty 0
check "cell (1,2) is maroon" [pixel [expr {[cellLeft 2] + 10}] [expr {[cellTop 1] + 10}]] {128 0 0}
check "cell (0,4) is blue" [pixel [expr {[cellLeft 4] + 10}] [expr {[cellTop 0] + 10}]] {0 0 255}
check "its outline in the shadow colour" [pixel [expr {[cellLeft 4] + 3}] [expr {[cellTop 0] + 10}]] $shadow

# the keys: the custom entry lies above the first row and below the last
foreach {k want} {
    Down {0 0} Right {0 1} Left {0 0} Left {0 7} Down {1 7} Down {-2 -2} Down {0 0} Up {-2 -2}
    Up {1 0} Right {1 1} Right {1 2} Right {1 3} Right {1 4} Right {1 5} Right {1 6} Right {1 7} Right {1 0}
} {
    check "key $k" [key $k] $want
}
key Return
closedWith "Enter takes dark grey" {{128 128 128} {{p selchange}}}

# the palette's dark green is greener than the named table's: no name
openPalette
foreach k {Down Down Right Right Right} { key $k }
key Return
closedWith "dark green" {{0 192 0} {{p selchange}}}
check "dark green has no name" [controlSelectionGet d.p -string] Invalid
controlSelectionSet d.p {128 128 128}

# Escape gives the start colour back and reports nothing
openPalette
key Down
key Escape
closedWith "Escape" {{128 128 128} {}}

# Enter on the custom entry opens the colour dialog
openPalette
check "Up from nothing: the last row" [key Up] {1 0}
check "Up" [key Up] {0 0}
check "Up from the first row: the custom entry" [key Up] {-2 -2}
wsTest answer color "10 20 30"
key Return
closedWith "the dialog's colour" {{10 20 30} {{p selchange}}}
# the dialog cancelled after a cell was highlighted: that cell's colour
openPalette
key Down
key Down
key Down
check "custom from below" [prop d.p hot] {-2 -2}
wsTest answer color cancel
key Return
closedWith "the last cell highlighted" {{128 128 128} {{p selchange}}}

# the mouse: hit areas are where the cells are drawn, also their last row
# of pixels and the custom entry's first
openPalette
xpointer mousemove [expr {[cellLeft 3] + 10}] [expr {[cellTop 0] + 20}]
check "the bottom pixel row of cell (0,3)" [prop d.p hot] {0 3}
xpointer mousemove [expr {[cellLeft 5] + 10}] [expr {[cellTop 1] + 20}]
check "the bottom pixel row of cell (1,5)" [prop d.p hot] {1 5}
xpointer mousemove [expr {$popX + $ex}] [expr {$popY + $ex}]
check "the custom entry's first pixel" [prop d.p hot] {-2 -2}
# resting half a second on a cell shows its colour's name under the pointer
xpointer mousemove [expr {[cellLeft 2] + 10}] [expr {[cellTop 1] + 10}]
check "no tip at once" [prop d.p tip] ""
wsTest advance 500
check "the cell's tip" [prop d.p tip] Maroon
set tip [wsTest titled Maroon]
checkMatch "shown by X" [exec xwininfo -id [wsTest xid $tip]] "*Map State: IsViewable*"
lassign [wsTest screenpos $tip] tipX tipY
check "under the pointer" [list $tipX $tipY] [list [expr {[cellLeft 2] + 10}] [expr {[cellTop 1] + 10 + 20}]]
xpointer mousemove [expr {[cellLeft 3] + 10}] [expr {[cellTop 1] + 10}]
check "another cell hides it" [prop d.p tip] ""
wsTest advance 500
check "and shows its own" [prop d.p tip] "Dark Green"
xpointer mousemove [expr {[cellLeft 3] + 10}] [expr {[cellTop 0] + 20}]
xpointer click 1
closedWith "released on cell (0,3): green" {{0 255 0} {{p selchange}}}
# on the margin, with nothing highlighted: the start colour, reported
openPalette
xpointer mousemove [expr {$popX + 1}] [expr {$popY + $popH - 1}]
check "the margin highlights nothing" [prop d.p hot] {-1 -1}
xpointer click 1
closedWith "the margin" {{0 255 0} {{p selchange}}}
# released outside: cancelled
openPalette
xpointer mousemove [expr {[cellLeft 1] + 10}] [expr {[cellTop 1] + 10}]
# (a release elsewhere in the dialog, away from its controls)
lassign [wsTest toppos d] dx dy dw dh
xpointer mousemove [expr {$dx + $dw - 15}] [expr {$dy + $dh - 10}]
xpointer click 1
closedWith "released outside" {{0 255 0} {}}

# the colour dialog itself when no answer is queued: it runs its own loop,
# in which this fills its three fields once it shows and ends it with the
# given keys (a part out of range keeps it open; given up, the colour is
# the last cell highlighted, white)
proc fillColorDialog {values keys} {
    set dlg [wsTest titled Color]
    if {$dlg eq ""} {
        if {[incr ::dialogTurns] < 100000} { after idle [list fillColorDialog $values $keys] }
        return
    }
    lappend ::dialogSeen $values
    foreach id {100 101 102} v $values {
        set f [wsTest item $dlg $id]
        wsTest key $f End
        foreach i {1 2 3} { wsTest key $f BackSpace }
        wsTest type $f $v
    }
    # each key's beeps: the dialog refuses a part out of range with one
    foreach k $keys {
        set before [wsTest beeps]
        wsTest key [wsTest item $dlg 100] $k
        lappend ::dialogSeen [expr {[wsTest beeps] - $before}]
    }
}
set ::dialogSeen {}
foreach {values keys want} {
    {40 50 60} Return {{40 50 60} {{p selchange}}}
    {300 0 0} {Return Escape} {{255 255 255} {{p selchange}}}
} {
    openPalette
    foreach k {Down Right Up} { key $k }
    set ::dialogTurns 0
    after idle [list fillColorDialog $values $keys]
    key Return
    closedWith "the dialog given $values, then $keys" $want
    controlSelectionSet d.p {0 255 0}
}
check "the dialog showed each time, refusing 300" $::dialogSeen {{40 50 60} 0 {300 0 0} 1 0}

# at the bottom right of the screen the palette opens above the picker,
# shifted left to stay on the screen: the dialog in the screen's bottom
# right corner (a window asked to lie partly off the screen is kept on it),
# the picker in the dialog's
regexp {Width:\s+(\d+).*Height:\s+(\d+)} [exec xwininfo -root] -> screenW screenH
lassign [wsTest toppos d] dx dy dw dh
windowPositionSet d -pixels [expr {$screenW - $dw}] [expr {$screenH - $dh}]
waitFor "the dialog moved" {[lrange [wsTest toppos d] 0 1] ne [list $dx $dy]}
waitPlaced d
controlPositionSet d.p 186 76
wsTest idle
lassign [wsTest screenpos d.p] pickX pickY pw ph
openPalette
lassign [prop d.p popup] popX popY popW popH
check "above the picker" [expr {$popY + $popH}] $pickY
check "shifted left" [expr {$popX + $popW}] $screenW
key Escape
waitFor "the palette closed" {[prop d.p popup] eq ""}

# the dialog closed while a palette is open takes the palette with it
openPalette
set before [llength [wsTest zorder]]
windowClose d
wsTest idle
check "the palette went with its picker" [llength [wsTest zorder]] [expr {$before - 2}]
finish
