# Event database of the Rovuzi event log.
#
# The event-trace library reads each event id's format from the global array
# jvEventInfo, with the id in decimal:
#   id,name       the event's name ("%d" is replaced by the interrupt level
#                 for ids 102-599)
#   id,timestamp  1 when records of the id carry a 32-bit time stamp
#   id,nArgs      number of arguments (at most 7)
#   id,argKtype   UINT32 or STRING (a STRING takes its length from the
#                 32-bit field right before it)
#   id,argKname   the argument's name; a leading "." marks a slot the parser
#                 fills, which the target does not send
#   id,objArg     index of the argument naming the event's object, or -1
# User events (40000-65535) have a built-in format.

proc jvEventDefine {id name timestamp objArg args} {
    global jvEventInfo
    set jvEventInfo($id,name) $name
    set jvEventInfo($id,timestamp) $timestamp
    set jvEventInfo($id,objArg) $objArg
    set jvEventInfo($id,nArgs) [llength $args]
    set k 0
    foreach a $args {
        lassign [split $a :] argName argType
        if {$argType eq ""} {set argType UINT32}
        set jvEventInfo($id,arg${k}name) $argName
        set jvEventInfo($id,arg${k}type) $argType
        incr k
    }
}

# Control events: configuration of the log, never stored.
jvEventDefine 0 EVENT_CONFIG 0 -1 processor revision cpuType currentTask thinMode
jvEventDefine 2 TIMER_ROLLOVER 0 -1
jvEventDefine 3 TASK_NAME 0 3 state priority options taskId nameLength name:STRING
jvEventDefine 4 TIME_BASE 0 -1 cpuType ticksPerSecond timerPeriod noRolloverEvents processor thinMode
jvEventDefine 5 CURRENT_TASK 0 0 taskId

# Kernel events. A switch's first slot is filled by the parser with the
# context on the other side of the switch.
jvEventDefine 50 KERNEL_ENTER 1 -1
jvEventDefine 51 KERNEL_EXIT 1 -1
jvEventDefine 52 DISPATCH 1 -1 ctx priority
jvEventDefine 53 DISPATCH_NONE 1 -1
jvEventDefine 54 DISPATCH_PENDED 1 -1 ctx priority
jvEventDefine 55 DISPATCH_NONE_PENDED 1 -1
jvEventDefine 56 IDLE 1 -1 .ctx
jvEventDefine 57 LOCK 1 -1
jvEventDefine 58 UNLOCK 1 -1
jvEventDefine 59 TICK_ROLLOVER 1 -1
jvEventDefine 60 TICK 1 -1
for {set id 61} {$id < 100} {incr id} {
    jvEventDefine $id KERNEL_$id 1 -1
}
# Made by the library itself: a context's state changed, a time used as a
# search key, a computed value (an analysis pack's result).
jvEventDefine 70 STATE_CHANGE 1 -1
jvEventDefine 71 SEARCH_KEY 1 -1
jvEventDefine 72 VALUE 1 -1 value scale
jvEventDefine 100 INT_EXIT 1 -1 .ctx
jvEventDefine 101 INT_EXIT_SWITCH 1 -1 .ctx
for {set id 102} {$id < 600} {incr id} {
    jvEventDefine $id INT%d_ENTER 1 -1 .ctx
}

# Level-2 events: the object first, then two words of detail.
foreach {id name} {
    600 taskSpawned 601 taskDeleted 602 taskSuspended 603 taskResumed
    604 taskPrioritySet 605 taskPriorityInherited 606 taskDelayed 607 taskSafe
    608 taskUnsafe 609 semTakePend 610 taskReady 611 semFlushed 612 semDeleted
    613 taskUnpended 614 taskTimedOut 615 msgQPend 616 objectInfo
    617 taskUnpendedTimeout 618 taskReadied 619 signalRaised 620 msgQSendPend
    621 msgQReceivePend 622 watchdogStarted 623 watchdogCancelled 624 timerArmed
    625 timerCancelled 626 eventSent 627 eventReceived 628 memPartCreated
    629 level2_629 630 level2_630 631 taskStopped 632 eventReceivePend
    633 level2_633
} {
    jvEventDefine $id $name 1 0 object arg1 arg2
}

# Level-1 events.
foreach {id name objArg argNames} {
    10000 taskSpawn 4 {entry options stackSize priority taskId}
    10001 taskDelete 1 {status taskId}
    10002 semTake 0 {semId}
    10003 taskPrioritySet 2 {newPriority oldPriority taskId}
    10004 taskSuspend 0 {taskId}
    10005 taskResume 1 {status taskId}
    10006 taskRestart 1 {status taskId}
    10007 taskLock 0 {taskId}
    10010 taskDelay 3 {ticks status flags taskId}
    10011 wdStart 3 {ticks routine parameter wdId}
    10012 msgQSend 2 {buffer nBytes msgQId}
    10015 msgQReceive 2 {buffer maxBytes msgQId}
    10018 semFlush 1 {status semId}
    10019 semDelete 0 {semId}
    10021 timerCancel 0 {timerId}
    10022 timerArm 3 {seconds nanoseconds flags timerId}
    10023 wdCancel 4 {status a b c wdId}
    10025 eventReceive 0 {events}
    10026 eventSend 0 {events}
    10027 memPartCreate 0 {partId}
    10028 signal 0 {signal}
    10030 memAlloc 0 {address nBytes}
    10031 memFree 1 {nBytes address}
} {
    jvEventDefine $id $name 1 $objArg {*}$argNames
}
for {set id 10000} {$id < 10032} {incr id} {
    if {![info exists jvEventInfo($id,name)]} {
        jvEventDefine $id level1_$id 1 0 object
    }
}

# Other events.
jvEventDefine 20000 MARK 1 -1 value

# The event classes the visualiser switches on and off together
# (jvEventInfo(id,class); user events form the class "ud" of their own):
# kernel events, interrupt entries and exits, level-2 object events and
# level-1 system calls.
foreach {from to class} {50 99 kernel 100 599 interrupt 600 633 object 10000 10099 syscall} {
    for {set id $from} {$id <= $to} {incr id} {
        if {[info exists jvEventInfo($id,name)]} {
            set jvEventInfo($id,class) $class
        }
    }
}

# Called by the parser before it reads a log of the named system.
proc eventFileRead {os} {
    if {$os ne "rovuzi"} {
        error "no event database for $os"
    }
    return
}
