# Opens a log in the visualiser (a failed check when it does not open) and
# answers the dump of its frame, titled after the log's file name.
proc openedFrame {log} {
    check "open [file tail $log]" [jvTargetDocCreate $log] ""
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Jevron - [file tail $log]"} { return $top }
    }
    error "no frame for [file tail $log]"
}
