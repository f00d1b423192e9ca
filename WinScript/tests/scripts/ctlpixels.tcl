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
