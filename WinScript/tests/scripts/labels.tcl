# A label beside an edit field, laid out as dialogs place them (the label
# 2 units lower and 8 high, the field 14 high), shows its text on the same
# baseline as the field's: the same word in both, read from a grab, has its
# lowest and highest dark rows at the same height on the screen.
source [file join $env(WS_SCRIPTS) check.tcl]

dialogCreate -name d -modeless -title Labels -xpos 20 -ypos 20 -w 160 -h 40 -controls {
    {testlabel -name l -x 5 -y 7 -w 40 -h 8 -title "Name"}
    {testedit -name e -x 50 -y 5 -w 80 -h 14 -title "Name"}
}
wsTest idle
lassign [grabTop d labels] gw gh data tx ty

# the first and last rows (screen y) holding dark pixels inside a control
proc inkRows {target inset} {
    lassign [wsTest screenpos $target] x y w h
    set first -1
    set last -1
    for {set j [expr {$y - $::ty + $inset}]} {$j < $y - $::ty + $h - $inset} {incr j} {
        set from [expr {($j * $::gw + $x - $::tx + $inset) * 3}]
        binary scan [string range $::data $from [expr {$from + ($w - 2 * $inset) * 3 - 1}]] cu* row
        foreach {r g b} $row {
            if {$r < 60 && $g < 60 && $b < 60} {
                if {$first < 0} { set first [expr {$j + $::ty}] }
                set last [expr {$j + $::ty}]
                break
            }
        }
    }
    return [list $first $last]
}
set label [inkRows d.l 0]
set edit [inkRows d.e 2]
check "the label's text found" [expr {[lindex $label 0] >= 0}] 1
check "the same baseline (label rows $label, edit rows $edit)" [lindex $label 1] [lindex $edit 1]
check "the same top of the letters" [lindex $label 0] [lindex $edit 0]
windowClose d
finish
