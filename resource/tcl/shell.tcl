# shell.tcl - the target shell's start-up script: what tarlo evaluates
# around its C interpreter (symbol lookups, target calls, events, help)
# and the host procedures a C line may call.
#
# tarlo sources it after attaching; the connection is the current handle
# of the tool-exchange bindings.

# Host procedures a C line may call like target routines.  Their words
# arrive as "0x..." numbers; a string argument arrives as a host string
# handle that stringGet turns back into its text.
set shHostProcs {ld tarloHelp help hostWait exit}

# Events waiting for a call (function-call returns), by call id.
array set shCallRet {}

proc shellInit {isTerminal} {
    global shIsTerminal
    set shIsTerminal $isTerminal
    return
}

proc funcCallsIoSet {} {
    return
}

# CTRL+C while a line runs: the line fails with "interrupted", which the
# shell prints; nothing more to say here.
proc interrupted_Handler {} {
}

# The command that resets the target, for the quit key (CTRL+X).
proc shellName {what} {
    switch -- $what {
        reboot { return shReboot }
        default { return tarlo }
    }
}

proc shReboot {args} {
    puts "Rebooting the target..."
    zpxTargetReset
    return
}

proc __reboot {} {
    shReboot
}

# ---- events ----

# One event: a channel's output is printed as text, a call's return kept
# for the call that waits for it, any other line printed.
proc shEventShow {event} {
    global shCallRet
    set kind [lindex $event 0]
    switch -- $kind {
        ZPX_EVENT_VIO_WRITE {
            set blk [lindex $event 3]
            if {$blk ne ""} {
                puts -nonewline [memBlockGetString $blk]
                memBlockDelete $blk
            }
        }
        ZPX_EVENT_CALL_RET {
            set shCallRet([expr {[lindex $event 1]}]) $event
        }
        default {
            shEventTell [shEventWords $event]
        }
    }
    flush stdout
}

# An event as a user reads it: the server's tools, modules and target in
# words; any other event as it came.
proc shEventWords {event} {
    lassign $event kind a b
    switch -- $kind {
        ZPX_EVENT_TOOL_ATTACH { return "tool $a attached to the target server (id $b)" }
        ZPX_EVENT_TOOL_DETACH { return "tool $a detached from the target server (id $b)" }
        ZPX_EVENT_OBJ_LOADED { return "module $b loaded (id $a)" }
        ZPX_EVENT_OBJ_UNLOADED { return "module $b unloaded (id $a)" }
        ZPX_EVENT_TGT_RESET { return "target reset" }
        ZPX_EVENT_TS_KILLED { return "target server killed" }
    }
    return $event
}

# One line of event news; at the prompt it starts a line of its own (the
# shell then prints the prompt and the typed line again).
proc shEventTell {text} {
    global shAtPrompt shEventTold
    if {[info exists shAtPrompt] && $shAtPrompt} {
        puts ""
        set shEventTold 1
    }
    puts $text
}

# A server that ended is no news at the prompt: the next line that needs
# it tells the user, once.
proc asyncEvtHandle {} {
    if {[catch {
        while {[set e [shAsyncEventGet]] ne ""} {
            shEventShow $e
        }
    } msg opts]} {
        if {[lrange [dict get $opts -errorcode] 0 1] eq {TARLO SERVER_LOST}} {
            return
        }
        return -options $opts $msg
    }
}

proc shEventPoll {} {
    asyncEvtHandle
}

# ---- symbols ----

proc symFindByCName {name} {
    global shHostProcs
    if {[lsearch -exact $shHostProcs $name] >= 0} {
        return [list HOST $name RHS TEXT]
    }
    set s [zpxSymFind -name $name]
    if {$s eq ""} {
        error "$name not found"
    }
    return [list TARGET [lindex $s 1] LHS [lindex $s 2]]
}

# A name written with the target's leading underscore.
proc symFindByOtherName {name} {
    if {[string index $name 0] ne "_"} {
        error "$name not found"
    }
    return [symFindByCName [string range $name 1 end]]
}

proc procListGet {pattern} {
    global shHostProcs
    set r {}
    foreach p $shHostProcs {
        if {[regexp -- $pattern $p]} {
            lappend r $p
        }
    }
    return $r
}

# ---- calls ----

# shFuncCall -int|-float|-double [-argtypes types] address a0 ... a9: the
# routine runs as a call task, whose return event carries the result (a
# float's bits in the low word, a double's in both), taken by the target
# from where the routine's calling convention leaves it.
proc shFuncCall {kind args} {
    global shCallRet shPollInterval
    # "-argtypes TYPES" before the address: the kinds of the argument
    # words (one letter a word), when one of them is not an integer.
    set types {}
    if {[lindex $args 0] eq "-argtypes"} {
        set types [lrange $args 0 1]
        set args [lrange $args 2 end]
    }
    set args [lassign $args addr]
    set id [expr {[zpxFuncCall $kind {*}$types $addr {*}$args]}]
    # The call's identifier is its task: a call the user interrupts is
    # stopped on the target, not left to run on.
    if {[catch {
        set quiet 0
        while {![info exists shCallRet($id)]} {
            set e [shAsyncEventGet]
            if {$e ne ""} {
                shEventShow $e
                # A routine that faults leaves its task stopped: no return
                # will come.
                lassign $e evKind ctxType ctxId vector pc
                if {$evKind eq "ZPX_EVENT_EXCEPTION" && $ctxType == 3 && $ctxId == $id} {
                    error "the routine took exception $vector at $pc: the call is stopped"
                }
                continue
            }
            msleep 5
            # A target that stops answering never tells of the call's end:
            # ask after the call's task once a second.
            if {[incr quiet 5] >= 1000} {
                set quiet 0
                shCallTargetCheck $id
            }
        }
    } msg opts]} {
        catch {zpxContextKill task $id}
        return -options $opts $msg
    }
    set ev $shCallRet($id)
    unset shCallRet($id)
    set lo [expr {[lindex $ev 2] & 0xffffffff}]
    set hi [expr {[lindex $ev 3] & 0xffffffff}]
    if {$kind eq "-int"} {
        return $lo
    }
    if {$kind eq "-float"} {
        binary scan [binary format I $lo] R value
        return $value
    }
    binary scan [binary format II $hi $lo] Q value
    return $value
}

# Fails with the server's error when the target no longer answers for the
# call's task: the link's own error, or, once the server has found the link
# broken (and told TARGET_LINK_DOWN), the target not attached. Any other
# answer (the task running, or just ended with its return event on the way)
# lets the call wait on.
proc shCallTargetCheck {id} {
    if {[catch {zpxContextStatusGet task $id} msg opts]
            && [regexp {\((ZPX_ERR_AGENT_COMMUNICATION_ERROR|ZPX_ERR_AGENT_NO_CONNECTION|ZPX_ERR_SVR_TARGET_NOT_ATTACHED)\)} $msg]} {
        return -options $opts $msg
    }
}

# ---- host procedures ----

# ld [symbols [noAbort [file]]]: loads an object module, showing its
# progress; "ld < file" reaches it as ld 0, 0, "file".
proc ld {args} {
    set file [stringGet [lindex $args 2]]
    if {$file eq "" || $file eq "0x0"} {
        error "usage: ld \[syms\[, noAbort\]\] < file"
    }
    # Each failure names the file: a script loading several modules must
    # tell which of them the server refused.
    if {[catch {ldStart -t 0x4 $file} msg]} {
        # the code alone ("can't read from file") leaves the user to guess
        if {[file isdirectory $file]} {
            append msg ": it is a folder, not an object module"
        }
        error "ld: $file: $msg"
    }
    while 1 {
        set s [ldStatusGet]
        switch -- [lindex $s 0] {
            PROGRESS { msleep 20 }
            BREAK {
                ldCancel
                error "load interrupted"
            }
            DONE {
                set lines [split $s "\n"]
                set head [lindex $lines 0]
                puts "module [lindex $head 1] loaded: text [lindex $head 2],\
                      data [lindex $head 3], bss [lindex $head 4]"
                foreach u [lrange $lines 1 end] {
                    puts "undefined symbol: $u"
                }
                return [lindex $head 1]
            }
            default { error "ld: $file: [lindex $s 1]" }
        }
    }
}

# hostWait milliseconds: waits on the host (an interruptible call).
proc hostWait {ms args} {
    msleep [expr {$ms}]
    return 0
}

# "help", the word a new user tries first, says the same as CTRL+W.
proc help {args} {
    tarloHelp {*}$args
    return 0
}

proc tarloHelp {args} {
    # Called from a C line, it gets argument words ("0x0"): not names.
    set args [lsearch -all -inline -not -regexp $args {^0x[0-9a-fA-F]+$}]
    if {[llength $args] == 0} {
        puts "\nC mode: type C expressions, calls (f a, b) and assignments;"
        puts "\"?\" switches to Tcl mode and back; \"?cmd\" runs one Tcl command;"
        puts "ld < file loads an object module; CTRL+D shows a routine's synopsis;"
        puts "exit (or CTRL+D on an empty line) ends the shell."
        return
    }
    puts "\nNo help for [lindex $args 0]; CTRL+D shows its synopsis."
}
