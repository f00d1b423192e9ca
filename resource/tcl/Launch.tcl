# Start-up script of launch, the launcher: an icon per tool and the list
# of running target servers from the registry.

set launchServer ""
set launchStarted {}

# Starts a tool: the browser and the debugger on the target server picked
# in the list (the browser takes it as its argument, the debugger as its
# targetServer resource), the dialog program on the example key, whose
# defaults give its window a size and its tool bar a button.
proc launchRun {program args} {
    global launchServer env
    set path [file join $env(ZORVAN_BASE) host bin $program]
    if {![file executable $path]} { set path $program }
    if {$program eq "browser" || $program eq "pellmar"} {
        if {$launchServer eq ""} {
            global launchEmptyNote
            if {$launchEmptyNote ne ""} {
                textWindowSet tsInfo $launchEmptyNote
            } else {
                textWindowSet tsInfo "Pick a target server first."
            }
            return
        }
        # A server that ended after the list was read would start a tool
        # that can only fail, and say why on a terminal the user may not
        # have: the pane says it instead, and the list is read again.
        if {![launchRegistered $launchServer]} {
            launchLost $launchServer
            return
        }
        if {$program eq "browser"} { lappend args $launchServer }
        if {$program eq "pellmar"} { set args [linsert $args 0 -xrm "*targetServer: $launchServer"] }
    }
    if {$program eq "dialog" && [lsearch -exact $args -resource] < 0} {
        set args [linsert $args 0 -resource ExampleDialog -toolbar]
    }
    # The launcher owns what it starts: the process ids are kept, and the
    # tools still running are ended when the launcher ends.
    global launchStarted
    lappend launchStarted {*}[exec $path {*}$args &]
}

proc appDrop {name text} {
    launchRun $name $text
}

# What the server pane says while the list is empty, so that a user who
# has no registry or no server running learns why and what to start; empty
# when the list has servers to pick from.
set launchEmptyNote ""

proc launchServers {} {
    global launchEmptyNote env
    set list {}
    if {[catch {zpxInfoQ . brokd} servers]} {
        set host localhost
        if {[info exists env(ZORVAN_REGISTRY)] && $env(ZORVAN_REGISTRY) ne ""} { set host $env(ZORVAN_REGISTRY) }
        # A registry on another port is as far as one on another host: the
        # note names both settings, as the target shell does.
        set port 2340
        if {[info exists env(ZORVAN_REGISTRY_PORT)] && $env(ZORVAN_REGISTRY_PORT) ne ""} {
            set port $env(ZORVAN_REGISTRY_PORT)
        }
        append host " port $port"
        set launchEmptyNote "No registry answers on\n$host\n($servers).\nStart zpxregd there, or set\nZORVAN_REGISTRY and\nZORVAN_REGISTRY_PORT to where\nit runs, then File/Refresh."
        return $list
    }
    foreach s $servers { lappend list [lindex $s 0] }
    if {[llength $list]} {
        set launchEmptyNote ""
    } else {
        set launchEmptyNote "No target server is registered.\nStart one (brokd -n name ...),\nthen File/Refresh."
    }
    return $list
}

proc launchRefresh {} {
    global launchEmptyNote launchServer
    listBoxDeleteAll tsPick
    set servers [launchServers]
    if {[llength $servers]} { listBoxAddItems tsPick $servers }
    if {[lsearch -exact $servers $launchServer] < 0} { set launchServer "" }
    if {$launchServer eq ""} { textWindowSet tsInfo $launchEmptyNote }
    return $servers
}

# The registry's line of a server ("name type key"), empty when it no
# longer lists it (or does not answer).
proc launchServerInfo {name} {
    if {![catch {zpxInfoQ . brokd} all]} {
        foreach s $all {
            if {[lindex $s 0] eq $name} { return $s }
        }
    }
    return ""
}

proc launchRegistered {name} { return [expr {[launchServerInfo $name] ne ""}] }

# A picked server the registry no longer lists: the list is read again
# and the pane says what became of it.
proc launchLost {name} {
    launchRefresh
    textWindowSet tsInfo "$name\nis no longer registered: its\nserver has ended. The list is\nread again (File/Refresh);\npick another server, or start\nthis one again."
}

proc targetServerSelect {name args} {
    global launchServer
    set launchServer $name
    set s [launchServerInfo $name]
    if {$s eq ""} {
        # (the list is not rebuilt inside its own selection call-back)
        delayedEval 1 [list launchLost $name]
        return
    }
    textWindowSet tsInfo "[lindex $s 0]\ntype: [lindex $s 1]\nkey: [lindex $s 2]"
}

objectCreate app browser "Browser" {launchRun browser}
objectCreate app pellmar "Debugger" {launchRun pellmar}
objectCreate app dialog "Dialog" {launchRun dialog}
catch {
    menuCreate File F
    menuButtonCreate File refresh R launchRefresh
    menuButtonCreate File quit Q exit
}
launchRefresh
