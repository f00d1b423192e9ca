# Opens a log in the visualiser (a failed check when it does not open) and
# answers the dump of its frame, titled after the log's file name.
proc openedFrame {log} {
    check "open [file tail $log]" [jvTargetDocCreate $log] ""
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Jevron - [file tail $log]"} { return $top }
    }
    error "no frame for [file tail $log]"
}
# The window of the label of context i (identifier 8192 + i) in the
# context bar (9999) of a frame's timeline.
proc labelHwnd {frame i} {
    set timeline [lindex [dict get [wsTest dump $frame] children] 0]
    foreach k [dict get $timeline children] {
        if {[dict get $k id] != 9999} continue
        foreach l [dict get $k children] {
            if {[dict get $l id] == 8192 + $i} { return [dict get $l hwnd] }
        }
    }
}
# The labels shown in a frame's context bar, by their identifiers 8192 + i:
# {name y height} each.
proc contextLabels {frame} {
    set out {}
    set timeline [lindex [dict get [wsTest dump $frame] children] 0]
    foreach k [dict get $timeline children] {
        if {[dict get $k id] != 9999} continue
        foreach l [dict get $k children] {
            lassign [dict get $l rect] x y w h
            if {$w > 0} { lappend out [list [dict get $l text] $y $h] }
        }
    }
    return $out
}
# The frame ::hwnd's canvas saved as NAME.ppm and NAME.png among the
# artifacts and kept for px, which answers the pixel (r g b) at x, y of
# the timeline, whose place in the frame is ::tx, ::ty.
proc grab {name} {
    set file [artifact $name.ppm]
    wsTest canvas $::hwnd $file
    exec convert $file [artifact $name.png]
    set ::shot [readPpm $file]
}
proc px {x y} {
    lassign $::shot w h data
    set at [expr {(($y + $::ty) * $w + $x + $::tx) * 3}]
    binary scan [string range $data $at [expr {$at + 2}]] cu3 rgb
    return $rgb
}
