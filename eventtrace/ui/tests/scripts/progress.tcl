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

# A job tells its progress through globals, followed at its checkpoints
# (every few hundred commands): the two texts, and a bar hidden while the
# place is 0 and shown from 1, filled by its share of the range.
proc passCheckpoint {} { for {set k 0} {$k < 600} {incr k} {} }
proc barState {} {
    set d [progressDialog]
    set state {}
    foreach id {1073 1084 1085} {
        set item [wsTest dump [wsTest item $d $id]]
        lappend state [expr {$id == 1073 ? [dict get $item visible] : [dict get $item text]}]
    }
    return $state
}
# the bar's navy pixels along its middle row, inside its frame
proc barFill {name} {
    set d [progressDialog]
    waitPlaced $d
    lassign [grabTop $d $name] w h data tx ty
    set bar [wsTest item $d 1073]
    lassign [screenOf $bar 0 0] bx by
    lassign [dict get [wsTest dump $bar] rect] - - bw bh
    return [list [expr {$bw - 4}] [countPixels $data $w [expr {$bx - $tx + 2}] [expr {$by - $ty + $bh / 2}] [expr {$bw - 4}] 1 {$r == 0 && $g == 0 && $b == 128}]]
}
set ::seen {}
jvProgressDialog {
    passCheckpoint
    lappend ::seen [barState]
    set __text1 "Counting"
    set __text2 "the first part"
    set __progressMax 0x14
    passCheckpoint
    lappend ::seen [barState]
    set __progressNow 5
    passCheckpoint
    lappend ::seen [barState]
    lappend ::seen [barFill progress-bar]
}
lassign $::seen start texts shown fill
check "at the start: the bar hidden, no texts" $start {0 {} {}}
check "the texts follow, the bar stays hidden at 0" $texts {0 Counting {the first part}}
check "from 1 the bar shows" $shown {1 Counting {the first part}}
lassign $fill inside navy
check "filled by 5 of 0-20" $navy [expr {$inside * 5 / 20}]
finish
