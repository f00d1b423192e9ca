# "Context State..." of the timeline's menu on a generator log: the
# context whose row is nearest the point, the state in effect at the time
# under it (set by the event before the first at or after that time; the
# first event's own before it), when that state began and how long it
# lasted, worked out by hand from the generator's events (tA: dispatched
# at 20 ms, LOCK at 22, UNLOCK at 23; idle: IDLE at 10, taskLock at 12,
# switched away at 20, IDLE again at 30, the log's end), and the time of
# the point: its logical x (0.1 mm from the graph's left edge) times the
# seconds a unit.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}
openIdleLog
proc xAt {t} { return [xOf $t 0.005 0.030] }
proc tOf {x} { return [expr {0.005 + ([lp $x] - [lp 100]) * (0.025 / double([lp $::tw] - [lp 100]))}] }

proc pointDialog {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Context State" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
# the fields context, state, began, lasted, point of the dialog the menu
# opens at x, y, then Close
proc statePoint {x y} {
    set ::seen "no dialog"
    after 0 {
        set d [pointDialog]
        if {$d ne ""} {
            set ::seen [lmap id {1070 1071 1072 1099 1100} { dict get [wsTest dump [wsTest item $d $id]] text }]
            grabTop $d context-point
            wsTest click [wsTest item $d 1107] 5 5
        }
    }
    wsTest answer popup 32941
    wsTest rclick $::twin $x $y
    wsTest idle
    return $::seen
}
proc ms {t} { return [format "%.6g ms" [expr {$t * 1000}]] }

wsTest idle
foreach {what t y want} {
    "tA executing after its dispatch" 0.0215 62 {tA executing {20 ms} {2 ms}}
    "tA locked" 0.0225 57 {tA locked {22 ms} {1 ms}}
    "before tA's first event: the first's state" 0.015 64 {tA executing {20 ms} {2 ms}}
    "idle switched away: not running" 0.025 88 {idle ready {20 ms} {10 ms}}
    "idle's first state, up to the next event" 0.0105 93 {idle executing {10 ms} {2 ms}}
} {
    set x [xAt $t]
    set got [statePoint $x $y]
    check "$what" [lrange $got 0 3] $want
    check "$what: the point's time" [lindex $got 4] [ms [tOf $x]]
}
check "the dialog closed" [pointDialog] ""
finish
