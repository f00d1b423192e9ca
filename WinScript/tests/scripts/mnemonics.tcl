# Mnemonics as X shows them: the "&F" of "&File" on the menu bar, and a
# label's "&Name", draw a line under their letter only: the lowest row of
# dark pixels in the text is a run under the first letter, below the
# letters' own baseline.
source [file join $env(WS_SCRIPTS) check.tcl]

# the rows of dark pixels inside a rectangle of a grab: {y {x ...}} pairs
proc darkRows {data gw x y w h} {
    set rows {}
    for {set j $y} {$j < $y + $h} {incr j} {
        set from [expr {($j * $gw + $x) * 3}]
        binary scan [string range $data $from [expr {$from + $w * 3 - 1}]] cu* row
        set xs {}
        set i 0
        foreach {r g b} $row {
            if {$r < 60 && $g < 60 && $b < 60} { lappend xs $i }
            incr i
        }
        if {[llength $xs]} { lappend rows $j $xs }
    }
    return $rows
}
# checks that the lowest dark row is a line 3 or more wide under the left
# end of the text, lower than the text's other ink, and that the text
# reaches well past it
proc checkUnderline {what rows} {
    set ys [dict keys $rows]
    check "$what: text found" [expr {[llength $ys] >= 3}] 1
    if {[llength $ys] < 3} return
    set last [lindex $ys end]
    set xs [dict get $rows $last]
    set all {}
    dict for {y x} $rows { lappend all {*}$x }
    set textLeft [tcl::mathfunc::min {*}$all]
    set textRight [tcl::mathfunc::max {*}$all]
    set lineLeft [lindex $xs 0]
    set lineRight [lindex $xs end]
    check "$what: a line of [llength $xs] pixels, unbroken" [expr {[llength $xs] >= 3 && $lineRight - $lineLeft + 1 == [llength $xs]}] 1
    check "$what: under the first letter (line $lineLeft-$lineRight, text $textLeft-$textRight)" \
        [expr {$lineLeft - $textLeft <= 2 && $lineRight < $textLeft + ($textRight - $textLeft) / 2}] 1
}

dialogCreate -name d -modeless -title Label -xpos 20 -ypos 20 -w 120 -h 30 -controls {
    {testlabel -name l -x 5 -y 5 -w 60 -h 12 -title "&Name"}
}
wsTest idle
lassign [grabTop d mnemonics-label] gw gh data tx ty
lassign [wsTest screenpos d.l] lx ly lw lh
checkUnderline "the label's &Name" [darkRows $data $gw [expr {$lx - $tx}] [expr {$ly - $ty}] $lw $lh]
windowClose d
mainWindowCreate -title Mnemonics -menu -w 300 -h 120
wsTest idle
lassign [grabTop mainwindow mnemonics-menu] gw gh data tx ty
# the bar is the window's top 20 rows; "File" its first item, from x 4
checkUnderline "the menu bar's &File" [darkRows $data $gw 2 0 36 20]
finish
