# Start-up script of pellmar, the debugger front end. The program gives the
# commands downtcl, markSet, sourceContextDisplay...; this file gives the
# menus and the tool bar, the handling of the debugger's messages and the
# disassembly that the code view asks for.

# The menu items and tool-bar buttons that run the program: grey while it
# runs (its input is the terminal pane then, where they would type).
set pellmarRunControls {run continue step next finish cont}

proc pellmarRunControlsSet {on} {
    global pellmarRunControls
    catch {controlsSensitiveSet $on {*}$pellmarRunControls}
}

# A message from the debugger: where the program stopped, that it runs or
# ended, and break points made, changed or deleted.
proc protocolMessageHandler {args} {
    set kind [lindex $args 0]
    switch -- $kind {
        stopped {
            pellmarRunControlsSet 1
            lassign $args - path line addr reason
            if {$path eq "nil"} {
                markSet here here nil 0 $addr
                sourceContextDisplay nil 0 $addr
                debugStatusSet "Stopped at $addr ($reason)"
            } else {
                markSet here here [file tail $path] $line $addr
                sourceContextDisplay $path $line $addr
                debugStatusSet "Stopped at [file tail $path]:$line ($reason)"
            }
        }
        running {
            markDelete here
            debugStatusSet "Running"
            pellmarRunControlsSet 0
        }
        exited {
            pellmarRunControlsSet 1
            markDelete here
            debugStatusSet "Program exited with status [lindex $args 1]"
        }
        break {
            lassign $args - number type path line addr
            markSet break$number $type [file tail $path] $line $addr
        }
        breakdel {
            markDelete break[lindex $args 1]
        }
        default {
            debugStatusSet [join $args]
        }
    }
}

# Disassembly of [start, end) for the code view: "start end {lines}".
# Target memory comes from the target server when one is attached
# (pellmarTargetServer, from the X resource targetServer); host programs
# are disassembled by the debugger.
proc disassembleRange {start end} {
    global pellmarTargetServer
    if {[info exists pellmarTargetServer] && $pellmarTargetServer ne ""} {
        return [pellmarTargetDisassemble $start $end]
    }
    return [string trim [downtcl disassemble $start $end]]
}

# The target server named by the X resource targetServer: its memory is
# what the code view shows for target addresses.
if {[info exists pellmarTargetServer] && $pellmarTargetServer ne ""} {
    if {[catch {zpxToolAttach $pellmarTargetServer pellmar} err]} {
        puts stderr "pellmar: cannot attach to $pellmarTargetServer: $err"
        # Started from the launcher nobody reads standard error: the
        # window says it too, or target memory silently came from gdb.
        debugStatusSet "Target server $pellmarTargetServer not attached: $err"
        set pellmarTargetServer ""
    }
}

# Target memory through the server's disassembly, in the form the code
# view reads: "start end {{0xADDR <label>:<tab>text} ...}".
proc pellmarTargetDisassemble {start end} {
    set lines {}
    set last $start
    foreach row [split [string trim [zpxMemDisassemble -address $start 0 $end]] \n] {
        lassign $row label size addr opcodes text
        set a [expr {"0x$addr"}]
        set where [expr {$label ne "" ? "<$label>" : "<>"}]
        lappend lines [format "%#x %s:\t%s" $a $where $text]
        set last [expr {$a + $size}]
    }
    return [list [format %#x $start] [format %#x $last] $lines]
}

# One gdb command from a button, its output in the terminal pane's status.
proc gdbCommand {args} {
    ttySend "[join $args]\n"
}

proc pellmarModeSet {mode} {
    global srcDisplayMode
    set srcDisplayMode $mode
    if {![catch {markInfo here} here] && $here ne ""} {
        markGoto here
    }
    sourceRedisplay
}

# Break at the line under the pointer (the view's action gives "path line").
proc pellmarBreakAt {where} {
    if {[llength $where] == 2} {
        ttySend "break [file tail [lindex $where 0]]:[lindex $where 1]\n"
    }
}

proc sourceDrop {text args} { pellmarBreakAt $text }
proc sourceDrag {args} {}

if {![catch {menuCreate File F}]} {
    menuButtonCreate File quit Q {ttySend "quit\n"}
    menuCreate Run R
    menuButtonCreate Run run R {gdbCommand run}
    menuButtonCreate Run continue C {gdbCommand continue}
    menuButtonCreate Run step S {gdbCommand step}
    menuButtonCreate Run next N {gdbCommand next}
    menuButtonCreate Run finish F {gdbCommand finish}
    menuCreate View V
    menuButtonCreate View source S {pellmarModeSet 0}
    menuButtonCreate View mixed M {pellmarModeSet 1}
    menuButtonCreate View memory T {pellmarModeSet 2}
}
catch {
    toolBarItemCreate run button {gdbCommand run}
    toolBarItemCreate cont button {gdbCommand continue}
    toolBarItemCreate step button {gdbCommand step}
    toolBarItemCreate next button {gdbCommand next}
    toolBarItemCreate finish button {gdbCommand finish}
}
