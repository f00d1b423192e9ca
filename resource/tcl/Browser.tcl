# Start-up script of browser, the target browser: "Active Tasks" from the
# target agent's task list, the "memory" chart from the memory pool and
# "objects" from the server's module list. The program attaches first and
# then calls browserAttach with the server's name.

set browserServer ""
set browserStatus ""
set browserObjects ""
# The server is looked at once a second: a lost one is told in the window
# and attached to again once it is back.
set browserLost 0
set browserWatchMs 1000

proc browserStatusSet {text} {
    set ::browserStatus $text
    configStatusSet $text
}

proc browserAttach {server} {
    global browserServer browserWatchMs
    set browserServer $server
    browserStatusSet "Target server: $server"
    browserRefresh
    delayedEval $browserWatchMs browserWatch
    return $server
}

# The errors that say the connection to the server is gone.
proc browserGone {err} {
    return [regexp {ZPX_ERR_EXCHANGE_|ZPX_ERR_API_TOOL_DISCONNECTED|ZPX_ERR_API_NOT_CONNECTED} $err]
}

# The server is gone: the window says so and shows nothing of the old
# figures, which no longer stand for anything.
proc browserLose {err} {
    global browserServer browserLost
    set browserLost 1
    # The error goes to standard error: the status line holds the words a
    # user needs, and no more than its width shows.
    puts stderr "browser: target server $browserServer lost: $err"
    browserStatusSet "Target server $browserServer lost: waiting for it to come back"
    hierarchySetStructure "Active Tasks" {}
    hierarchySetValues "Active Tasks" {}
    catch {chartSetValues memory {0 0}}
    set ::browserObjects ""
    textWindowSet objects ""
}

# The server tells a target that stopped answering: its link times out
# (by a request or by the server's own watch of the agent) and from then on
# the server counts the target as not attached until it answers again. The
# watch only asks the server (zpxTsInfoGet never waits for the target), so
# the window is never held for the back end's time-out.
set browserTargetLost 0

proc browserTargetLose {err} {
    global browserServer browserTargetLost
    set browserTargetLost 1
    puts stderr "browser: the target of $browserServer does not answer: $err"
    browserStatusSet "Target of $browserServer not answering: waiting for it to come back"
    set ::browserNoTasks 1
    hierarchySetStructure "Active Tasks" [list "Target not answering"]
    hierarchySetValues "Active Tasks" [list ""]
    hierarchyPost "Active Tasks"
    catch {chartSetValues memory {0 0}}
}

# The server's answer about its target: "" when the target answers, else
# the error; a lost server is told as lost.
proc browserTargetError {} {
    if {![catch {zpxTsInfoGet} err]} {
        return ""
    }
    if {[browserGone $err]} {
        browserLose $err
    }
    return $err
}

proc browserWatch {} {
    global browserServer browserLost browserWatchMs browserTargetLost
    if {!$browserLost} {
        set err [browserTargetError]
        if {$browserLost} {
            # told by browserTargetError
        } elseif {$err ne ""} {
            if {!$browserTargetLost} {
                browserTargetLose $err
            }
        } elseif {$browserTargetLost} {
            set browserTargetLost 0
            browserStatusSet "Target server: $browserServer"
            browserRefresh
        }
    } else {
        catch {zpxToolDetach -all}
        if {![catch {zpxToolAttach $browserServer browser}]} {
            set browserLost 0
            set browserTargetLost 0
            browserStatusSet "Target server: $browserServer"
            browserRefresh
        }
    }
    delayedEval $browserWatchMs browserWatch
}

# Task lines of the agent: "id name state [call] pc=0x...". Without any,
# browserTasksNote says why the list is empty: a target with no tasks, or
# an agent that did not answer.
set browserTasksNote ""
proc browserTasks {} {
    set names {}
    set values {}
    if {[catch {zpxCommandSend tasks} text]} {
        set ::browserTasksNote "Tasks not read: $text"
        return [list {} {}]
    }
    # (a name of two words would be taken for an entry and its sub-list)
    set ::browserTasksNote "The target has no tasks"
    foreach line [split [string trim $text] \n] {
        if {[llength $line] < 3} continue
        lappend names [lindex $line 1]
        lappend values "[lindex $line 0] [lrange $line 2 end]"
    }
    return [list $names $values]
}

proc browserRefresh {} {
    global browserLost
    if {$browserLost} return
    set err [browserTargetError]
    if {$browserLost} return
    if {$err ne ""} {
        # nothing of the target can be read now: the watch reads it again
        # once it answers
        if {!$::browserTargetLost} {
            browserTargetLose $err
        }
        return
    }
    lassign [browserTasks] names values
    # an empty pane would look like a window not yet filled in: it says so
    set ::browserNoTasks [expr {[llength $names] == 0}]
    if {$::browserNoTasks} {
        set names [list $::browserTasksNote]
        set values [list ""]
    }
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

set browserNoTasks 0
proc activeTaskCallback {args} {
    # the line that stands for no tasks is no task to tell of
    if {$::browserNoTasks} return
    # The view gives the clicked line as "name = value", a list of its
    # own: told as the show field tells a task ("name: id state ..."),
    # not with the list's braces.
    set line [lindex $args 0]
    if {[llength $line] == 3 && [lindex $line 1] eq "="} {
        browserStatusSet "[lindex $line 0]: [lindex $line 2]"
    } else {
        browserStatusSet $line
    }
}

# The show field: a task name or id, a symbol's name, or "refresh".
proc browse {what} {
    # a name pasted with the blanks around it is still that name
    set what [string trim $what]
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
    if {$i < 0 && ![catch {zpxSymFind -exact -name $what} sym]} {
        # not a task: a symbol of the target's, told where it lies
        browserStatusSet "$what: symbol at [lindex $sym 1]"
    } elseif {$i < 0} {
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
