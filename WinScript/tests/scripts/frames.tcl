# Main frames: menus and bars on request, placement, maximize, commands of
# the standard menus, query-close of the main window, MDI children.
source [file join $env(WS_SCRIPTS) check.tcl]

set ::asked 0
mainWindowCreate -title Main -menu -statusbar -xpos 10 -maximize -minimize -exit {set ::mainExit 1}
check "maximize wins over minimize" [expr {([lindex [prop mainwindow style] 0] & 0x01000000) != 0}] 1
set bar [wsTest menubar mainwindow]
check "menu without the tool bar has no &Toolbar" [lsearch -index 0 [lindex [lsearch -inline -index 0 $bar "&View"] 4] "&Toolbar"] -1
check "status bar entry kept" [lsearch -index 0 [lindex [lsearch -inline -index 0 $bar "&View"] 4] "&Status Bar"] 0
set sb [findWindow [wsTest dump mainwindow] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
check "status bar text" [dict get $sb pane0] Ready
check "view toolbar command has no bar to toggle" [wsTest update mainwindow 0xE800] "-1 -1"
check "status bar checked while shown" [wsTest update mainwindow 0xE801] "-1 1"
wsTest command mainwindow 0xE801
check "status bar toggled off" [wsTest update mainwindow 0xE801] "-1 0"

# children: a maximized child makes the next one maximized too
windowCreate -name a -w 80 -h 40 -nonewinterpreter
wsTest maximize a
windowCreate -name b -w 80 -h 40 -nonewinterpreter
check "shown maximized like its sibling" [expr {([lindex [dict get [frameOf b] style] 0] & 0x01000000) != 0}] 1
wsTest restore b
windowClose a
windowClose b
wsTest idle
# a child without size options: a zero-sized view at (0, 0)
windowCreate -name z -nonewinterpreter
check "zero client" [windowSizeGet z -pixels] "0 0"
check "at the corner" [windowPositionGet z -pixels] "0 0"
windowClose z
wsTest idle
# each child's caption in its frame above its view: the active child's in
# the caption colour, the other's grey, each with its title in white
windowCreate -name c1 -title First -xpos 0 -ypos 0 -width 160 -height 40 -nonewinterpreter
windowCreate -name c2 -title Second -xpos 0 -ypos 90 -width 160 -height 40 -nonewinterpreter
wsTest idle
lassign [grabTop mainwindow mdi-captions] gw gh data tx ty
foreach {view rgb} {c2 {0 0 128} c1 {128 128 128}} {
    lassign [wsTest screenpos [dict get [frameOf $view] hwnd]] x y w h
    set x [expr {$x - $tx}]
    set y [expr {$y - $ty}]
    set fill [countPixels $data $gw $x $y $w 19 "\$r == [lindex $rgb 0] && \$g == [lindex $rgb 1] && \$b == [lindex $rgb 2]"]
    set letters [countPixels $data $gw [expr {$x + 4}] $y [expr {$w - 24}] 19 {$r > 200 && $g > 200 && $b > 200}]
    check "$view: caption in {$rgb} ($fill pixels)" [expr {$fill > $w * 19 / 2}] 1
    check "$view: its title drawn ($letters light pixels)" [expr {$letters >= 10}] 1
}
windowClose c1
windowClose c2
wsTest idle

# the File commands run the script's procedures when it defines them
proc onFileSave {} { set ::saved 1 }
wsTest command mainwindow 0xE103
check "onFileSave ran" [info exists ::saved] 1
wsTest command mainwindow 0xE104
check "no onFileSaveAs: nothing happens" [info exists ::savedAs] 0
set before [llength [dict get [lindex [dict get [wsTest dump mainwindow] children] 0] children]]
wsTest command mainwindow 0xE100
set after [llength [dict get [lindex [dict get [wsTest dump mainwindow] children] 0] children]]
check "no onFileNew: a new document window" [expr {$after - $before}] 1
proc onFileNew {} { set ::newRan 1 }
wsTest command mainwindow 0xE100
check "onFileNew replaces it" [list [info exists ::newRan] [llength [dict get [lindex [dict get [wsTest dump mainwindow] children] 0] children]]] [list 1 $after]
foreach k [dict get [lindex [dict get [wsTest dump mainwindow] children] 0] children] {
    wsTest close [dict get $k hwnd]
}
wsTest idle

# Save and Save As are disabled while a scripted document is active
windowCreate -name d -w 80 -h 40 -nonewinterpreter
check "save disabled" [wsTest update mainwindow 0xE103] "0 -1"
check "save as disabled" [wsTest update mainwindow 0xE104] "0 -1"
windowQueryCloseCallbackSet d {return 0}

# the main window's query-close vetoes, then its exit script runs once
windowQueryCloseCallbackSet mainwindow {incr ::asked; return 0}
windowClose mainwindow
wsTest idle
check "main window kept" [windowExists mainwindow] 1
check "exit script not run" [info exists ::mainExit] 0
windowQueryCloseCallbackSet mainwindow {incr ::asked; return 1}
# the child still refuses: closing the main window asks it too
windowClose mainwindow
wsTest idle
check "kept while a child refuses" [windowExists mainwindow] 1
windowQueryCloseCallbackSet d {return 1}
applicationReturnCodeSet $::failures
if {$::failures} { puts "$::failures check(s) failed" }
windowClose mainwindow
