# The visualiser's document template behind the application's own File
# menu, and File/Merge... of a document's frame. The main window's
# File/Open (the layer's file chooser, answered from the test's queue or on
# the screen) opens a log in a frame of its own; the same log again brings
# its frame forward instead of opening it twice; a log named otherwise is
# still tried and opens; a file that is not a log is told. Merge... loads a
# second log into the document: its contexts join the timeline, their
# executing bars in the second processor's colour (magenta) at x from the
# event times; a file that is not a log is told and the document keeps
# what it showed; a cancelled chooser merges nothing; jvEventBaseMerge of
# a file that is not a log tells it too. Closing the application's window
# asks about a live upload not saved, and Cancel keeps it.
# Screenshot: template-merged.png, the merged timeline.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}
dllLoad jevron.dll
mainWindowCreate -title Main -menu

set one [file join $env(HOME) one.jvr]
set second [file join $env(HOME) second.jvr]
set plain [file join $env(HOME) run.trace]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $one
exec python3 $env(JV_GENERATOR) scenario merge_second -o $second
file copy $one $plain
set notes [file join $env(HOME) notes.jvr]
set f [open $notes w]
puts $f "these are notes, not an event log"
close $f

# the application's File/Open, the chooser on the screen: the log opens
answerChooser Open $one
wsTest command mainwindow 0xE101
wsTest idle
check "the main window's File/Open opened the log" [frames] {{Jevron - one.jvr}}
# the same log again (from the queue): its frame, not a second one
wsTest answer file $one
wsTest command mainwindow 0xE101
wsTest idle
check "opened once" [frames] {{Jevron - one.jvr}}
# a log named otherwise is still tried, and opens
wsTest answer file $plain
wsTest command mainwindow 0xE101
wsTest idle
check "a log of another name opens" [frames] {{Jevron - one.jvr} {Jevron - run.trace}}
# a file of the log's extension that is not a log: told, nothing opened
wsTest answer msgbox ok
wsTest answer file $notes
wsTest command mainwindow 0xE101
wsTest idle
set said [wsTest msgbox]
check "not a log: told" [string match "Cannot open $notes: *time-base*" $said] 1
check "nothing more opened" [frames] {{Jevron - one.jvr} {Jevron - run.trace}}
# the first frame's own File/Open of the open log brings it forward
set first [dict get [frameTitled "Jevron - one.jvr"] hwnd]
answerChooser Open $one
wsTest command $first 57601
wsTest idle
check "the frame's Open of an open log: still one frame" [frames] {{Jevron - one.jvr} {Jevron - run.trace}}
check "and the active view is its" [jvContextList] {tA idle}

# File/Merge... of the first frame: the second log's contexts join it
answerChooser Merge $second
wsTest command $first 32960
wsTest idle
set names [jvContextList]
set k [lsearch -glob $names tX*]
check "merged: the second log's task joined ($names)" [expr {$k >= 0 && [lsearch $names tA] >= 0}] 1
set hwnd $first
set timeline [timelineOf [wsTest dump $first]]
lassign [dict get $timeline rect] - - ::tw ::th
timelinePlace $hwnd
zoomMax
wsTest idle
grab template-merged
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
# tX dispatched at 10 ms, idle again at 20: executing between, on the
# second processor; tA (dispatched at 20 ms, idle at 30) stays the first's green
check "the merged task's executing bar in magenta" [px [xOf 0.015 $v0 $v1] [rowY $k]] {255 0 255}
check "the first log's still green" [px [xOf 0.025 $v0 $v1] [rowY [lsearch -exact $names tA]]] {0 255 0}

# a file that is not a log: told, the contexts kept
wsTest answer msgbox ok
answerChooser Merge $notes
wsTest command $first 32960
wsTest idle
set said [wsTest msgbox]
check "merging a file that is not a log: told ($said)" [string match "Cannot merge $notes: *" $said] 1
check "the document keeps what it showed" [jvContextList] $names
# cancelled: nothing merged
answerChooser Merge ""
wsTest command $first 32960
wsTest idle
check "cancelled: nothing merged" [jvContextList] $names
# the script's merge of a file that is not a log is told too (no longer
# silent): a file of its own, the box before named the other
set list [file join $env(HOME) list.txt]
set f [open $list w]
puts $f "a list, not an event log"
close $f
wsTest answer msgbox ok
check "jvEventBaseMerge answers as before" [jvEventBaseMerge $list] ""
check "and tells why" [string match "Cannot merge $list: *" [wsTest msgbox]] 1
check "the document keeps what it showed, again" [jvContextList] $names

# a live upload received and not saved: closing the application's window
# asks about it first, and Cancel keeps both
set port [jvTargetDocCreate]
set hwnd [dict get [frameTitled "Waiting for connection (port $port)..."] hwnd]
asideStart python3 $env(JV_GENERATOR) target --port $port $one --end 0
asideWait
waitFor "the upload to end" {[pane 2] eq "COMPLETE"}
wsTest answer msgbox cancel
windowClose mainwindow
wsTest idle
check "the question ([wsTest msgbox])" [string match "Save changes to *?" [wsTest msgbox]] 1
check "the application's window kept" [windowExists mainwindow] 1
check "and the upload's frame" [expr {[lsearch -exact [lmap t [wsTest dump] {dict get $t hwnd}] $hwnd] >= 0}] 1
# the close at the end lets it go unsaved
wsTest answer msgbox no
finish
