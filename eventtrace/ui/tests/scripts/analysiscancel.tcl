# A long run of the CPU pack goes on a worker under the "Progress" dialog;
# its Cancel, clicked by the pointer while the pack runs, stops the run and
# leaves no results to export; a run left to its end has them.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}

set big [file join $env(HOME) big.jvr]
exec python3 $env(JV_GENERATOR) large --records 200000 --repeat-to-mb 16 -o $big
dllLoad jevron.dll
set hwnd [dict get [openedFrame $big] hwnd]
wsTest idle

proc topTitled {title} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq $title && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
proc item {id} { return [wsTest item [topTitled Analysis] $id] }
proc button {id} { return [list [prop [item $id] text] [prop [item $id] enabled]] }
proc press {id} { wsTest click [item $id] 5 5 }

proc inspect {} {
    if {[topTitled Analysis] eq ""} { lappend ::seen "no dialog"; return }
    # the middle of the progress dialog's Cancel, in its own coordinates
    asideStart [file join $::env(JV_SCRIPTS) .. clickwhenshown.py] [pid] Progress 130 98
    asideReady watching
    wsTest answer msgbox ok
    press 1093
    lappend ::seen [asideWait] [button 1097] [topTitled Progress] [wsTest msgbox]
    press 1093
    lappend ::seen [button 1097] [topTitled Progress]
    press 1104
}
set ::seen {}
after 0 inspect
jvAnalyze
lassign $::seen clicked cancelled progressAfterCancel cancelBox whole progressAfterRun
check "the click came while the pack ran" $clicked clicked
check "a cancelled run leaves nothing to export" $cancelled {{Export to Excel...} 0}
check "its dialog is gone" $progressAfterCancel ""
# the run stopped part-way: the click came a quarter of a second into a run
# of seconds, and the worker stops at the pack's next event, far before
# the end of the log (a run that went on to the end stops at its last event)
lassign [jvEventBaseCommand] cmd handle
lassign [jvEventBaseEval $handle $cmd interval] first last
set at ""
checkMatch "the user is told where it stopped" $cancelBox "Analysis cancelled at * s."
regexp {at (\S+) s\.} $cancelBox -> at
check "stopped well before the log's end" [expr {[string is double -strict $at] && $at < $first + 0.9 * ($last - $first)}] 1
check "a whole run has results" $whole {{Export to Excel...} 1}
check "and its dialog is gone" $progressAfterRun ""
finish
