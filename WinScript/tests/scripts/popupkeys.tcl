# A pop-up menu shows each item's shortcut at its right, as the menus of
# the menu bar do: read back from a grab of the menu on the screen, the
# words by an OCR reader and the alignment from the ink of each line.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 150
menuCreate -name ctx -context
menuItemAppend ctx -name o -accelerator {ctrl o} -callback {lappend ::chosen open} "&Open"
menuItemAppend ctx -name a -accelerator {ctrl shift s} "Save &As"
menuItemAppend ctx -name p "Properties"
menuItemAppend ctx -name r -accelerator {f5} "Refresh"
# a shortcut written into the item's text after a tab
menuItemAppend ctx -name v "Paste\tShift+Ins"
set ::chosen {}

# the menu's window while it is tracked: the top-level window of the menu class
proc menuWindow {} {
    foreach t [wsTest dump] {
        if {[dict get $t class] eq "#32768"} { return [dict get $t hwnd] }
    }
    return ""
}
proc viewable {h} {
    return [string match "*IsViewable*" [exec xwininfo -id [wsTest xid $h]]]
}

proc readMenu {} {
    if {![waitFor "the menu" {[menuWindow] ne ""}]} { return }
    set m [menuWindow]
    waitFor "the menu on the screen" {[viewable $m]}
    wsTest idle
    set ::grab [grabTop $m popup-shortcuts]
    # the words, line by line, spaces run together
    set big [artifact popup-shortcuts-big.png]
    exec convert [artifact popup-shortcuts.ppm] -colorspace Gray -bordercolor white -border 8 -resize 400% $big
    set ::lines {}
    foreach l [split [exec env OMP_THREAD_LIMIT=1 tesseract $big stdout --psm 6 2>/dev/null] \n] {
        if {[string trim $l] ne ""} { lappend ::lines [regsub -all {\s+} [string trim $l] " "] }
    }
    wsTest key $m Escape
}
# the menu comes up over a main window that is already on the screen (as
# after a user's click), not under one a window manager maps later
waitFor "the main window on the screen" {[viewable mainwindow]}
after 0 readMenu
windowContextMenuShow mainwindow ctx
wsTest idle
# (the reader may take an l for an i or a 1: those count as one letter)
proc letters {lines} { return [string map {i l I l 1 l | l} $lines] }
check "the words of the menu" [letters $::lines] [letters {{Open Ctrl+O} {Save As Ctrl+Shift+S} Properties {Refresh F5} {Paste Shift+Ins}}]
check "cancelled with Escape" $::chosen {}

# The lines of dark ink, top to bottom, each as {first last} columns of its
# ink (a mnemonic's underline, a row or two below its letter, counts with it).
lassign $::grab gw gh data
set bands {}
set gap 99
for {set y 2} {$y < $gh - 2} {incr y} {
    binary scan [string range $data [expr {$y * $gw * 3}] [expr {($y + 1) * $gw * 3 - 1}]] cu* row
    set first -1
    set last -1
    for {set x 3} {$x < $gw - 3} {incr x} {
        set i [expr {$x * 3}]
        if {[lindex $row $i] < 90 && [lindex $row [expr {$i + 1}]] < 90 && [lindex $row [expr {$i + 2}]] < 90} {
            if {$first < 0} { set first $x }
            set last $x
        }
    }
    if {$first < 0} {
        incr gap
    } elseif {$gap > 2} {
        lappend bands [list $first $last]
        set gap 0
    } else {
        lassign [lindex $bands end] f l
        lset bands end [list [expr {min($f, $first)}] [expr {max($l, $last)}]]
        set gap 0
    }
}
check "five lines of ink" [llength $bands] 5
if {[llength $bands] == 5} {
    lassign [lindex $bands 0] f0 l0
    lassign [lindex $bands 1] f1 l1
    lassign [lindex $bands 2] f2 l2
    lassign [lindex $bands 3] f3 l3
    lassign [lindex $bands 4] f4 l4
    # (within the side bearings of their last letters)
    check "shortcuts end on one column ($l0 $l1 $l3 $l4)" \
        [expr {abs($l0 - $l1) <= 3 && abs($l0 - $l3) <= 3 && abs($l0 - $l4) <= 3}] 1
    check "near the menu's right edge" [expr {$gw - $l0 < 40}] 1
    check "an item without one ends well left of them" [expr {$l2 < $l0 - 20}] 1
}
finish
