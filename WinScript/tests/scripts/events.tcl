# Window events and their scripts, query-close vetoes, context menus,
# the edit commands on the focused field.
source [file join $env(WS_SCRIPTS) check.tcl]

set ::mainlog {}
mainWindowCreate -title Main -w 400 -h 300 -callback {lappend ::mainlog [windowEventGet mainwindow]}
set ::log {}
windowCreate -name g -w 150 -h 80 -nonewinterpreter -exec {lappend ::log exec} -init {lappend ::log init} \
    -callback {lappend ::log [windowEventGet g]}
check "exec runs for windowcreate" [expr {[lsearch $::log exec] >= 0}] 1
check "the general callback replaces the init script" [list [lsearch $::log init] [expr {[lsearch $::log windowinit] > [lsearch $::log exec]}]] {-1 1}
check "no event outside a script" [windowEventGet g] ""
windowHide mainwindow 1
windowHide mainwindow 0
wsTest idle
checkMatch "hide seen by the general callback" $::mainlog "*windowhide*windowshow*"

# a window without scripts leaves the result alone
windowCreate -name quiet -w 50 -h 30 -nonewinterpreter -xpos 200
check "no scripts" [windowTitleGet quiet] ""

# query-close: a result beginning with 0 vetoes
foreach {answer stays} {0 1 00 1 0abc 1 false 0 {} 0} {
    windowCreate -name q -w 50 -h 30 -nonewinterpreter -xpos 100 -ypos 100 -exit {set ::exited 1}
    set ::exited 0
    windowQueryCloseCallbackSet q [list return $answer]
    wsTest close q
    wsTest idle
    check "query-close answering {$answer}" [windowExists q] $stays
    check "exit script with {$answer}" $::exited [expr {!$stays}]
    if {[windowExists q]} {
        windowQueryCloseCallbackSet q {return 1}
        windowClose q
        wsTest idle
    }
}

# context menus: a control's callback answering 1 stops the window's
windowCreate -name cm -w 150 -h 80 -nonewinterpreter -xpos 0 -ypos 100 -controls {
    {testlabel -name l -x 5 -y 5 -w 40 -h 12 -title Label}
    {testedit -name e -x 5 -y 30 -w 80 -h 12 -title "some text"}
}
set ::seen {}
controlCallbackSet cm.l {lappend ::seen control; return 1}
controlFocusSet cm.l 1
wsTest rclick cm.l
check "control handled it" $::seen control
controlCallbackSet cm.l {lappend ::seen control2; return 0}
set ::seen {}
wsTest rclick cm.l
check "control passed it on" $::seen control2

# the edit field's own menu follows when the focus is in an edit field
controlFocusSet cm.e 1
wsTest answer popup "Select All"
wsTest contextmenu cm 100 60
check "edit field's menu ran" [prop cm.e selection] "0 9"

# edit commands on the focused field
controlTextSet cm.e "abcdef"
controlFocusSet cm.e 1
wsTest key cm.e End
wsTest key cm.e Left
set clear 0xE120
set copy 0xE122
set paste 0xE125
set undo 0xE12B
set redo 0xE12C
check "copy enabled state without a selection" [lindex [wsTest update cm.e $copy] 0] 0
wsTest type cm.e "X"
check "typed at the caret" [controlTextGet cm.e] "abcdeXf"
check "paste is enabled in an editable field" [lindex [wsTest update cm.e $paste] 0] 1
check "undo follows the field" [lindex [wsTest update cm.e $undo] 0] 1
wsTest command cm.e $clear
check "clear empties the whole field" [controlTextGet cm.e] ""
controlCreate cm {testedit -name ro -readonly -x 5 -y 50 -w 80 -h 12 -title fixed}
controlFocusSet cm.ro 1
check "read-only: paste disabled" [lindex [wsTest update cm.ro $paste] 0] 0
check "read-only: undo disabled" [lindex [wsTest update cm.ro $undo] 0] 0
check "read-only: redo follows can-undo" [lindex [wsTest update cm.ro $redo] 0] 0
wsTest command cm.ro $clear
check "read-only field kept" [controlTextGet cm.ro] fixed

# a long tool tip is cut to 79 characters
controlCreate cm [list testedit -name tip -x 90 -y 5 -w 20 -h 10 -tooltip [string repeat a 100]]
check "tool tip cut" [string length [wsTest tooltip cm.tip]] 79
finish
