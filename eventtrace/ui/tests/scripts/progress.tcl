# A long script run by jvProgressDialog, cancelled by a click of the
# pointer on its dialog's Cancel: the script fails with "Cancel" at its next
# command and the dialog goes; the next job runs to its end.
source [file join $env(WS_SCRIPTS) check.tcl]
dllLoad jevron.dll

proc progressDialog {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Progress" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
# Once the dialog is where X shows it: a screenshot, then the pointer
# clicks the middle of its Cancel (run from inside the job, which is what
# keeps the window thread busy).
proc clickCancel {} {
    set d [progressDialog]
    if {$d eq "" || [catch {waitPlaced $d}]} { return 0 }
    grabTop $d progress-dialog
    set b [wsTest item $d 1111]
    lassign [dict get [wsTest dump $b] rect] bx by bw bh
    lassign [screenOf $b [expr {$bw / 2}] [expr {$bh / 2}]] sx sy
    # (the click is handled inside xclick, and the job fails right there)
    set ::clicked 1
    xclick $sx $sy
    return 1
}

set ::clicked 0
set code [catch {jvProgressDialog {
    for {set ::i 0} {$::i < 2000000} {incr ::i} {
        if {!$::clicked && $::i % 500 == 0} { set ::clicked [clickCancel] }
    }
    set ::i
}} result]
check "the click reached the dialog" $::clicked 1
check "the job failed with Cancel" [list $code $result] {1 Cancel}
check "before its end" [expr {$::i < 2000000}] 1
check "the dialog is gone" [progressDialog] ""
check "the next job runs to its end" [jvProgressDialog {set n 0; for {set k 0} {$k < 2000} {incr k} {incr n}; set n}] 2000
finish
