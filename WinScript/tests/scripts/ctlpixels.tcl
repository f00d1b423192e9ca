# Pixels of the dialog d's controls, for the scripts of the controls
# library: the layer's canvas read like a grab, and a point of a control.

# the layer's canvas of the dialog d saved as <name>.ppm and read like a
# grab: sets gw gh data tx ty for `pixel`
proc canvasOf {name} {
    set file [artifact $name.ppm]
    wsTest canvas d $file
    lassign [readPpm $file] ::gw ::gh ::data
    lassign [wsTest toppos d] ::tx ::ty
}
# the colour {r g b} of point (x, y) of the control d.ctl in the last
# canvas or grab
proc pixelOf {ctl x y} {
    lassign [wsTest screenpos d.$ctl] cx cy
    return [pixel [expr {$cx + $x}] [expr {$cy + $y}]]
}
# a 24-bit BMP of `rows` (top row first, each a list of {r g b})
proc writeBmp {file rows} {
    set h [llength $rows]
    set w [llength [lindex $rows 0]]
    set pad [expr {(4 - ($w * 3) % 4) % 4}]
    set body ""
    for {set y [expr {$h - 1}]} {$y >= 0} {incr y -1} {
        foreach px [lindex $rows $y] {
            lassign $px r g b
            append body [binary format ccc $b $g $r]
        }
        append body [string repeat \0 $pad]
    }
    set f [open $file wb]
    puts -nonewline $f [binary format a2issi BM [expr {54 + [string length $body]}] 0 0 54]
    puts -nonewline $f [binary format iiissiiiiii 40 $w $h 1 24 0 [string length $body] 2835 2835 0 0]
    puts -nonewline $f $body
    close $f
}
# a picture of w x h pixels whose colour at (x, y) is [cmd x y]
proc picture {w h cmd} {
    set rows {}
    for {set y 0} {$y < $h} {incr y} {
        set row {}
        for {set x 0} {$x < $w} {incr x} { lappend row [{*}$cmd $x $y] }
        lappend rows $row
    }
    return $rows
}
