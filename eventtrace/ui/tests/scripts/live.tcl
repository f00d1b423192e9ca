# Live upload: a new document listens on the loopback address from port
# 6164, refuses a peer outside its allow-list, takes the generator playing
# a target (the sockets' notifications driving it), is titled by the
# peer's address and then its host name, shows the connection's state in
# its status bar, follows the data as they come (or not, without
# tracking), ends the collection on the target's urgent byte, and saves
# the log only after that.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} { set ::interval $interval }
proc jvViewActive {active states} { lappend ::toolBar [list $active $states] }
dllLoad jevron.dll

# the frame's title, found among the top-level windows by its hwnd
proc titleOf {hwnd} {
    foreach top [wsTest dump] {
        if {[dict get $top hwnd] eq $hwnd} { return [dict get $top text] }
    }
    return ""
}
proc frameWaiting {port} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Waiting for connection (port $port)..."} { return [dict get $top hwnd] }
    }
    return ""
}
# a program run in the background while the windows and sockets are
# served; its output once it has ended
proc runAside {args} {
    asideStart {*}$args
    return [asideWait]
}
# The sockets this process listens on at a port, as the system lists them
# (with the process's name and pid). Other tests listen from 6164 as well:
# a port this one has just closed may at once be another's, which a look
# at the port alone would take for ours.
proc listeningHere {port} {
    set mine {}
    foreach line [split [exec ss -ltnpH "sport = :$port"] \n] {
        if {[string match "*pid=[pid],*" $line]} { lappend mine $line }
    }
    return [join $mine \n]
}
# the host name of 127.0.0.1 as the system's resolver gives it
set hostName [lindex [exec getent hosts 127.0.0.1] 1]

set port [jvTargetDocCreate]
check "a port from 6164" [expr {$port >= 6164 && $port <= 32766}] 1
set hwnd [frameWaiting $port]
check "the frame waits, naming its port" [expr {$hwnd ne ""}] 1
# bound to the loopback address only, as the system lists it
set listening [listeningHere $port]
checkMatch "listening on loopback" $listening "*127.0.0.1:$port *"
check "a live document has no command yet" [lindex [jvEventBaseCommand] 0] ""
# a second one while the first listens: another free port from 6164 (not
# always a later one: the tests beside this one listen there too, and a
# port below the first may have come free meanwhile); closed again
set port2 [jvTargetDocCreate]
set hwnd2 [frameWaiting $port2]
check "a second document on a port of its own" [expr {$port2 != $port && $port2 >= 6164 && $hwnd2 ne ""}] 1
wsTest command $hwnd2 57602
check "closed: its socket too" [listeningHere $port2] ""

# a peer from another address (127.0.0.2) is closed at once; the document waits on
set probe {
import socket, sys
s = socket.socket()
s.bind(("127.0.0.2", 0))
s.settimeout(15)
s.connect(("127.0.0.1", int(sys.argv[1])))
print("closed" if s.recv(1) == b"" else "open")
}
check "a peer outside the allow-list is refused" [runAside python3 -c $probe $port] closed
check "still waiting" [titleOf $hwnd] "Waiting for connection (port $port)..."

# saving before the collection ended is refused
set saved [file join $env(HOME) saved.jvr]
wsTest answer msgbox ok
saveAs $hwnd $saved
check "no saving while collecting" [wsTest msgbox] "Cannot save event log until collection is complete."
check "nothing written" [file exists $saved] 0

# the generator plays the target from 127.0.0.1 and ends with the urgent byte
set log [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
set ::toolBar {}
runAside python3 $env(JV_GENERATOR) target --port $port $log --chunks 5,13,4096 --end 0
waitFor "the host name as the title" {[titleOf $hwnd] eq $hostName}
waitFor "the collection to end" {[lindex [jvEventBaseCommand] 0] ne ""}
check "the target's contexts" [jvContextList] {tA idle}
lassign [jvEventBaseCommand] cmd handle
check "the uploaded log's interval" [jvEventBaseEval $handle $cmd interval] "0.005000 0.030000"
check "the listening socket is gone" [listeningHere $port] ""
check "the document's state" [pane 2] COMPLETE
# tracking (on at first): the view followed the data to their end
check "tracking on" [jvTrackIncomingData] 1
check "the view ends where the data end" [lindex $::interval 1] 0.03
check "the tool bar told, active" [lindex $::toolBar end 0] 1
jvConnectionClose
check "closing again changes nothing" [pane 2] COMPLETE

# now the log saves: the bytes the target sent, without the urgent byte
saveAs $hwnd $saved
check "saved" [file exists $saved] 1
set f [open $saved rb]; set got [read $f]; close $f
set f [open $log rb]; set want [read $f]; close $f
check "the saved log is what the target sent" [expr {$got eq $want}] 1
# saved: it closes without asking
wsTest command $hwnd 57602
check "closed without a question" [titleOf $hwnd] ""

# another live document, the active one now: without tracking its view
# stays where the first data put it, from the log's start to the end those
# data had
set port2 [jvTargetDocCreate]
set hwnd [frameWaiting $port2]
jvTrackIncomingData 0
check "tracking off" [jvTrackIncomingData] 0
# The generator holds the rest of the log until the view has shown the
# first chunk: on a busy machine a pause on the clock may pass before the
# document reads at all, and then both come in one read.
set ::interval ""
asideStartTold python3 $env(JV_GENERATOR) target --port $port2 $log --chunks 100,4096 --hold --end 0
waitFor "the view of the first data" {[lindex $::interval 0] eq "0.005"}
asideTell go
asideWait
waitFor "the second collection to end" {[lindex [jvEventBaseCommand] 0] ne ""}
check "the second log's interval" [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] \
    "0.005000 0.030000"
lassign $::interval a b
check "not tracking: the view keeps the first data's span" [list $a [expr {$b < 0.03}]] {0.005 1}
check "its state" [pane 2] COMPLETE
# received and not saved: closing asks first; Cancel keeps it, No closes
wsTest answer msgbox cancel
wsTest command $hwnd 57602
check "the question" [wsTest msgbox] "Save changes to $hostName?"
check "kept after Cancel" [titleOf $hwnd] $hostName
wsTest answer msgbox no
wsTest command $hwnd 57602
check "closed after No" [titleOf $hwnd] ""
finish
