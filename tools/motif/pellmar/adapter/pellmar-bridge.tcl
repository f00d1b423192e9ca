# pellmar-bridge: gdb's remote protocol on standard input and output,
# served through a target server's tool-exchange procedures, for one task
# of the target. Run by pellmar-gdb's "pellmar-target" command as
#     target remote | zpxtcl pellmar-bridge.tcl SERVER ENTRY
# The task is created at ENTRY and stops there before its first instruction.
# PowerPC registers: r0-r31, then f0-f31 (not available), pc, msr, cr, lr,
# ctr, xer, fpscr; the target's integer-unit order is r0-r31 msr lr ctr pc cr xer.

lassign $argv server entry
fconfigure stdin -translation binary -buffering none
fconfigure stdout -translation binary -buffering none

proc log {text} { puts stderr "pellmar-bridge: $text" }

proc packet {} {
    # Skips acknowledgements and anything before "$"; answers "" at end.
    while {1} {
        set c [read stdin 1]
        if {$c eq ""} { return -code error eof }
        if {$c eq "\x03"} { return "\x03" }
        if {$c eq "\$"} break
    }
    set data ""
    while {[set c [read stdin 1]] ne "#"} {
        if {$c eq ""} { return -code error eof }
        append data $c
    }
    read stdin 2
    puts -nonewline stdout +
    return $data
}

proc reply {data} {
    set sum 0
    foreach ch [split $data ""] { set sum [expr {($sum + [scan $ch %c]) & 0xff}] }
    puts -nonewline stdout [format "\$%s#%02x" $data $sum]
    # The acknowledgement.
    read stdin 1
}

proc hexbytes {words} {
    set s ""
    foreach w $words { append s [format %08x [expr {$w & 0xffffffff}]] }
    return $s
}

proc regs {} {
    global task
    set iu [memBlockGet -l [zpxRegsGet task $task iu 0 152]]
    set g [hexbytes [lrange $iu 0 31]]
    append g [string repeat x [expr {32 * 16}]]
    lassign [lrange $iu 32 37] msr lr ctr pc cr xer
    append g [hexbytes [list $pc $msr $cr $lr $ctr $xer]] xxxxxxxx
    return $g
}

proc memory {addr len} {
    if {[catch {memBlockGet -b [zpxMemRead $addr $len]} bytes]} { return E01 }
    set s ""
    foreach b $bytes { append s [format %02x [expr {$b & 0xff}]] }
    return $s
}

# Waits for the task's next stop; answers the stop reply.
proc waitStop {} {
    global task
    for {set i 0} {$i < 600} {incr i} {
        set ev [zpxEventGet]
        if {$ev eq ""} { after 50; continue }
        switch -glob -- $ev {
            "ZPX_EVENT_TEXT_ACCESS *" { return S05 }
            "*EXIT*" { return W00 }
        }
    }
    return S02
}

set breaks [dict create]
if {[catch {
    zpxToolAttach $server pellmar-bridge
    set start [zpxEventpointAdd tacc $entry any 0 stop 0 0 0]
    while {[zpxEventGet] ne ""} {}
    set task [zpxContextCreate task tDebug 100 FP_TASK 0 0x4000 $entry 0 0]
    waitStop
    zpxEventpointDelete $start
} err]} {
    log "cannot start a task at $entry on $server: $err"
    exit 1
}

while {![catch {packet} p]} {
    switch -regexp -matchvar m -- $p {
        {^qSupported} { reply "PacketSize=1000" }
        {^\?$} { reply S05 }
        {^g$} { reply [regs] }
        {^m([0-9a-f]+),([0-9a-f]+)$} { reply [memory 0x[lindex $m 1] 0x[lindex $m 2]] }
        {^[Zz]0,([0-9a-f]+),} {
            set a [expr {"0x[lindex $m 1]"}]
            if {[string index $p 0] eq "Z"} {
                dict set breaks $a [zpxEventpointAdd tacc $a task $task stop 0 0 0]
            } elseif {[dict exists $breaks $a]} {
                zpxEventpointDelete [dict get $breaks $a]
                dict unset breaks $a
            }
            reply OK
        }
        {^c} { while {[zpxEventGet] ne ""} {}; zpxContextCont task $task; reply [waitStop] }
        {^s} { while {[zpxEventGet] ne ""} {}; zpxContextStep $task; reply [waitStop] }
        {^H[gc]} { reply OK }
        {^k$} { catch {zpxContextKill $task}; exit 0 }
        {^D} { reply OK; catch {zpxContextKill $task}; exit 0 }
        default { reply "" }
    }
}
catch {zpxContextKill $task}
