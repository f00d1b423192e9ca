# Test support for Tcl-driven tests: private directories, free ports, and
# the project's daemons (registry, simulator, target server) started as real
# processes and always stopped.
#
#   source $env(CELVANE_SOURCE)/tests/support/tcl/celvane.tcl
#   set reg [celvane::registry]          ;# zpxregd on a free port; sets
#                                         ;# env(ZORVAN_REGISTRY_PORT)
#   ... tests ...
#   celvane::stopAll                      ;# also run by exit
#
# Every process runs under "timeout", so that even a test process that is
# killed outright leaves nothing behind for long.

namespace eval celvane {
    variable procs {}       ;# {name pid log} of every process started
    variable dirs {}        ;# private directories to remove
    variable maxLife 900    ;# seconds any started process may live
}

# The build tree (ZORVAN_BASE) and the source tree (CELVANE_SOURCE).
proc celvane::base {} {
    global env
    if {![info exists env(ZORVAN_BASE)]} {
        error "ZORVAN_BASE must name the build tree"
    }
    return $env(ZORVAN_BASE)
}

proc celvane::program {name} {
    return [file join [base] host bin $name]
}

# A private directory (mode 0700), removed by stopAll.
proc celvane::tempDir {} {
    variable dirs
    set root [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}]
    for {set i 0} {$i < 100} {incr i} {
        set d [file join $root celvane-tcl-[pid]-[expr {int(rand() * 1e9)}]]
        if {![catch {file mkdir $d}]} {
            file attributes $d -permissions 0700
            lappend dirs $d
            return $d
        }
    }
    error "cannot make a private directory in $root"
}

# A TCP port that was free a moment ago.
# Ports come from below the kernel's ephemeral range (32768 and up here),
# which the kernel never hands to an outgoing connection or to a bind of
# port 0 between the moment a port is chosen and the moment the server
# binds it; the pick is random so that tests side by side rarely meet.
proc celvane::freePort {} {
    variable portsSeeded
    if {![info exists portsSeeded]} {
        # seeded once per process: two picks in a row must not repeat
        expr {srand(([pid] * 7919 + [clock microseconds]) & 0x7fffffff)}
        set portsSeeded 1
    }
    for {set i 0} {$i < 4000} {incr i} {
        set port [expr {20000 + int(rand() * 12768)}]
        if {![catch {socket -server {apply {{c a p} {close $c}}} $port} s]} {
            close $s
            return $port
        }
    }
    error "no free port below the ephemeral range"
}

proc celvane::portOpen {port} {
    if {[catch {socket 127.0.0.1 $port} s]} {
        return 0
    }
    close $s
    return 1
}

proc celvane::alive {pid} {
    return [expr {![catch {exec kill -0 $pid}]}]
}

proc celvane::readLog {log} {
    if {[catch {open $log r} f]} {
        return ""
    }
    set data [read $f]
    close $f
    return $data
}

# Starts a program in the background with its output in a log file of a
# private directory. Options: -env {NAME value ...} (added for this
# process), -dir directory (its working directory). Answers the pid.
proc celvane::start {name argv args} {
    variable procs
    variable maxLife
    array set opt {-env {} -dir {}}
    array set opt $args
    set dir [expr {$opt(-dir) ne "" ? $opt(-dir) : [tempDir]}]
    set log [file join $dir $name.log]
    set saved {}
    foreach {k v} $opt(-env) {
        if {[info exists ::env($k)]} {
            lappend saved $k 1 $::env($k)
        } else {
            lappend saved $k 0 {}
        }
        set ::env($k) $v
    }
    set here [pwd]
    cd $dir
    set rc [catch {exec timeout -s KILL $maxLife {*}$argv >& $log < /dev/null &} pid]
    cd $here
    foreach {k had v} $saved {
        if {$had} { set ::env($k) $v } else { unset ::env($k) }
    }
    if {$rc} {
        error "cannot start $name: $pid"
    }
    lappend procs [list $name $pid $log]
    return $pid
}

# Waits until the command `script` answers true, at most `ms`
# milliseconds; fails with the process's log when `pid` ends meanwhile or
# time runs out.
proc celvane::waitFor {pid what script {ms 20000}} {
    set deadline [expr {[clock milliseconds] + $ms}]
    while {[clock milliseconds] < $deadline} {
        if {[uplevel #0 $script]} {
            return
        }
        if {![alive $pid]} {
            break
        }
        after 50
    }
    error "$what: not ready\n[logOf $pid]"
}

proc celvane::logOf {pid} {
    variable procs
    foreach p $procs {
        lassign $p name ppid log
        if {$ppid == $pid} {
            return "---- $name log ----\n[readLog $log]"
        }
    }
    return ""
}

# Waits until the process's log holds `text`.
proc celvane::waitForLine {pid text {ms 20000}} {
    variable procs
    foreach p $procs {
        lassign $p name ppid log
        if {$ppid == $pid} {
            waitFor $pid "$name ($text)" [list celvane::logHas $log $text] $ms
            return
        }
    }
    error "no such process $pid"
}

proc celvane::logHas {log text} {
    return [expr {[string first $text [readLog $log]] >= 0}]
}

# Stops one process (the "timeout" wrapper and the program under it): TERM,
# a grace period, then KILL for both.
proc celvane::stop {pid {graceMs 5000}} {
    variable procs
    set all [list $pid]
    if {![catch {programPid $pid} child]} {
        lappend all $child
    }
    foreach p $all {
        catch {exec kill -TERM $p}
    }
    set deadline [expr {[clock milliseconds] + $graceMs}]
    while {[clock milliseconds] < $deadline} {
        set left 0
        foreach p $all {
            incr left [alive $p]
        }
        if {!$left} {
            break
        }
        after 50
    }
    foreach p $all {
        catch {exec kill -KILL $p}
    }
    set keep {}
    foreach p $procs {
        if {[lindex $p 1] != $pid} {
            lappend keep $p
        }
    }
    set procs $keep
}

proc celvane::stopAll {} {
    variable procs
    variable dirs
    foreach p [lreverse $procs] {
        stop [lindex $p 1]
    }
    foreach d $dirs {
        catch {file delete -force $d}
    }
    set dirs {}
}

# The registry daemon on a free port with a database directory of its own.
# Sets env(ZORVAN_REGISTRY_PORT) (and ZORVAN_REGISTRY) for this process and
# every process started after it. Answers the daemon's pid.
proc celvane::registry {} {
    set port [freePort]
    set ::env(ZORVAN_REGISTRY) 127.0.0.1
    set ::env(ZORVAN_REGISTRY_PORT) $port
    set db [tempDir]
    set pid [start zpxregd [list [program zpxregd] -d $db]]
    waitFor $pid "zpxregd on port $port" [list celvane::portOpen $port]
    return $pid
}

# The process's exit also stops what it started.
if {[info commands ::celvane::realExit] eq ""} {
    rename ::exit ::celvane::realExit
    proc ::exit {{code 0}} {
        catch {celvane::stopAll}
        ::celvane::realExit $code
    }
}

# The target simulator (tgtsim) serving its agent over UDP on a free port.
# `argv` are further tgtsim options (-cpu, -c image ...). Answers
# {pid udpPort}.
proc celvane::simulator {args} {
    set pid [start tgtsim [list [program tgtsim] -p 0 {*}$args]]
    waitForLine $pid "tgtsim ready"
    set log [lindex [lsearch -index 1 -inline $celvane::procs $pid] 2]
    if {![regexp {udp=(\d+)} [readLog $log] -> port]} {
        error "tgtsim reported no UDP port\n[logOf $pid]"
    }
    return [list $pid $port]
}

# A target server named `name` attached to the simulator's UDP port, with
# further brokd options in `args`. It registers as "name@host"; when the
# Zpxtcl package is loaded this waits until the registry lists it and the
# target answers. Answers the pid.
proc celvane::brokd {name udpPort args} {
    set pid [start brokd [list [program brokd] -n $name -p $udpPort {*}$args 127.0.0.1]]
    if {[info commands ::zpxInfoQ] ne ""} {
        waitFor $pid "brokd $name registered" [list celvane::registered $name@[info hostname]]
    }
    return $pid
}

proc celvane::registered {fullName} {
    set pattern ^[string map {. \\.} $fullName]\$
    return [expr {![catch {zpxInfoQ $pattern} l] && [llength $l] == 1}]
}

# The program itself behind a pid that start answered (that pid is the
# "timeout" wrapper's), for signals such as SIGSTOP meant for the program.
proc celvane::programPid {pid} {
    set f [open /proc/$pid/task/$pid/children r]
    set kids [string trim [read $f]]
    close $f
    if {$kids eq ""} {
        error "process $pid has no child"
    }
    return [lindex $kids 0]
}

# Waits until every thread of a process that was sent SIGSTOP has stopped.
# kill returns once the signal is queued; the stop itself happens when one
# of the threads runs, and until then another thread may still answer.
proc celvane::waitStopped {pid {ms 20000}} {
    for {set t 0} {$t < $ms} {incr t 10} {
        set running 0
        foreach task [glob -nocomplain /proc/$pid/task/*/stat] {
            if {[catch {open $task r} f]} {
                continue
            }
            set stat [read $f]
            close $f
            # the state follows the command name, which is in parentheses
            set state [lindex [string range $stat [expr {[string last ) $stat] + 2}] end] 0]
            if {$state ni {T t}} {
                set running 1
            }
        }
        if {!$running} {
            return
        }
        after 10
    }
    error "process $pid did not stop within $ms ms"
}
