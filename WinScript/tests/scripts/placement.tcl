# A main window asked at a place in dialog units shows there and stays
# there, with or without a window manager: made at the frame's default
# place, it must not show there first, nor be put back there by a late
# answer of the manager's to its map.
source [file join $env(WS_SCRIPTS) check.tcl]

# Without a window manager X says where a window is when it is mapped: an
# observer of the root's children (xev) sees the main window's last place
# before its MapNotify. Events of one window, in order: {kind x y}.
set ::xevText ""
proc xevRead {} {
    append ::xevText [read $::xev]
}
proc xevEvents {xid} {
    set out {}
    foreach block [split [string map [list "\n\n" \x01] $::xevText] \x01] {
        if {![regexp {^\s*(\w+) event,.*window (0x[0-9a-f]+)} $block -> kind win] || $win ne $xid} { continue }
        if {[regexp {\((-?\d+),(-?\d+)\)} $block -> x y]} {
            lappend out [list $kind $x $y]
        } else {
            lappend out [list $kind]
        }
    }
    return $out
}
proc xevSaw {xid kind} {
    xevRead
    return [expr {[lsearch -index 0 [xevEvents $xid] $kind] >= 0}]
}
set plain [expr {$env(WS_WM) eq ""}]
if {$plain} {
    set ::xev [open "|xev -root -event substructure" r]
    fconfigure $::xev -blocking 0
    # listening once it reports a move of a window of ours (xev starts
    # while the script goes on: the probe moves until it is heard)
    dialogCreate -name probe -modeless -title Probe -w 40 -h 20
    set probe [format 0x%x [wsTest xid probe]]
    set ::probeX 0
    proc xevHears {xid} {
        windowPositionSet probe [incr ::probeX] 10
        xevRead
        return [expr {[llength [xevEvents $xid]] > 0}]
    }
    waitFor "xev listening" {[xevHears $probe]}
    windowClose probe
}

mainWindowCreate -title Placed -toolbar -xpos 40 -ypos 40 -w 300 -h 120
waitPlaced mainwindow
if {$plain} {
    set main [format 0x%x [wsTest xid mainwindow]]
    waitFor "the main window's MapNotify" {[xevSaw $main MapNotify]}
    set before {}
    foreach e [xevEvents $main] {
        if {[lindex $e 0] eq "MapNotify"} { break }
        if {[llength $e] == 3} { set before [lrange $e 1 2] }
    }
    check "shown first at its place, not moved there after" $before [xTopPos mainwindow]
    catch {exec kill [pid $::xev]}
    catch {close $::xev}
}
check "the place asked, in dialog units" [windowPositionGet mainwindow] "40 40"
set at [lrange [wsTest toppos mainwindow] 0 1]
check "X shows it where the layer has it" [xTopPos mainwindow] $at
# a manager takes requests in turn: once it has shown and placed a window
# made later, it has answered every request about the main window
dialogCreate -name later -modeless -title Later -xpos 200 -ypos 150 -w 60 -h 30
waitPlaced later
check "still at its place for X" [xTopPos mainwindow] $at
check "still at its place for the layer" [lrange [wsTest toppos mainwindow] 0 1] $at
check "still the place asked" [windowPositionGet mainwindow] "40 40"
wsTest idle
exec xwd -root -silent | convert xwd:- -crop 420x280+0+0 [artifact placement.png]
windowClose later
windowClose mainwindow
wsTest idle

# moved and sized by the script the moment it shows: the manager's answers
# to the map at the default place come after the move and must not undo it
mainWindowCreate -title Moved -toolbar
windowPositionSet mainwindow 60 50
windowSizeSet mainwindow 300 120
waitPlaced mainwindow
check "moved at once: the place asked" [windowPositionGet mainwindow] "60 50"
set at [lrange [wsTest toppos mainwindow] 0 1]
dialogCreate -name later -modeless -title Later -xpos 200 -ypos 150 -w 60 -h 30
waitPlaced later
check "moved at once: still there for X" [xTopPos mainwindow] $at
check "moved at once: still the place asked" [windowPositionGet mainwindow] "60 50"
check "moved at once: the size asked" [windowSizeGet mainwindow] "300 120"
windowClose later
finish
