# A log loads under its progress dialog. The dialog's Cancel, clicked by the
# pointer while the load runs, stops it: no document opens, no message box,
# and the failure says the load was aborted. A log loaded to its end opens
# as before, and the dialog is gone either way.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
dllLoad jevron.dll

proc documents {} {
    set n 0
    foreach top [wsTest dump] {
        if {[string match "Jevron - *" [dict get $top text]] && [dict get $top visible]} { incr n }
    }
    return $n
}
proc loadDialogs {} {
    set n 0
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Loading Event Log" && [dict get $top visible]} { incr n }
    }
    return $n
}

# a log that loads for a second or more even with every processor free (a
# parallel load reads some 0.5 GB a second): its dialog shows after a quarter
set big [file join $env(HOME) big.jvr]
exec python3 $env(JV_GENERATOR) large --records 200000 --repeat-to-mb 640 -o $big
# the middle of the Cancel button, in the dialog's own coordinates
# (Debian's own Python, which has the X library)
asideStart [file join $env(JV_SCRIPTS) .. clickwhenshown.py] [pid] "Loading Event Log" 190 112
asideReady watching
# nothing of the script runs while the worker fills the event base, though
# the dialog's events are served: a timer due at once waits for the end
set ::loading 1
after 0 {set ::timerRanDuringLoad $::loading}
set code [catch {jvTargetDocCreate $big} result options]
set ::loading 0
check "the click came while the log loaded" [asideWait] clicked
check "a cancelled load fails" [list $code $result] {1 {cannot open file}}
check "saying it was aborted" [expr {$code ? [dict get $options -errorcode] : ""}] {JEVRON OPEN Aborted}
check "no document opened" [documents] 0
check "the dialog is gone" [loadDialogs] 0
waitFor "the script's timer" {[info exists ::timerRanDuringLoad]}
check "the script's timer ran after the load" $::timerRanDuringLoad 0

set small [file join $env(HOME) small.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $small
openedFrame $small
check "a whole load opens its document" [documents] 1
check "and its dialog is gone" [loadDialogs] 0
finish
