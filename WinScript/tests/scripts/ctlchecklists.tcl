# The controls library's check lists: check states in values and item
# properties, boxes turned by clicks and Space through X, and a tab that
# puts the rest of an entry's text at the right edge.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Checks -xpos 20 -ypos 20 -w 200 -h 120 -controls {
    {checklist -name c -x 5 -y 5 -w 120 -h 80 -callback {note c}}
}
wsTest idle

controlValuesSet d.c {a {b 1} {c 2} {x 1 y} {}}
check "states in the values; bad elements skipped" [controlValuesGet d.c] {{a 0} {b 1} {c 2}}
check "the seam's check states" [prop d.c checks] {0 1 2}
check "count" [controlValuesGet d.c -itemcount] 3
controlValuesSet d.c -insert 1 {{n 1}}
check "insert with a state" [controlValuesGet d.c] {{a 0} {n 1} {b 1} {c 2}}
controlValuesSet d.c -delete -string {n}
check "states follow deletions" [controlValuesGet d.c] {{a 0} {b 1} {c 2}}

# item properties
check "all states" [controlItemPropertyGet d.c -checkstate] {0 1 2}
check "one by text" [controlItemPropertyGet d.c -checkstate -string c] 2
check "one by index" [controlItemPropertyGet d.c -checkstate -index 1] 1
check "missing entry" [controlItemPropertyGet d.c -checkstate -index 7] "invalid item to get check state."
check "nothing asked" [controlItemPropertyGet d.c] "don't know what to do!"
check "nothing to do" [controlItemPropertySet d.c 1] "don't know what to do!"
check "not a state" [controlItemPropertySet d.c -checkstate x] "invalid value specified for checkstate"
check "missing text" [controlItemPropertySet d.c -checkstate -string nothere 1] "invalid item to set."
controlItemPropertySet d.c -displaytext 1
check "-displaytext changes no state" [controlItemPropertyGet d.c -checkstate] {0 1 2}
controlItemPropertySet d.c -checkstate -string a 2
check "one entry set" [controlItemPropertyGet d.c -checkstate] {2 1 2}
controlItemPropertySet d.c -checkstate 1
check "no target: every entry" [controlItemPropertyGet d.c -checkstate] {1 1 1}

# selection: a text no entry has changes nothing and says nothing
controlSelectionSet d.c 1
check "selected" [controlSelectionGet d.c -string] b
check "missing text: no message" [controlSelectionSet d.c -string -noevent nothere] ""
check "selection kept" [controlSelectionGet d.c] 1
check "selection events" [events] {{c selchange}}

# a click on a box turns it and tells the script; Space turns the box of
# the entry under the caret
controlValuesSet d.c {{p 0} {q 1} {r 2}}
lassign [wsTest screenpos d.c] x y
set h [prop d.c itemheight]
proc boxAt {row} { return [list [expr {$::x + 4 + 8}] [expr {$::y + 4 + $row * $::h + $::h / 2}]] }
xclick {*}[boxAt 0]
check "click checks p" [controlItemPropertyGet d.c -checkstate] {1 1 2}
xclick {*}[boxAt 2]
check "an indeterminate box turns off" [controlItemPropertyGet d.c -checkstate] {1 1 0}
check "click events" [lsearch -all -inline [events] {c chkchange}] {{c chkchange} {c chkchange}}
wsTest key d.c space
check "Space turns the caret's box" [controlItemPropertyGet d.c -checkstate] {1 1 1}
check "Space event" [events] {{c chkchange}}
# a click on the text selects without turning the box
xclick [expr {$x + 60}] [lindex [boxAt 1] 1]
check "text click: states kept" [list [controlItemPropertyGet d.c -checkstate] [controlSelectionGet d.c]] {{1 1 1} 1}

# the part after a tab stands at the right edge
controlValuesSet d.c [list [list "left\tright" 1] plain]
controlSelectionSet d.c -noevent -1
wsTest idle
lassign [grabTop d ctlchecklists] gw gh data tx ty
lassign [wsTest screenpos d.c] cx cy cw
proc darkIn {row x0 x1} {
    set yy [expr {$::cy + 4 + $row * $::h}]
    for {set j $yy} {$j < $yy + $::h} {incr j} {
        for {set i $x0} {$i < $x1} {incr i} {
            if {[lindex [pixel $i $j] 0] < 100} { return 1 }
        }
    }
    return 0
}
set right0 [expr {$cx + $cw - 30}]
set right1 [expr {$cx + $cw - 6}]
check "text at the right edge" [darkIn 0 $right0 $right1] 1
check "none for an entry without a tab" [darkIn 1 $right0 $right1] 0
windowClose d

# the horizontal extent, as a list's: an entry wider than the check list
# brings the bar along its bottom, deleting it takes the bar away
dialogCreate -name w -modeless -title Wide -xpos 20 -ypos 20 -w 120 -h 80 -controls {
    {checklist -name c -x 5 -y 5 -w 80 -h 60 -nointegralheight}
}
controlValuesSet w.c [list {ab 1} [list "a very long entry that is much wider than the check list" 0]]
proc barFace {name} {
    lassign [grabTop w $name] ::gw ::gh ::data ::tx ::ty
    lassign [wsTest screenpos w.c] x y w h
    return [pixel [expr {$x + $w / 2}] [expr {$y + $h - 6}]]
}
check "a bar along the bottom" [barFace ctlchecklists-wide] {212 208 200}
controlValuesSet w.c -delete 1
wsTest idle
check "the widest gone: no bar" [barFace ctlchecklists-narrow] {255 255 255}
windowClose w
finish
