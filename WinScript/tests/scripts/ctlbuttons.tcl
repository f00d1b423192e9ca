# The controls library's buttons and labels, clicked through X and driven
# by their commands: check states, events, identifiers, label colours.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Buttons -xpos 20 -ypos 20 -w 220 -h 130 -controls {
    {boolean -name cb -x 5 -y 5 -w 60 -h 12 -title Check -auto -callback {note cb}}
    {boolean -name manual -x 70 -y 5 -w 60 -h 12 -title Manual -callback {note manual}}
    {choice -name r1 -x 5 -y 20 -w 40 -h 12 -title One -auto -newgroup -callback {note r1}}
    {choice -name r2 -x 50 -y 20 -w 40 -h 12 -title Two -auto -callback {note r2}}
    {group -name g -x 140 -y 5 -w 70 -h 40 -title Group}
    {button -name ok -x 5 -y 40 -w 40 -h 14 -title OK -default -helpbutton -callback {note ok}}
    {button -name help -x 50 -y 40 -w 40 -h 14 -title Help -helpbutton -callback {note help}}
    {button -name plain -x 95 -y 40 -w 40 -h 14 -title Plain -bitmap -callback {note plain}}
    {button -name more -x 140 -y 50 -w 14 -h 14 -menubutton -callback {note more}}
    {label -name l1 -x 5 -y 60 -w 60 -h 12 -title Left -left -center}
    {label -name l2 -x 70 -y 60 -w 60 -h 12 -title Middle -center}
    {label -name l3 -x 135 -y 60 -w 60 -h 12 -title Right -right}
    {label -name paint -x 5 -y 80 -w 80 -h 20 -title "" -border}
    {choice -name r3 -x 95 -y 80 -w 40 -h 12 -title Three -auto -newgroup -callback {note r3}}
    {choice -name r4 -x 140 -y 80 -w 40 -h 12 -title Four -auto -callback {note r4}}
}
wsTest idle

proc clickOn {target} {
    lassign [wsTest screenpos $target] x y w h
    xclick [expr {$x + 5}] [expr {$y + $h / 2}]
}

# check box: a click through X checks it and runs its callback
clickOn d.cb
check "click checks the box" [controlChecked d.cb] 1
check "the seam sees it checked" [prop d.cb check] 1
check "click event" [events] {{cb buttonclick}}
clickOn d.cb
check "second click unchecks" [controlChecked d.cb] 0
events
# a box without -auto keeps its state on a click, and tells the script
clickOn d.manual
check "manual box unchanged" [controlChecked d.manual] 0
check "manual box event" [events] {{manual buttonclick}}

# controlCheckSet: the state, the focus and the event; -noevent keeps quiet
controlCheckSet d.manual 1
check "set checks" [controlChecked d.manual] 1
check "set runs the callback" [events] {{manual buttonclick}}
check "set gives the focus" [wsTest focus] d.manual
controlCheckSet d.manual -noevent 0
check "quiet set unchecks" [controlChecked d.manual] 0
check "quiet set: no event" [events] {}
controlCheckSet d.manual x1
check "a value not 0 or 1 changes nothing" [list [controlChecked d.manual] [events]] {0 {}}
checkMatch "group takes no value" [failure {controlCheckSet d.g 1}] "unused command argument(s):*"

# radio buttons: a click on one clears the other
clickOn d.r1
clickOn d.r2
check "radio states" [list [controlChecked d.r1] [controlChecked d.r2]] {0 1}
check "radio events" [events] {{r1 buttonclick} {r2 buttonclick}}
# radio buttons are round: the 12-pixel box's corners show the face, its
# sides' middles the ring, the checked one a black dot in its middle
lassign [grabTop d ctlbuttons-radio] gw gh data tx ty
foreach {target dot} {d.r1 {255 255 255} d.r2 {0 0 0}} {
    lassign [wsTest screenpos $target] x y w h
    set top [expr {$y + ($h - 12) / 2}]
    check "$target: round, not square" [list [pixel $x $top] [pixel [expr {$x + 11}] [expr {$top + 11}]] \
        [pixel $x [expr {$top + 6}]] [pixel [expr {$x + 6}] $top]] \
        {{212 208 200} {212 208 200} {128 128 128} {128 128 128}}
    check "$target: its middle" [pixel [expr {$x + 6}] [expr {$top + 6}]] $dot
}

# -newgroup starts another group: a choice made there leaves the first
# group's as it was; the arrow keys move among the group's buttons, round
# at its ends, choosing each as they go
proc radios {} { lmap r {r1 r2 r3 r4} { controlChecked d.$r } }
clickOn d.r3
check "second group: the first keeps its choice" [radios] {0 1 1 0}
clickOn d.r4
check "second group: a choice within it" [radios] {0 1 0 1}
check "second group events" [events] {{r3 buttonclick} {r4 buttonclick}}
xpointer key Left
check "Left chooses the button before" [list [radios] [wsTest focus]] {{0 1 1 0} d.r3}
xpointer key Up
check "Up at the first goes round to the last" [list [radios] [wsTest focus]] {{0 1 0 1} d.r4}
check "arrow events" [events] {{r3 buttonclick} {r4 buttonclick}}
clickOn d.r2
events
xpointer key Down
check "Down at the group's last goes round to its first" [list [radios] [wsTest focus]] {{1 0 0 1} d.r1}
xpointer key Right
check "Right chooses the next" [list [radios] [events]] {{0 1 0 1} {{r1 buttonclick} {r2 buttonclick}}}
# the focused one shows it: a grey frame around its label (its left edge
# two pixels past the 12-pixel button), the others none
wsTest idle
lassign [grabTop d ctlbuttons-focus] gw gh data tx ty
foreach {target edge} {d.r2 {128 128 128} d.r1 {212 208 200} d.cb {212 208 200}} {
    lassign [wsTest screenpos $target] x y w h
    check "$target: focus frame" [pixel [expr {$x + 14}] [expr {$y + $h / 2}]] $edge
}

# identifiers: the default button is IDOK even with -helpbutton; the help
# button is ID_HELP and sends no event (it shows the window's help)
check "default wins over help" [prop d.ok id] 1
check "help button id" [prop d.help id] 57670
check "group box style" [expr {[lindex [prop d.g style] 0] & 0xF}] 7
clickOn d.ok
check "default button event" [events] {{ok buttonclick}}
clickOn d.help
check "help button: no event" [events] {}
# a bitmap button without pictures is a plain push button with its text
check "plain push button" [expr {[lindex [prop d.plain style] 0] & 0xF}] 0
check "its text" [prop d.plain text] Plain
check "menu button kind" [prop d.more kind] 4
check "menu button drawn by the control" [expr {[lindex [prop d.more style] 0] & 0xF}] 11
controlPropertySet d.plain -defaultbutton 1
check "made the default" [expr {[lindex [prop d.plain style] 0] & 0xF}] 1
controlPropertySet d.plain -defaultbutton 0
check "no longer the default" [expr {[lindex [prop d.plain style] 0] & 0xF}] 0

# labels: one alignment flag alone counts
foreach {target align} {d.l1 0 d.l2 1 d.l3 2} {
    check "$target alignment" [expr {[lindex [prop $target style] 0] & 3}] $align
}
check "a bad colour is named" [controlPropertySet d.paint -background nocolor -foreground Blue] "invalid color.nocolor"
check "the good one took" [controlPropertyGet d.paint -foreground] Blue
check "no background yet" [controlPropertyGet d.paint -background] ""
controlPropertySet d.paint -background Red
check "background kept by the label" [list [prop d.paint background] [prop d.paint foreground]] {Red Blue}
wsTest idle
lassign [grabTop d ctlbuttons] gw gh data tx ty
lassign [wsTest screenpos d.paint] x y w h
check "the label shows its background" [pixel [expr {$x + 4}] [expr {$y + $h / 2}]] {255 0 0}
windowClose d
finish
