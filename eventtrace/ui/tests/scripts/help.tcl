# Help on an event through the timeline's context menu: the event's text
# holds strings from the target ("[exit 3]" in a task name and in a user
# event's data); the help procedure must get it as one word, with nothing
# in it run.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]

set log [file join $env(HOME) strings.jvr]
# time base, configuration, a task named "t[exit 3]", a user event of that
# task at 10 ms whose data is "[exit 3]", then a switch away at 20 ms
exec python3 $env(JV_GENERATOR) raw -o $log 4::90,1000,9999,0,0,0 0::7,1,90,0x100,0 \
    {3::0,100,0,0x100,len,s=t[exit 3]} {40007:10:0x1000,len,s=[exit 3]} 56:20:
set ::helpShown {}
proc jevronHelpShow {args} { set ::helpShown $args }
proc intervalChanged {interval} { set ::interval $interval }

dllLoad jevron.dll
check "open" [jvTargetDocCreate $log] ""
set frame ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Jevron - strings.jvr"} { set frame $top }
}
set timeline [timelineOf $frame]
set tw [lindex [dict get $timeline rect] 2]
set twin [dict get $timeline hwnd]
lassign [jvEventBaseCommand] cmd handle
lassign [jvEventBaseEval $handle $cmd interval] v0 v1
set ctx [lsearch -exact [jvContextList] {t[exit 3]}]
check "the task's row" [expr {$ctx >= 0}] 1
# the user event's place: its time's x on its context's row line (its
# icon, the default user event's, stands there)
set x [xOf 0.010 $v0 $v1]
set y [rowY $ctx]
wsTest idle

# right button on the event, "Help on Event" from the menu
wsTest answer popup 32916  ;# Help on Event
wsTest rclick $twin $x $y
wsTest idle
check "help got one word" [llength $::helpShown] 1
checkMatch "the event's text as it stands" [lindex $::helpShown 0] {t\[exit 3\]: user7 0.01 *}

# the legend's help, and the menu's zoom about the point
wsTest answer popup 32915  ;# Help on Legend
wsTest rclick $twin $x $y
wsTest idle
check "legend" $::helpShown Legend
wsTest answer popup 32912  ;# Zoom In
wsTest rclick $twin $x $y
wsTest idle
# the menu point's time (0.010, within a pixel) is the new centre, the
# start kept in the log
lassign $::interval z0 z1
set half [expr {($v1 - $v0) / 2}]
set want [expr {max(0.010 - $half / 2, $v0)}]
check "zoomed to half the width" [format %.6f [expr {$z1 - $z0}]] [format %.6f $half]
check "about the point" [expr {abs($z0 - $want) <= 2 * ($v1 - $v0) / ($tw - 100)}] 1
finish
