# Start-up script of browser, the target browser: "Active Tasks" from the
# target agent's task list, the "memory" chart from the memory pool and
# "objects" from the server's module list. The program attaches first and
# then calls browserAttach with the server's name.

set browserServer ""
set browserStatus ""
set browserObjects ""

proc browserStatusSet {text} {
    set ::browserStatus $text
    configStatusSet $text
}

proc browserAttach {server} {
    global browserServer
    set browserServer $server
    browserStatusSet "Target server: $server"
    browserRefresh
    return $server
}

# Task lines of the agent: "id name state [call] pc=0x...".
proc browserTasks {} {
    set names {}
    set values {}
    if {[catch {zpxCommandSend tasks} text]} {
        return [list {} {}]
    }
    foreach line [split [string trim $text] \n] {
        if {[llength $line] < 3} continue
        lappend names [lindex $line 1]
        lappend values "[lindex $line 0] [lrange $line 2 end]"
    }
    return [list $names $values]
}

proc browserRefresh {} {
    lassign [browserTasks] names values
    hierarchySetStructure "Active Tasks" $names
    hierarchySetValues "Active Tasks" $values
    hierarchyPost "Active Tasks"
    if {![catch {zpxMemInfoGet} mem] && [llength $mem] >= 2} {
        set free [lindex $mem 0]
        set used [lindex $mem 1]
        chartSetQuantities memory [list [list free 0 [expr {$free + $used}]] [list used 0 [expr {$free + $used}]]]
        chartSetValues memory [list $free $used]
    }
    set text ""
    if {![catch {zpxObjModuleList} ids]} {
        foreach id $ids {
            if {[catch {zpxObjModuleInfoGet $id} info]} continue
            append text "$id [lindex $info 1]\n"
        }
    }
    set ::browserObjects $text
    textWindowSet objects $text
}

proc activeTaskCallback {args} {
    browserStatusSet "Task [join $args]"
}

# The show field: a task name or id, or "refresh".
proc browse {what} {
    if {$what eq "" || $what eq "refresh"} {
        browserRefresh
        return
    }
    lassign [browserTasks] names values
    set i [lsearch -exact $names $what]
    if {$i < 0} {
        foreach v $values n $names {
            if {[lindex $v 0] eq $what} { set i [lsearch -exact $names $n] }
        }
    }
    if {$i < 0} {
        browserStatusSet "No task $what"
    } else {
        browserStatusSet "[lindex $names $i]: [lindex $values $i]"
    }
}

catch {
    menuCreate File F
    menuButtonCreate File refresh R browserRefresh
    menuButtonCreate File quit Q exit
    toolBarItemCreate refresh button browserRefresh
}
