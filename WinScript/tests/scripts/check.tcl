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
# {x y width height} of a tree item's label shown at `path` (a window's
# "rows" dump); an error when the item is not in view
proc shownRow {target path} {
    foreach r [prop $target rows] {
        if {[lindex $r 0] eq $path} { return [lrange $r 1 end] }
    }
    error "$path not shown"
}
proc finish {} {
    applicationReturnCodeSet $::failures
    if {$::failures} { puts "$::failures check(s) failed" }
    foreach w [list mainwindow] {
        if {[windowExists $w]} { windowClose $w }
    }
    # the shell runs while a window shows: what the script left up (a
    # modeless dialog, a visualiser's frame) closes as a user would close it
    foreach top [wsTest dump] {
        if {[dict get $top visible]} { catch {wsTest close [dict get $top hwnd]} }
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
# screen coordinates of a point of a window, and of its top-level window
proc screenOf {target dx dy} {
    lassign [wsTest screenpos $target] x y
    return [list [expr {$x + $dx}] [expr {$y + $dy}]]
}
proc topScreenOf {target dx dy} {
    lassign [wsTest toppos $target] x y
    return [list [expr {$x + $dx}] [expr {$y + $dy}]]
}
# where X shows a window's top-level window on the screen
proc xTopPos {target} {
    set geo [exec xwininfo -id [wsTest xid $target]]
    regexp {Absolute upper-left X:\s+(-?\d+)} $geo -> x
    regexp {Absolute upper-left Y:\s+(-?\d+)} $geo -> y
    return [list $x $y]
}
# Waits until X shows a window's top-level window where the layer has it,
# framed by the window manager when one runs: points taken before (the
# window still on its way, or framed and not yet moved to its place) miss.
proc waitPlaced {target} {
    waitFor "$target placed" {![wsTest placing $target]}
}
# Handles events until `cond` (an expression in the caller's frame) holds,
# 10 seconds at most; a wait that runs out is a failed check naming `what`.
proc waitFor {what cond {ms 10000}} {
    if {![uplevel 1 [list wsTest until $ms $cond]]} {
        check "waited for $what" 0 1
        return 0
    }
    return 1
}
# Pointer actions that end with a question to the X server: its answer
# comes once the server has made every event of the actions, so the round
# trip of the next `wsTest idle` finds them all in the connection, with no
# pause to guess. (Under a window manager that takes presses for its
# click to focus, the events would come later, replayed by it: the scripts
# using these run with a focus that follows the pointer.)
proc xpointer {args} {
    exec xdotool {*}$args getmouselocation
    wsTest idle
}
# (the pointer arrives before the press, as a user's does: a window
# manager sees it enter the window first)
proc xclick {x y} {
    xpointer mousemove $x $y
    xpointer click 1
}
# press at (x0, y0), move in two steps to (x1, y1), release; with ctrl the
# Control key is held throughout
proc xdrag {x0 y0 x1 y1 {ctrl 0}} {
    set mx [expr {($x0 + $x1) / 2}]
    set my [expr {($y0 + $y1) / 2}]
    set cmd [list mousemove $x0 $y0]
    if {$ctrl} { lappend cmd keydown ctrl }
    lappend cmd mousedown 1 mousemove $mx $my mousemove $x1 $y1 mouseup 1
    if {$ctrl} { lappend cmd keyup ctrl }
    xpointer {*}$cmd
}
# Runs a shell script of pointer actions while the windows handle their
# events (they do while the script waits in vwait); returns when the
# script has ended, or after 20 seconds.
proc runPointerScript {script} {
    set ::pointerScript running
    set ch [open |[list sh -c $script] r]
    fconfigure $ch -blocking 0
    fileevent $ch readable [list apply {{ch} {
        read $ch
        if {[eof $ch]} {
            fconfigure $ch -blocking 1
            catch {close $ch}
            set ::pointerScript ended
        }
    }} $ch]
    set bound [after 20000 {set ::pointerScript "timed out"}]
    vwait ::pointerScript
    after cancel $bound
    check "the pointer script ended" $::pointerScript ended
    if {$::pointerScript ne "ended"} { catch {close $ch} }
    wsTest idle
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
# the pixels of a rectangle of a grab (w pixels a row) for which `test`, an
# expression over r, g and b, holds
proc countPixels {data w x y cw ch test} {
    set n 0
    for {set j $y} {$j < $y + $ch} {incr j} {
        binary scan [string range $data [expr {($j * $w + $x) * 3}] [expr {($j * $w + $x + $cw) * 3 - 1}]] cu* row
        foreach {r g b} $row {
            if $test { incr n }
        }
    }
    return $n
}
# a grab of a window's top-level window as X shows it, saved as
# <name>.ppm and <name>.png: {width height pixels screenX screenY}
# Whether X shows the window now (mapped, with every ancestor mapped).
proc xViewable {xid} {
    return [expr {![catch {exec xwininfo -id $xid} info] && [string match "*Map State: IsViewable*" $info]}]
}
proc grabTop {target name} {
    set file [artifact $name.ppm]
    set xid [wsTest xid $target]
    # The layer counts a window shown once it asked X to map it; X (later
    # still through a window manager, on a loaded machine) maps it a moment
    # after, and refuses to read a window that is not viewable yet.
    if {![wsTest until 10000 {[xViewable $xid]}]} {
        error "$name: window $xid was never mapped"
    }
    wsTest idle
    exec xwd -id $xid -silent | convert xwd:- -depth 8 ppm:$file
    exec convert $file [artifact $name.png]
    return [concat [readPpm $file] [lrange [wsTest toppos $target] 0 1]]
}

# A program run in the background: asideStart starts it and goes on at
# once (the script may block meanwhile, e.g. in a load the program acts
# on); asideWait serves events until it has ended (20 seconds at most)
# and returns what it wrote.
proc asideStart {args} { asideOpen r {*}$args }
# The same with the program's standard input a pipe, written a line at a
# time by asideTell: for a program that waits until told to go on.
proc asideStartTold {args} { asideOpen r+ {*}$args }
proc asideTell {line} {
    puts $::asideChannel $line
    flush $::asideChannel
}
proc asideOpen {mode args} {
    set ::aside ""
    set ::asideDone 0
    set ch [open |[concat $args [list 2>@1]] $mode]
    fconfigure $ch -blocking 0
    fileevent $ch readable [list apply {{ch} {
        append ::aside [read $ch]
        if {[eof $ch]} {
            fconfigure $ch -blocking 1
            catch {close $ch}
            set ::asideDone 1
        }
    }} $ch]
    set ::asideChannel $ch
}
# Serves events until the program run aside has written `text` (20
# seconds at most), and takes that line out of what asideWait returns.
proc asideReady {text} {
    if {![waitFor "the program run aside to say $text" {[string first $text $::aside] >= 0} 20000]} {
        return 0
    }
    set at [string first $text $::aside]
    set ::aside [string replace $::aside $at [expr {$at + [string length $text]}]]
    return 1
}
proc asideWait {} {
    waitFor "the program run aside to end" {$::asideDone} 20000
    if {!$::asideDone} { catch {close $::asideChannel} }
    return [string trim $::aside]
}
