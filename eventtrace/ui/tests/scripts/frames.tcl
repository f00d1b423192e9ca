# Opens a log in the visualiser (a failed check when it does not open) and
# answers the dump of its frame, titled after the log's file name.
proc openedFrame {log} {
    check "open [file tail $log]" [jvTargetDocCreate $log] ""
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Jevron - [file tail $log]"} { return $top }
    }
    error "no frame for [file tail $log]"
}
# The child of a dumped window with the identifier, "" when none.
proc childById {node id} {
    foreach k [dict get $node children] {
        if {[dict get $k id] == $id} { return $k }
    }
    return ""
}
# A frame's windows, from its dump (or its hwnd): the splitter (59648),
# the document's view in its first row, the view's timeline (9999) and
# scroll bars (9994, 9995), the chart view in its second row ("" while
# there is none) and the status bar (59393).
proc frameDump {frame} {
    if {![dict exists $frame children]} { set frame [wsTest dump $frame] }
    return $frame
}
proc splitterOf {frame} { return [childById [frameDump $frame] 59648] }
proc viewOf {frame} { return [lindex [dict get [splitterOf $frame] children] 0] }
proc timelineOf {frame} { return [childById [viewOf $frame] 9999] }
proc chartViewOf {frame} {
    set rows [dict get [splitterOf $frame] children]
    return [expr {[llength $rows] > 1 ? [lindex $rows 1] : ""}]
}
proc statusBarOf {frame} { return [childById [frameDump $frame] 59393] }

# The mapping of the timeline's drawing: 0.1 mm units at the logical inch
# of 96 pixels, logical (0, 0) at the graph's top-left corner, 100 pixels
# right of the timeline's left edge (the names' column) and 30 down (the
# ruler); logical y grows upwards. Pixels of a length in units, and back.
proc dev {units} { return [expr {round($units * 96 / 254.0)}] }
proc lp {pixels} { return [expr {round($pixels * 254 / 96.0)}] }
# the timeline's pixel x of a logical x, and y of a logical y
proc devX {lx} { return [dev [expr {$lx + [lp 100]}]] }
proc devY {ly} { return [dev [expr {[lp 30] - $ly}]] }
# x of time t in a timeline ::tw pixels wide showing [v0, v1]: logical x is
# (t - v0) / seconds a unit, truncated, over the graph's logical width
proc xOf {t v0 v1} {
    set spu [expr {($v1 - $v0) / double([lp $::tw] - [lp 100])}]
    return [devX [expr {int(($t - $v0) / $spu)}]]
}
# the pixel y of row k's line (k from 0, the displayed contexts in order):
# 8 mm a row, the first 8 mm under the graph's top
proc rowY {k} { return [devY [expr {-80 * ($k + 1)}]] }

# The window of the label of context i (identifier 8192 + i) in the
# context bar (9999) of a frame's timeline.
proc labelHwnd {frame i} {
    set timeline [timelineOf $frame]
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
    set timeline [timelineOf $frame]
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
    set twin [dict get [timelineOf $frame] hwnd]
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
# the text of the message pane of the frame ::hwnd's status bar (pane 0),
# and of its panes by number: 1 the hidden contexts, 2 the document's state
proc status {} { return [pane 0] }
proc pane {i} {
    set bar [statusBarOf $::hwnd]
    if {$bar eq ""} { return "<no pane>" }
    return [lindex [dict get $bar panes] $i]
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
    set timeline [timelineOf $frame]
    set ::twin [dict get $timeline hwnd]
    lassign [dict get $timeline rect] - - ::tw ::th
    timelinePlace $::hwnd
}
# File/Save As on a frame: the file chooser ("Save As") answered from a
# timer once it shows, the path typed into its name field (1152).
proc saveAs {frame path} {
    after 0 [list apply {{path} {
        if {![waitFor "the Save As chooser" {[wsTest titled "Save As"] ne ""}]} return
        set name [wsTest item [wsTest titled "Save As"] 1152]
        wsTest type $name $path
        wsTest key $name Return
    }} $path]
    wsTest command $frame 57604
}
# The titles of the visible frames titled "Jevron - <name>", sorted; the
# dump of the top-level window titled `title`.
proc frames {} {
    set titles {}
    foreach top [wsTest dump] {
        if {[string match "Jevron - *" [dict get $top text]] && [dict get $top visible]} {
            lappend titles [dict get $top text]
        }
    }
    return [lsort $titles]
}
proc frameTitled {title} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq $title} { return $top }
    }
    error "no frame $title"
}
# The file chooser titled `title` ("Open", "Merge", "Save As"), once it
# shows, answered from a timer: the path typed into its name field (1152)
# and Return, or Escape for "".
proc answerChooser {title path} {
    after 0 [list apply {{title path} {
        if {![waitFor "the $title chooser" {[wsTest titled $title] ne ""}]} return
        # the file types it offers, as its list of types shows them
        set ::chooserTypes($title) [prop [wsTest item [wsTest titled $title] 1136] items]
        set name [wsTest item [wsTest titled $title] 1152]
        if {$path eq ""} {
            wsTest key $name Escape
            return
        }
        wsTest type $name $path
        wsTest key $name Return
    }} $title $path]
}
