# Live upload: a new document listens on the loopback address from port
# 6164, refuses a peer outside its allow-list, takes the generator playing
# a target and ends the collection on the target's urgent byte.
source [file join $env(WS_SCRIPTS) check.tcl]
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

set port [jvTargetDocCreate]
check "a port from 6164" [expr {$port >= 6164 && $port <= 32766}] 1
set hwnd [frameWaiting $port]
check "the frame waits, naming its port" [expr {$hwnd ne ""}] 1
# bound to the loopback address only, as the system lists it
set listening [exec ss -ltnH "sport = :$port"]
checkMatch "listening on loopback" $listening "*127.0.0.1:$port *"
check "a live document has no command yet" [lindex [jvEventBaseCommand] 0] ""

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

# the generator plays the target from 127.0.0.1 and ends with the urgent byte
set log [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
runAside python3 $env(JV_GENERATOR) target --port $port $log --chunks 5,13,4096 --end 0
check "titled by the peer" [titleOf $hwnd] "127.0.0.1"
waitFor "the collection to end" {[lindex [jvEventBaseCommand] 0] ne ""}
check "the target's contexts" [jvContextList] {tA idle}
lassign [jvEventBaseCommand] cmd handle
check "the uploaded log's interval" [jvEventBaseEval $handle $cmd interval] "0.005000 0.030000"
check "the listening socket is gone" [exec ss -ltnH "sport = :$port"] ""
jvConnectionClose
finish
