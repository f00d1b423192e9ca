# The display-control dialog (filterEvents) on a generator log's timeline,
# driven through its check boxes, class list and buttons: switching task
# switch lines off takes them off the picture (pixels at x from the event
# times) at Apply, non-executing states off is what jvHideNonExecEvents
# then says, Cancel after Apply keeps
# what was applied; an event class switched off keeps its events from the
# mouse, and the dialog shows the options and classes as last applied;
# interrupt switch lines come with their box.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}
proc jvHelpFilePathGet {} { return /opt/help/jevron.hlp }

openIdleLog
set v0 0.005; set v1 0.030
proc xAt {t} { return [xOf $t $::v0 $::v1] }

proc dialog {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Display Control" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
# the four boxes 1012-1015, checked or not; the list's names and the rows chosen
proc boxes {d} { lmap id {1012 1013 1014 1015} { dict get [wsTest dump [wsTest item $d $id]] check } }
proc classes {d} {
    set l [wsTest dump [wsTest item $d 1061]]
    return [list [dict get $l items] [dict get $l selected]]
}
proc press {d id} { wsTest click [wsTest item $d $id] 5 5; wsTest idle }
proc pickRow {d row} {
    set l [wsTest item $d 1061]
    set h [dict get [wsTest dump $l] itemheight]
    wsTest click $l 20 [expr {$row * $h + $h / 2}]
    wsTest idle
}
# runs `steps` while the modal dialog that filterEvents opens is up
proc withDialog {steps} {
    set ::steps $steps
    set ::seen {}
    after 0 {
        set d [dialog]
        if {$d eq ""} { set ::seen "no dialog" } else { eval $::steps }
    }
    filterEvents
    wsTest idle
}

set switchLine {0 255 0}; set black {0 0 0}
set sx [xAt 0.02]
wsTest idle
grab dispctrl-before
set mid [expr {([rowY 0] + [rowY 1]) / 2}]
check "the switch line at first" [px $sx $mid] $switchLine
check "non-executing states shown at first" [jvHideNonExecEvents] 0

# task switches off, Apply: the line goes while the dialog is up; Cancel keeps it so
withDialog {
    lappend ::seen [boxes $d] [classes $d]
    # help: F1 on a box asks for the box's topic; the title bar offers help
    wsTest key [wsTest item $d 1012] F1
    lappend ::seen [lrange [lindex [wsTest help] end] 0 1] [expr {[lindex [prop $d style] 1] & 0x400}]
    press $d 1014
    press $d 1016
    grab dispctrl-applied
    lappend ::seen [px $::sx $::mid] [boxes $d]
    grabTop $d dispctrl-dialog
    press $d 1110
}
lassign $seen first firstClasses help helpStyle afterApply applied
check "help on a box" $help {/opt/help/jevron.hlp 12}
check "a help button in the title bar" $helpStyle [expr {0x400}]
check "the options at first" $first {1 1 1 0}
# in the order of the classes' keys: interrupt, kernel, object, syscall, ud
check "every class listed and shown" $firstClasses \
    {{Interrupts Kernel {Object events} {System calls} {User events}} {0 1 2 3 4}}
check "the line gone at Apply" $afterApply $black
check "the box unchecked" $applied {1 1 0 0}
check "the dialog closed" [dialog] ""
grab dispctrl-cancelled
check "Cancel after Apply keeps what was applied" [px $sx $mid] $black

# non-executing states off and the system calls' class off, OK
set xl [xAt 0.012]
xclick {*}[screenOf $twin $xl [rowY 1]]
check "the system call (taskLock) picked while its class is on" [status] "Time 0.012s"
withDialog {
    lappend ::seen [boxes $d]
    press $d 1013
    pickRow $d 3
    lappend ::seen [classes $d]
    press $d 1109
}
lassign $seen reopened chosen
check "the dialog shows what was applied" $reopened {1 1 0 0}
check "the class row taken off" [lindex $chosen 1] {0 1 2 4}
check "non-executing states hidden" [jvHideNonExecEvents] 1
xclick {*}[screenOf $twin [xAt 0.015] 200]
xclick {*}[screenOf $twin $xl [rowY 1]]
check "the system call not picked with its class off" [status] ""
# nor drawn: the L of the task lock (its first column, idle's row)
proc taskLockPixel {name} {
    grab $name
    set lx [expr {int((0.012 - $::v0) / (($::v1 - $::v0) / double([lp $::tw] - [lp 100]))) - 10}]
    return [px [devX $lx] [expr {[devY [expr {-160 + 10}]] - 1}]]
}
check "its icon gone" [taskLockPixel dispctrl-class-off] $black

# and on again: picked again, the options as left
withDialog {
    lappend ::seen [boxes $d] [classes $d]
    pickRow $d 3
    press $d 1109
}
lassign $seen options again
check "the options as left" $options {1 0 0 0}
check "the class still off when reopened" [lindex $again 1] {0 1 2 4}
xclick {*}[screenOf $twin $xl [rowY 1]]
check "picked again with its class on" [status] "Time 0.012s"
check "and drawn again" [taskLockPixel dispctrl-class-on] {255 0 255}

# interrupt switch lines, off at first, on a log with nested interrupts:
# the entry of level 8 at 10 ms switches from tA, that of level 3 at 11
# ms from level 8; their lines come with the box 1015
set nlog [file join $env(HOME) nested.jvr]
exec python3 $env(JV_GENERATOR) scenario nested_interrupts -o $nlog
set hwnd [dict get [openedFrame $nlog] hwnd]
timelinePlace $hwnd
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
wsTest idle
# rows: INT8, INT3, tB, tA, idle (rowY 0 to 4: 60, 90, 121, 151, 181)
check "the contexts' rows" [jvContextList] {INT8 INT3 tB tA idle}
proc column {t} { lmap y {70 80 100 110 130 140} { px [xAt $t] $y } }
set g {0 255 0}; set k {0 0 0}
grab dispctrl-int-off
check "no interrupt switch lines at first" [concat [column 0.010] [column 0.011]] [lrepeat 12 $k]
withDialog {
    lappend ::seen [boxes $d]
    press $d 1015
    press $d 1109
}
check "the interrupt box unchecked at first" [lindex $seen 0] {1 1 1 0}
grab dispctrl-int-on
check "tA to level 8 at 10 ms: rows 150 up to 60" [column 0.010] [list $g $g $g $g $g $g]
check "level 8 to level 3 at 11 ms: rows 60 to 90" [column 0.011] [list $g $g $k $k $k $k]
finish
