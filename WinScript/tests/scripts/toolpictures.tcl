# The standard tool bar's buttons show the pictures shipped beside the
# window library, in their own colours: read here from the picture file
# itself, each button's picture is found in a grab of the window, pixel for
# pixel wherever the picture has a colour.
source [file join $env(WS_SCRIPTS) check.tcl]

# An XPM picture: {width height rows}, each row a list of {r g b}, or {}
# where the picture has no colour.
proc readXpm {file} {
    set f [open $file]
    set text [read $f]
    close $f
    set strings [lmap s [regexp -all -inline {"[^"]*"} $text] { string range $s 1 end-1 }]
    lassign [lindex $strings 0] w h n cpp
    for {set i 1} {$i <= $n} {incr i} {
        set line [lindex $strings $i]
        set spec [lindex [string range $line $cpp end] 1]
        set colour([string range $line 0 [expr {$cpp - 1}]]) \
            [expr {$spec eq "None" ? {} : [scan $spec "#%2x%2x%2x"]}]
    }
    set rows {}
    for {set y 0} {$y < $h} {incr y} {
        set line [lindex $strings [expr {1 + $n + $y}]]
        set row {}
        for {set x 0} {$x < $w * $cpp} {incr x $cpp} {
            lappend row $colour([string range $line $x [expr {$x + $cpp - 1}]])
        }
        lappend rows $row
    }
    return [list $w $h $rows]
}
lassign [readXpm [file join $env(WS_SCRIPTS) .. .. .. platform winapi resource standard-toolbar.xpm]] pw ph rows
set iw 16
set ih 15
check "the picture file holds eight pictures" "$pw $ph" "[expr {8 * $iw}] $ih"

mainWindowCreate -title Standard -toolbar -w 400 -h 120
wsTest idle
lassign [grabTop mainwindow toolbar-pictures] gw gh data tx ty
set bar [findWindow [wsTest dump mainwindow] {expr {[dict get $w class] eq "ToolbarWindow32"}}]
lassign [wsTest screenpos [dict get $bar hwnd]] bx by
set bx [expr {$bx - $tx}]
set by [expr {$by - $ty}]

proc px {x y} {
    binary scan [string range $::data [expr {($y * $::gw + $x) * 3}] [expr {($y * $::gw + $x) * 3 + 2}]] cu3 rgb
    return $rgb
}
# true when picture `p`, its top-left corner at (x, y) of the grab, shows
# there wherever it has a colour
proc showsAt {p x y} {
    for {set j 0} {$j < $::ih} {incr j} {
        set row [lindex $::rows $j]
        for {set i 0} {$i < $::iw} {incr i} {
            set want [lindex $row [expr {$p * $::iw + $i}]]
            if {$want ne "" && [px [expr {$x + $i}] [expr {$y + $j}]] ne $want} { return 0 }
        }
    }
    return 1
}
# each button, left to right, holds the next picture somewhere inside it
set p 0
foreach item [dict get $bar tbitems] {
    lassign $item id sep rect
    if {$sep} continue
    lassign $rect x y w h
    set found 0
    for {set oy 0} {$oy <= $h - $ih && !$found} {incr oy} {
        for {set ox 0} {$ox <= $w - $iw && !$found} {incr ox} {
            set found [showsAt $p [expr {$bx + $x + $ox}] [expr {$by + $y + $oy}]]
        }
    }
    check "button $id shows picture $p in its colours" $found 1
    incr p
}
check "a picture for each of the eight buttons" $p 8
finish
