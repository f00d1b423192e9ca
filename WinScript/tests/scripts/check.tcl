# Checks for the window scripts: each failed check prints a line, and
# finish hands the count to the shell as the process's exit code.
set ::failures 0
proc check {what got want} {
    if {$got ne $want} {
        puts "FAIL: $what: got {$got} want {$want}"
        incr ::failures
    }
}
proc checkMatch {what got pattern} {
    if {![string match $pattern $got]} {
        puts "FAIL: $what: {$got} does not match {$pattern}"
        incr ::failures
    }
}
# the error text of a script that must fail
proc failure {script} {
    if {![catch {uplevel 1 $script} msg]} {
        return "<no error: $msg>"
    }
    return $msg
}
# the value of one key of a window's dump
proc prop {target key} {
    return [dict get [wsTest dump $target] $key]
}
proc finish {} {
    applicationReturnCodeSet $::failures
    if {$::failures} { puts "$::failures check(s) failed" }
    foreach w [list mainwindow] {
        if {[windowExists $w]} { windowClose $w }
    }
}
# an artifact of the run (canvas images) beside the other test output
proc artifact {name} {
    if {[info exists ::env(WS_ARTIFACTS)]} { return [file join $::env(WS_ARTIFACTS) $name] }
    return [file join [pwd] $name]
}
# the dump of the first window below `tree` (a dump) that satisfies `test`,
# a script over the variable w
proc findWindow {tree test} {
    set w $tree
    if {[eval $test]} { return $tree }
    foreach k [dict get $tree children] {
        set r [findWindow $k $test]
        if {$r ne ""} { return $r }
    }
    return ""
}
# the frame around a view: the window whose child is the named view
proc frameOf {view {tree ""}} {
    if {$tree eq ""} { set tree [wsTest dump mainwindow] }
    foreach k [dict get $tree children] {
        if {[dict get $k name] eq $view} { return $tree }
        set r [frameOf $view $k]
        if {$r ne ""} { return $r }
    }
    return ""
}
# pointer actions through X at screen coordinates; the events wait in the
# display connection until settle lets the windows handle them
proc screenOf {target dx dy} {
    lassign [wsTest screenpos $target] x y
    return [list [expr {$x + $dx}] [expr {$y + $dy}]]
}
proc settle {} {
    wsTest idle
    after 100
    wsTest idle
}
proc xclick {x y} {
    exec xdotool mousemove $x $y click 1
    settle
}
# press at (x0, y0), move in two steps to (x1, y1), release; with ctrl the
# Control key is held throughout
proc xdrag {x0 y0 x1 y1 {ctrl 0}} {
    set mx [expr {($x0 + $x1) / 2}]
    set my [expr {($y0 + $y1) / 2}]
    set cmd [list xdotool mousemove $x0 $y0]
    if {$ctrl} { lappend cmd keydown ctrl }
    lappend cmd mousedown 1 mousemove $mx $my mousemove $x1 $y1 mouseup 1
    if {$ctrl} { lappend cmd keyup ctrl }
    exec {*}$cmd
    settle
}
# Runs a shell script of pointer actions in the background while the
# windows handle their events; the script touches `done` at its end (20
# seconds at most).
proc runPointerScript {script done} {
    exec sh -c $script &
    set until [expr {[clock milliseconds] + 20000}]
    while {[clock milliseconds] < $until && ![file exists $done]} {
        wsTest idle
        after 20
    }
    check "the pointer script ended" [file exists $done] 1
    settle
}
# a binary PPM file (as xwd | convert writes it): {width height pixels}
proc readPpm {file} {
    set f [open $file rb]
    set data [read $f]
    close $f
    # P6, an optional comment line, width, height, maxval, one blank, then the pixels
    regexp {^P6\s+(?:#[^\n]*\n)?(\d+)\s+(\d+)\s+(\d+)\s} $data header w h max
    return [list $w $h [string range $data [string length $header] end]]
}
# a grab of a window's top-level window as X shows it, saved as
# <name>.ppm and <name>.png: {width height pixels screenX screenY}
proc grabTop {target name} {
    set file [artifact $name.ppm]
    exec xwd -id [wsTest xid $target] -silent | convert xwd:- -depth 8 ppm:$file
    exec convert $file [artifact $name.png]
    return [concat [readPpm $file] [lrange [wsTest toppos $target] 0 1]]
}
