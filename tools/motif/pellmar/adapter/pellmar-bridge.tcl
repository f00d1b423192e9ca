# pellmar-bridge: gdb's remote protocol on standard input and output,
# served through a target server's tool-exchange procedures, for one task
# of the target. Run by pellmar-gdb's "pellmar-target" command as
#     target remote | zpxtcl pellmar-bridge.tcl SERVER ENTRY [ARG...]
# The task is created at ENTRY with the arguments (at most ten words) and
# stops there before its first instruction.
# PowerPC registers: r0-r31, then f0-f31 (not available), pc, msr, cr, lr,
# ctr, xer, fpscr; the target's integer-unit order is r0-r31 msr lr ctr pc cr xer.

lassign $argv server entry
set taskArgs [lrange $argv 2 11]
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

# Bytes as gdb's hexadecimal pairs into a new memory block of the target's
# order; the block's name.
proc blockOf {bytes} {
    set b [memBlockCreate -B [llength $bytes]]
    if {[llength $bytes] > 0} { memBlockSet -b $b 0 {*}$bytes }
    return $b
}

proc hexToBytes {hex} {
    set bytes {}
    foreach {h l} [split $hex ""] { lappend bytes [expr "0x$h$l"] }
    return $bytes
}

# M and X: writes target memory; OK, or gdb's error reply when the server
# refuses (gdb then says it cannot access the memory).
proc memoryWrite {addr bytes} {
    if {[llength $bytes] == 0} { return OK }
    set b [blockOf $bytes]
    set rc [catch {zpxMemWrite $b $addr} err]
    memBlockDelete $b
    if {$rc} { log "memory write at $addr refused: $err"; return E01 }
    return OK
}

# X's binary data: "}" escapes the byte after it (xor 0x20).
proc unescape {data} {
    set bytes {}
    set esc 0
    foreach ch [split $data ""] {
        set c [scan $ch %c]
        if {$esc} { lappend bytes [expr {$c ^ 0x20}]; set esc 0 } elseif {$c == 0x7d} { set esc 1 } else { lappend bytes $c }
    }
    return $bytes
}

# gdb's register number -> the word of the target's integer-unit block;
# f0-f31 and fpscr (32-63, 70) are not kept there.
proc iuWord {n} {
    if {$n < 32} { return $n }
    switch -- $n {
        64 { return 35 }
        65 { return 32 }
        66 { return 36 }
        67 { return 33 }
        68 { return 34 }
        69 { return 37 }
    }
    return -1
}

# Writes words of the integer-unit block from offset `word` on.
proc regsWrite {word bytes} {
    global task
    set b [blockOf $bytes]
    set rc [catch {zpxRegsSet task $task iu [expr {$word * 4}] [llength $bytes] $b} err]
    memBlockDelete $b
    if {$rc} { log "register write refused: $err"; return E01 }
    return OK
}

# P n=value: one register.
proc registerWrite {n hex} {
    set w [iuWord $n]
    if {$w < 0 || [string length $hex] != 8} { return E01 }
    return [regsWrite $w [hexToBytes $hex]]
}

# G: the whole layout of "g"; the integer unit's words are written, the
# floating-point part ("x" or not) is not kept by the target and left.
proc registersWrite {hex} {
    if {[string length $hex] < 32 * 8 + 32 * 16 + 6 * 8} { return E01 }
    set r [string range $hex 0 [expr {32 * 8 - 1}]]
    set rest [string range $hex [expr {32 * 8 + 32 * 16}] end]
    foreach name {pc msr cr lr ctr xer} {
        set $name [string range $rest 0 7]
        set rest [string range $rest 8 end]
    }
    if {[string first x "$r$pc$msr$cr$lr$ctr$xer"] >= 0} { return E01 }
    return [regsWrite 0 [hexToBytes "$r$msr$lr$ctr$pc$cr$xer"]]
}

proc memory {addr len} {
    if {[catch {memBlockGet -b [zpxMemRead $addr $len]} bytes]} { return E01 }
    set s ""
    foreach b $bytes { append s [format %02x [expr {$b & 0xff}]] }
    return $s
}

# The stop reply an event of the tool's stands for, or "" for one that is
# not about the task: its breakpoints' hits stop it (S05); its end, which
# the event point made at the start reports with the routine's result,
# ends the program with that result's low byte as its exit status.
proc stopOf {ev} {
    global task
    lassign $ev kind ctxType ctxId value
    if {$ctxId != $task} { return "" }
    switch -- $kind {
        ZPX_EVENT_TEXT_ACCESS { return S05 }
        ZPX_EVENT_CTX_EXIT {
            set ::taskEnded 1
            return [format W%02x [expr {$value & 0xff}]]
        }
    }
    return ""
}

proc pollStop {} {
    while {[set ev [zpxEventGet]] ne ""} {
        set r [stopOf $ev]
        if {$r ne ""} { set ::stopReply $r; return }
    }
    set ::pollTimer [after 50 pollStop]
}

# While the task runs the only byte gdb sends is its interrupt (Ctrl+C in
# the debugger): the task is suspended and reported stopped by SIGINT.
# gdb gone ends the task with the bridge.
proc interruptRead {} {
    global task
    set c [read stdin 1]
    if {$c eq "" && [eof stdin]} {
        catch {zpxContextKill task $task}
        exit 0
    }
    if {$c eq "\x03"} {
        if {[catch {zpxContextSuspend task $task} err]} {
            log "the task could not be stopped: $err"
        } else {
            set ::suspended 1
            set ::stopReply S02
        }
    }
}

# Waits for the task's next stop, however long it runs, or for gdb's
# interrupt; answers the stop reply. A stop is never made up: gdb asks
# the stopped task's registers next.
proc waitStop {} {
    set ::stopReply ""
    fileevent stdin readable interruptRead
    pollStop
    if {$::stopReply eq ""} { vwait ::stopReply }
    fileevent stdin readable {}
    catch {after cancel $::pollTimer}
    return $::stopReply
}

# c: a task stopped at a breakpoint goes on (zpxContextCont), one that an
# interrupt suspended is resumed; a step leaves it as it was.
proc resume {} {
    global task
    set ok [expr {![catch {zpxContextCont task $task}]}]
    if {$::suspended} {
        if {![catch {zpxContextResume task $task}]} { set ok 1 }
        set ::suspended 0
    }
    return $ok
}

set breaks [dict create]
if {[catch {
    zpxToolAttach $server pellmar-bridge
    set start [zpxEventpointAdd tacc $entry any 0 stop 0 0 0]
    while {[zpxEventGet] ne ""} {}
    set task [zpxContextCreate task tDebug 100 FP_TASK 0 0x4000 $entry 0 0 {*}$taskArgs]
    set suspended 0
    set taskEnded 0
    waitStop
    zpxEventpointDelete $start
    zpxEventpointAdd cexit 0 task $task notify 0 0 0
} err]} {
    log "cannot start a task at $entry on $server: $err"
    exit 1
}

# A request the server fails (the task gone, a register it has not) is
# gdb's error reply, never the bridge's end.
proc serve {p} {
    global task breaks
    switch -regexp -matchvar m -- $p {
        {^qSupported} { reply "PacketSize=1000" }
        {^\?$} { reply S05 }
        {^g$} { reply [regs] }
        {^m([0-9a-f]+),([0-9a-f]+)$} { reply [memory 0x[lindex $m 1] 0x[lindex $m 2]] }
        {^M([0-9a-f]+),([0-9a-f]+):([0-9a-f]*)$} {
            reply [memoryWrite 0x[lindex $m 1] [hexToBytes [lindex $m 3]]]
        }
        {^X([0-9a-f]+),([0-9a-f]+):} {
            set bytes [unescape [string range $p [expr {[string first : $p] + 1}] end]]
            if {[llength $bytes] != [expr {"0x[lindex $m 2]"}]} { reply E01 } else {
                reply [memoryWrite 0x[lindex $m 1] $bytes]
            }
        }
        {^P([0-9a-f]+)=([0-9a-f]+)$} { reply [registerWrite [expr {"0x[lindex $m 1]"}] [lindex $m 2]] }
        {^G([0-9a-fx]+)$} { reply [registersWrite [lindex $m 1]] }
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
        {^c} {
            while {[zpxEventGet] ne ""} {}
            if {![resume]} { reply E01 } else { reply [waitStop] }
        }
        {^s} { while {[zpxEventGet] ne ""} {}; zpxContextStep $task; reply [waitStop] }
        {^H[gc]} { reply OK }
        {^k$} { catch {zpxContextKill $task}; exit 0 }
        {^D} { reply OK; catch {zpxContextKill $task}; exit 0 }
        default { reply "" }
    }
}

while {![catch {packet} p]} {
    if {[catch {serve $p} err]} {
        log $err
        reply E01
    }
}
if {!$taskEnded} { catch {zpxContextKill $task} }
