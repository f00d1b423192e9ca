# Push buttons as X shows them: a raised edge (white above and left, a dark
# line with a grey shadow inside it below and right) and, on the default
# button, a black ring around the edge. Read from a grab of the dialog.
source [file join $env(WS_SCRIPTS) check.tcl]

dialogCreate -name d -modeless -title Buttons -xpos 20 -ypos 20 -w 160 -h 60 -controls {
    {testedit -name e -x 5 -y 5 -w 100 -h 12 -title ""}
    {testbutton -name ok -x 5 -y 25 -w 50 -h 14 -title OK -default}
    {testbutton -name no -x 65 -y 25 -w 50 -h 14 -title Cancel}
}
controlFocusSet d.e 1
wsTest idle
lassign [grabTop d buttons] gw gh data tx ty

proc px {x y} {
    binary scan [string range $::data [expr {($y * $::gw + $x) * 3}] [expr {($y * $::gw + $x) * 3 + 2}]] cu3 rgb
    return $rgb
}
# the colours along one edge line of a button, inset from its corners:
# the single colour found, or the list of those found
proc edge {target side depth} {
    lassign [wsTest screenpos $target] x y w h
    set x [expr {$x - $::tx}]
    set y [expr {$y - $::ty}]
    set seen {}
    switch $side {
        top - bottom {
            set row [expr {$side eq "top" ? $y + $depth : $y + $h - 1 - $depth}]
            for {set i [expr {$x + 3}]} {$i < $x + $w - 3} {incr i} { lappend seen [px $i $row] }
        }
        left - right {
            set col [expr {$side eq "left" ? $x + $depth : $x + $w - 1 - $depth}]
            for {set j [expr {$y + 3}]} {$j < $y + $h - 3} {incr j} { lappend seen [px $col $j] }
        }
    }
    return [lsort -unique $seen]
}
set white {255 255 255}
set dark {64 64 64}
set grey {128 128 128}
set black {0 0 0}
foreach {target depth} {d.no 0 d.ok 1} {
    check "$target: top edge white" [edge $target top $depth] [list $white]
    check "$target: left edge white" [edge $target left $depth] [list $white]
    check "$target: bottom edge dark" [edge $target bottom $depth] [list $dark]
    check "$target: right edge dark" [edge $target right $depth] [list $dark]
    check "$target: shadow inside the bottom edge" [edge $target bottom [expr {$depth + 1}]] [list $grey]
    check "$target: shadow inside the right edge" [edge $target right [expr {$depth + 1}]] [list $grey]
}
foreach side {top left bottom right} {
    check "the default button's black ring ($side)" [edge d.ok $side 0] [list $black]
}
windowClose d
finish
