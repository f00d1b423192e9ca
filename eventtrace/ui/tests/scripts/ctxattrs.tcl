# The context attributes dialog, opened from a context label's menu: one
# row per context (name, identifier, processor) with a ticked box while it
# is shown; a name pattern hides the contexts it matches and chooses their
# rows, a click on a row's box turns it, one on its name does not; OK hides
# what was marked, and the timeline's labels follow.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc jvHelpFilePathGet {} { return /opt/help/jevron.hlp }

set log [file join $env(HOME) nested.jvr]
exec python3 $env(JV_GENERATOR) scenario nested_interrupts -o $log
dllLoad jevron.dll
set hwnd [dict get [openedFrame $log] hwnd]
wsTest idle

proc dialog {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Context Attributes" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
proc cells {d} { return [dict get [wsTest dump [wsTest item $d 1088]] cells] }
# the visible labels' names, top to bottom
proc labels {} { return [lmap l [lsort -integer -index 1 [contextLabels $::hwnd]] {lindex $l 0}] }
# The boxes of the rows as X shows them: "shown" where a row's box holds
# black ink (a tick in a black frame), "hidden" where it holds none (an
# empty grey frame); the boxes stand in the first 20 pixels of each row.
proc boxes {d name} {
    wsTest idle
    lassign [grabTop $d $name] w h data tx ty
    set list [wsTest item $d 1088]
    set info [wsTest dump $list]
    lassign [screenOf $list 0 0] lx ly
    set out {}
    for {set r 0} {$r < [llength [dict get $info cells]]} {incr r} {
        set top [expr {$ly - $ty + [dict get $info rowtop] + $r * [dict get $info rowheight]}]
        set ink [countPixels $data $w [expr {$lx - $tx + 2}] $top 20 [dict get $info rowheight] {$r + $g + $b == 0}]
        lappend out [expr {$ink ? "shown" : "hidden"}]
    }
    return $out
}
# a point of row `row`, dx pixels in from the list's left
proc rowPoint {d row dx} {
    set info [wsTest dump [wsTest item $d 1088]]
    return [list $dx [expr {[dict get $info rowtop] + $row * [dict get $info rowheight] + [dict get $info rowheight] / 2}]]
}

proc inspect {} {
    set d [dialog]
    if {$d eq ""} { set ::seen "no dialog"; return }
    lappend ::seen [cells $d] [boxes $d context-attributes]
    # F1 on the list asks for the list's own help topic
    wsTest key [wsTest item $d 1088] F1
    lappend ::seen [lrange [lindex [wsTest help] end] 0 1]
    # the pattern (its field has the focus), then Hide
    wsTest click [wsTest item $d 1074] 5 5
    wsTest type [wsTest item $d 1074] "t*"
    wsTest click [wsTest item $d 1089] 5 5
    # INT3's box turned, INT8's name clicked (nothing turns)
    set list [wsTest item $d 1088]
    wsTest click $list {*}[rowPoint $d 1 10]
    wsTest click $list {*}[rowPoint $d 0 60]
    wsTest click [wsTest item $d 1074] 5 5
    lappend ::seen [boxes $d context-attributes-marked]
    wsTest click [wsTest item $d 1105] 5 5
}
set ::seen {}
check "all labels at first" [labels] {INT8 INT3 tB tA idle}
after 0 inspect
wsTest answer popup 32942
wsTest rclick [labelHwnd $hwnd 0] 5 5
wsTest idle
lassign $::seen rows before help after
# the generator's contexts: interrupt levels 8 and 3, tasks 0x200 and 0x100, idle
check "one row a context" $rows {{INT8 0x00000008 0} {INT3 0x00000003 0} {tB 0x00000200 0} {tA 0x00000100 0} {idle 0xffffffff 0}}
check "every box ticked at first" $before {shown shown shown shown shown}
check "help on the list from the scripts' help file" $help {/opt/help/jevron.hlp 12}
check "t* hidden, INT3's box turned, INT8 untouched" $after {shown hidden hidden hidden shown}
check "the dialog is gone" [dialog] ""
check "OK hid them on the timeline" [labels] {INT8 idle}
finish
