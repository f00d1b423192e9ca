# The visualiser attached as a user's script does: "dllLoad jevron.dll" finds
# the library on the plug-in path, registers its commands and the
# tool-exchange commands here and makes an interpreter of its own.
source [file join $env(WS_SCRIPTS) check.tcl]

proc threads {} { return [llength [glob /proc/[pid]/task/*]] }
set before [wsTest interps]
set threadsBefore [threads]
check "attached from the plug-in path" [dllLoad jevron.dll] "jevron_lib_0"
check "the library's own interpreter" [wsTest interps] [expr {$before + 1}]
# the thread that loads logs waits from the attach on
check "a load thread waiting" [threads] [expr {$threadsBefore + 1}]
foreach c {zoomIn zoomOut zoomMax onShowEvent jvAnalyze filterEvents onIntervalChange
           jvContextList jvEventBaseCommand jvEventBaseEval jvTooltips jvHideNonExecEvents
           jvTargetDocCreate jvHostIpAddress jvTrackIncomingData jvLockEvent jvLockContext
           jvConnectionClose jvProgressDialog jvDisplaySet jvEventBaseMerge jvThinMode
           execl zpxToolAttach zpxErrorHandler zpxTimeout} {
    check "command $c" [info commands $c] $c
}

# the host's address as Python's resolver gives it
set want [exec python3 -c "import socket; print(socket.gethostbyname(socket.gethostname()))"]
check "host address" [jvHostIpAddress] $want

# no document is open: the view commands do nothing or say so
check "zoom without a view" [zoomIn] ""
check "flag without a view" [failure {jvLockContext 1}] "no active Jevron view"
check "usage" [failure {jvTargetDocCreate a b}] "usage: jvTargetDocCreate \[file\]"

# a long job's script runs here, with its result and code
set ::step 0
check "job result" [jvProgressDialog {incr ::step; expr {6 * 7}}] 42
check "job ran once" $::step 1
check "job error" [failure {jvProgressDialog {error "job failed"}}] "job failed"

# attached again (a second script's load): the commands are still there
check "attached twice" [dllLoad jevron.dll] "jevron_lib_1"
check "one own interpreter" [wsTest interps] [expr {$before + 1}]
check "still here" [info commands jvThinMode] jvThinMode

# a log opened loads on the thread waiting since the first attach
set log [file join $env(HOME) attach.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
proc intervalChanged {interval} {}
check "a log opened" [jvTargetDocCreate $log] ""
check "on the waiting thread" [threads] [expr {$threadsBefore + 1}]
finish
