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
# Sets ::tx, ::ty to where a frame's timeline lies on the frame's canvas
# (under the menu bar).
proc timelinePlace {frame} {
    set twin [dict get [lindex [dict get [wsTest dump $frame] children] 0] hwnd]
    lassign [wsTest screenpos $twin] x y
    lassign [wsTest toppos $frame] fx fy
    set ::tx [expr {$x - $fx}]
    set ::ty [expr {$y - $fy}]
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
# the text of the message pane under the frame ::hwnd's timeline
proc status {} {
    foreach k [dict get [wsTest dump $::hwnd] children] {
        if {[dict get $k id] == 9996} { return [dict get $k text] }
    }
    return "<no pane>"
}
# The generator's "idle_first" log (tA and idle) made in HOME and opened
# in the visualiser attached now: sets ::hwnd (its frame), ::twin (the
# timeline), ::tw and ::th (the timeline's size) and ::tx, ::ty (its place
# on the frame's canvas).
proc openIdleLog {} {
    set log [file join $::env(HOME) idle.jvr]
    exec python3 $::env(JV_GENERATOR) scenario idle_first -o $log
    dllLoad jevron.dll
    set frame [openedFrame $log]
    set ::hwnd [dict get $frame hwnd]
    set timeline [lindex [dict get $frame children] 0]
    set ::twin [dict get $timeline hwnd]
    lassign [dict get $timeline rect] - - ::tw ::th
    timelinePlace $::hwnd
}
