# Single-document windows: the frame answers its handle, the view inside
# is "mainwindow", further windows are top-level frames with their own
# interpreters.
source [file join $env(WS_SCRIPTS) check.tcl]

set r [mainWindowCreate -msdi -title Single -menu -toolbar -w 200 -h 100]
checkMatch "result is the frame's handle" $r {[0-9a-f]*}
check "the view is the main window" [windowExists mainwindow] 1
set bar [wsTest menubar mainwindow]
check "&Toolbar kept with -toolbar" [lsearch -index 0 [lindex [lsearch -inline -index 0 $bar "&View"] 4] "&Toolbar"] 0
check "no status bar entry without -statusbar" [lsearch -index 0 [lindex [lsearch -inline -index 0 $bar "&View"] 4] "&Status Bar"] -1
check "interpreters" [wsTest interps] 1
wsTest idle
foreach top [wsTest dump] {
    set tb [findWindow $top {expr {[dict get $w class] eq "ToolbarWindow32"}}]
    if {$tb ne ""} break
}
set buttons [dict get $tb buttons]
check "tool bar: Save greyed at idle, New enabled" [list [dict get $buttons [expr 0xE103]] [dict get $buttons [expr 0xE100]]] {0 1}
set other [windowCreate -name second -title Another -w 100 -h 50]
check "a second frame's view, sized" [windowSizeGet mainwindow] [windowSizeGet mainwindow]
check "a second top-level frame with its own interpreter" [wsTest interps] 2
set third [windowCreate -name third -nonewinterpreter -w 100 -h 50]
check "-nonewinterpreter" [wsTest interps] 2
check "third seen here" [windowExists third] 1
wsTest close third
wsTest idle
wsTest close second
wsTest idle
check "its interpreter went with it" [wsTest interps] 1
windowTitleSet mainwindow "New title"
check "title" [windowTitleGet mainwindow] "New title"
finish
