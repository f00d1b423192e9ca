# Window and control commands: the dispatcher's errors, option spellings,
# generic services of windows and controls, control lists and identifiers.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 400 -h 300
windowCreate -name w -title Work -xpos 10 -ypos 20 -w 200 -h 120 -nonewinterpreter -controls {
    {testedit -name e -x 5 -y 5 -w 60 -h 12 -title hello -tooltip "Type here"}
    {testbutton -name b -x 5 -y 25 -w 40 -h 12 -title OK}
    {testbutton -x 70 -y 25 -w 40 -h 12 -title Unnamed}
}
check "position of the child in dialog units" [windowPositionGet w] "10 20"
check "client size in dialog units" [windowSizeGet w] "200 120"

# dispatcher errors
check "unknown window" [failure {windowTitleSet nowhere x}] "unable to locate window name 'nowhere'"
check "control part on a window command" [failure {windowTitleSet w.e x}] \
    "spcifying control name is incorrect in 'w.e'"
check "not implemented" [failure {windowHelpFileGet w}] {"windowHelpFileGet" command is not implemented for "w" }
check "help id query" [windowHelpIDSet w 77; windowHelpIDGet w] 77
set many [lrepeat 98 x]
checkMatch "99 arguments are parsed" [failure {windowTitleSet w {*}$many}] "unused command argument(s):*"
lappend many x
check "100 arguments are refused" [failure {windowTitleSet w {*}$many}] \
    {wrong usage: should be "windowTitleSet <windowName> {itemEntry}"}
check "unknown control type" [failure {controlCreate w {bogus -name q}}] {unknown control "bogus"}
check "unregistered command" [failure {controlTextSet}] "internal error: WinScript name blank"

# -x, -xp and -xpos are one option; -wi is the width
foreach {spelling name} {-x a1 -xp a2 -xpos a3} {
    windowCreate -name $name $spelling 12 -y 3 -wi 50 -he 30 -nonewinterpreter
    check "position through $spelling" [windowPositionGet $name] "12 3"
    windowClose $name
}
windowCreate -name half -xpos 15 -nonewinterpreter
check "an absent -ypos counts as 0 for a child" [windowPositionGet half] "15 0"
windowClose half
wsTest idle

# controls made from -controls (a window with an unknown one is refused
# whole, see dialogs.tcl)
check "valid controls created" [controlExists w.e][controlExists w.b] 11
set unnamed [lindex [dict get [wsTest dump w] children] 2]
checkMatch "an unnamed control is named by its handle" [dict get $unnamed name] "w.\[0-9a-f\]*"
check "identifiers from 100" [prop w.e id] 100
check "tool tip text" [wsTest tooltip w.e] "Type here"

# generic services of a control
controlTextSet w.e "new text"
check "text set" [controlTextGet w.e] "new text"
check "two words" [failure {controlTextSet w.e a b}] \
    "unused command argument(s): 'b'; <-- errors parsing command; syntax is: 'controlTextSet  \[\] <command value>'"
check "controlShow without a value" [controlShow w.e] ""
controlHelpIDSet w.b 42
check "help identifier" [controlHelpIDGet w.b] 42
set size [controlSizeGet w.b]
controlSizeSet w.b -5 10
check "negative width changes nothing" [controlSizeGet w.b] $size
controlSizeSet w.b 30 10
check "size in dialog units" [controlSizeGet w.b] "30 10"
controlPositionSet w.b -4 -8
checkMatch "negative position moves" [controlPositionGet w.b] "-* -*"
controlPositionSet w.b 5 25
controlHide w.b 1
check "hidden" [controlHidden w.b] 1
controlHide w.b 0
check "hide 0 shows" [controlHidden w.b] 0
controlShow w.b 0
check "show 0 hides" [prop w.b visible] 0
controlShow w.b 1
controlEnable w.b 0
check "disabled" [controlEnabled w.b] 0
controlEnable w.b 2
check "enable with 2 changes nothing" [controlEnabled w.b] 0
controlEnable w.b 1
controlCallbackSet w.b {set ::clicked [controlEventGet w.b]}
check "callback stored" [controlCallbackGet w.b] {set ::clicked [controlEventGet w.b]}
wsTest click w.b
check "event name while the callback runs" $::clicked buttonclick
check "no event outside a callback" [controlEventGet w.b] ""
controlCmdUICallbackSet w.b {set enableflag 0}
check "command state: disabled" [wsTest ctrlupdate w.b] "0 -1"
controlCmdUICallbackSet w.b {set x 1}
check "command state: untouched" [wsTest ctrlupdate w.b] "-1 -1"
check "handle" [controlHandleGet w.e] [string range [wsTest hwnd w.e] 2 end]

# timers: both spellings, seconds and milliseconds, replaced and stopped;
# the ticks are counted, so only the test moves the clock (a loaded machine
# would slip real ticks of the 5 ms timer in)
wsTest stopclock
set ::ticks 0
autoTimerCallbackSet w 2 {incr ::ticks}
check "timer script" [windowTimerCallbackGet w] {incr ::ticks}
wsTest advance 1500
check "not yet" $::ticks 0
wsTest advance 600
check "after two seconds" $::ticks 1
windowTimerCallbackSet w -milli 5 {incr ::ticks 10}
wsTest advance 6
check "replaced by a 5 ms timer" $::ticks 11
windowTimerCallbackSet w 0 {}
wsTest advance 3000
check "stopped" $::ticks 11
check "script cleared" [autoTimerCallbackGet w] ""

# windowShow flags
check "bad combination" [windowShow w -restore -maximize 1] "error: invalid combination of options.\n"
windowShow w 2
check "2 does nothing" [prop w visible] 1

# a control whose own callback removes it
controlCreate w {testbutton -name gone -x 100 -y 60 -w 40 -h 12 -title Remove -callback {controlDestroy w.gone; set ::removed 1}}
wsTest click w.gone
wsTest idle
check "removed by its own callback" [list [info exists ::removed] [controlExists w.gone]] {1 0}

# destroying controls: by name, all, and identifiers from 100 again
controlCreate w {testedit -name e -x 5 -y 40 -w 30 -h 12 -title second}
check "the first of two same names" [controlTextGet w.e] "new text"
controlDestroy w.e
check "the second is found after the first goes" [controlTextGet w.e] second
windowControlDestroy w -all whatever
check "all gone" [llength [dict get [wsTest dump w] children]] 0
controlCreate w {testedit -name fresh -x 1 -y 1 -w 20 -h 10}
check "identifiers restart at 100" [prop w.fresh id] 100
check "controlDestroy of a missing control" [failure {controlDestroy w.nothing}] \
    "unable to locate control name 'nothing' in window 'w'"
allControlsDestroy w
check "allControlsDestroy" [controlExists w.fresh] 0

# the view's scroll extent follows its controls
controlCreate w {testedit -name s1}
controlCreate w {testedit -name s2}
wsTest move w.s1 10 5 50 20
wsTest move w.s2 200 5 30 20
windowPropertySet w -horizontalscrollbar 1
check "scroll width" [lindex [prop w scroll] 0] 240
check "bad scroll bar value" [windowPropertySet w -verticalscrollbar 5] "invalid option value, use 0 or 1."

# windowHide of a view hides its whole frame
windowHide w 1
check "frame hidden" [prop [wsTest hwnd w] visible] 0
windowHide w 0
check "frame shown" [prop [wsTest hwnd w] visible] 1
windowTitleSet w Renamed
check "title of the view" [windowTitleGet w] Renamed
finish
