# File/Open on a document's frame: the file chooser ("Open") answered with
# a log opens it in a frame of its own, showing its timeline; a file that
# is not a log is told in a message box and opens nothing, and so does a
# chooser cancelled. File/Save asks where, as Save As does, and writes the
# log there (a log is never written back over the file it came from).
# Screenshot: fileopen.png, the two frames.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
dllLoad jevron.dll

set one [file join $env(HOME) one.jvr]
set two [file join $env(HOME) two.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $one
exec python3 $env(JV_GENERATOR) scenario task_reuse -o $two
set first [dict get [openedFrame $one] hwnd]

# a log chosen: a second frame with its timeline, the first kept
answerChooser Open $two
wsTest command $first 57601
wsTest idle
check "the chosen log opened beside the first" [frames] {{Jevron - one.jvr} {Jevron - two.jvr}}
set second ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Jevron - two.jvr"} { set second $top }
}
check "its timeline shown" [dict get [timelineOf $second] visible] 1
exec xwd -root -silent | convert xwd:- [artifact fileopen.png]
lassign [jvEventBaseCommand] cmd handle

# a file that is not a log: said in a message box, nothing opened
set text [file join $env(HOME) notes.txt]
set f [open $text w]
puts $f "these are notes, not an event log"
close $f
wsTest answer msgbox ok
answerChooser Open $text
wsTest command $first 57601
wsTest idle
set said [wsTest msgbox]
check "not a log: told" [string match "Cannot open $text: *" $said] 1
check "saying why ($said)" [expr {[string length $said] > [string length "Cannot open $text: "]}] 1
check "and nothing opened" [frames] {{Jevron - one.jvr} {Jevron - two.jvr}}

# the chooser cancelled: nothing opened
answerChooser Open ""
wsTest command $first 57601
wsTest idle
check "cancelled: nothing opened" [frames] {{Jevron - one.jvr} {Jevron - two.jvr}}

# File/Save: the chooser asks where, the log is written there and reads back
set saved [file join $env(HOME) saved.jvr]
answerChooser "Save As" $saved
wsTest command [dict get $second hwnd] 57603
wsTest idle
check "Save wrote the log" [file exists $saved] 1
# read back on its own: the span of the log shown
jvEventBaseEval $handle jvEventBaseLoad $saved back
check "the saved log holds the shown log's span" [jvEventBaseEval $handle back interval] \
    [jvEventBaseEval $handle $cmd interval]
finish
