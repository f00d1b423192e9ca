# The "Show Event" dialog: an event selected on the timeline shown in it,
# then searches forwards and backwards by event name, context and object,
# each through the dialog's own buttons and fields; the shown event's name
# and time are read back from the dialog and the timeline's message pane.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} { set ::interval $interval }

# tasks tA (current at the start) and tB; times in ms:
#   tA: LOCK 10, UNLOCK 12, semTake of object 0x11 at 14
#   tB: DISPATCH 20, LOCK 22, user5 24, semTake of 0x22 at 26
#   tA: DISPATCH 30, UNLOCK 32, semTake of 0x11 at 34;   idle from 40
set log [file join $env(HOME) search.jvr]
exec python3 $env(JV_GENERATOR) raw -o $log 4::90,1000,9999,0,0,0 0::7,1,90,0x100,0 \
    3::0,100,0,0x100,len,s=tA 3::0,50,0,0x200,len,s=tB \
    57:10: 58:12: 10002:14:0x11 52:20:0x200,50 57:22: {40005:24:0x1000,len,s=abc} 10002:26:0x22 \
    52:30:0x100,100 58:32: 10002:34:0x11 56:40:
dllLoad jevron.dll
check "open" [jvTargetDocCreate $log] ""
set frame ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Jevron - search.jvr"} { set frame $top }
}
set hwnd [dict get $frame hwnd]
set timeline [timelineOf $frame]
set tw [lindex [dict get $timeline rect] 2]
set twin [dict get $timeline hwnd]
lassign [jvEventBaseCommand] cmd handle
lassign [jvEventBaseEval $handle $cmd interval] v0 v1
wsTest idle
# the names offered, kept by the start-up script after the load
set names [jvEventBaseEval $handle set jvEventSearchList]
check "names of the dictionary offered" [list [expr {"LOCK" in $names}] [expr {"DISPATCH" in $names}]] {1 1}
check "in order" [expr {$names eq [lsort -dictionary $names]}] 1
# an interrupt level's entry by the name the timeline gives it, levels as
# numbers; the name's format is no entry
check "interrupt levels offered by their names" \
    [list [expr {"INT%d_ENTER" in $names}] [lrange $names [lsearch -exact $names INT0_ENTER] [expr {[lsearch -exact $names INT0_ENTER] + 2}]]] \
    {0 {INT0_ENTER INT1_ENTER INT2_ENTER}}
check "an interrupt level's type" [jvEventBaseEval $handle eventNameToId INT5_ENTER] 107
# the names are kept between loads, made anew once the dictionary changed:
# a name set, and a name unset, show in the next list
jvEventBaseEval $handle set jvEventInfo(39999,name) zzNewName
jvEventBaseEval $handle searchListUpdate $cmd
check "a name set in the dictionary is offered" [lindex [jvEventBaseEval $handle set jvEventSearchList] end] zzNewName
jvEventBaseEval $handle unset jvEventInfo(39999,name)
jvEventBaseEval $handle searchListUpdate $cmd
check "a name unset is no longer offered" [jvEventBaseEval $handle set jvEventSearchList] $names
check "a name's type" [jvEventBaseEval $handle eventNameToId UNLOCK] 58
check "an unknown name" [jvEventBaseEval $handle eventNameToId {[exit 3]}] -1

wsTest answer msgbox ok
check "nothing selected: onShowEvent says so" [list [onShowEvent] [wsTest msgbox]] \
    {{} {Please select an event before the information can be displayed.}}

# tA's LOCK at 10 ms, clicked on tA's row line
set x [xOf 0.010 $v0 $v1]
set y [rowY [lsearch -exact [jvContextList] tA]]
wsTest click $twin $x $y
wsTest idle
check "clicked" [status] "Time 0.01s"
# (without a selection the rest would wait on a message box)
if {[status] eq ""} { finish }
onShowEvent
wsTest idle

set dialog ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Show Event"} { set dialog [dict get $top hwnd] }
}
check "the dialog is shown" [expr {$dialog ne ""}] 1
proc item {id} {
    foreach k [dict get [wsTest dump $::dialog] children] {
        if {[dict get $k id] == $id} { return $k }
    }
    error "no control $id in the dialog"
}
proc text {id} { return [dict get [item $id] text] }
# the shown event: its name (combo box 1040) and time (edit 1050)
proc shown {} { return [list [text 1040] [text 1050]] }
proc press {id} {
    lassign [dict get [item $id] rect] x y w h
    wsTest click [dict get [item $id] hwnd] [expr {$w / 2}] [expr {$h / 2}]
    wsTest idle
}
# the name field of combo box 1040 emptied, then typed into
proc typeName {name} {
    set edit [dict get [lindex [dict get [item 1040] children] 0] hwnd]
    wsTest click $edit 2 2
    wsTest key $edit End
    for {set i [string length [text 1040]]} {$i > 0} {incr i -1} { wsTest key $edit BackSpace }
    wsTest type $edit $name
    wsTest idle
}
# a search that must fail: its message, the shown event kept
proc refused {button} {
    set before [shown]
    wsTest answer msgbox ok
    press $button
    return [list [wsTest msgbox] [expr {[shown] eq $before ? "kept" : [shown]}]]
}

check "the clicked event shown" [shown] {LOCK {0.01 s}}
check "the context chosen" [text 1041] tA
check "no object parameter" [text 1042] --
check "match event checked at first" [dict get [item 1045] check] 1

# the context list opened by a click on its arrow shows every context on
# the screen: a band of ink each, between rows of its white background,
# down to its frame's bottom line
lassign [wsTest screenpos [dict get [item 1041] hwnd]] cx cy cw ch
xclick [expr {$cx + $cw - 8}] [expr {$cy + $ch / 2}]
set grab [artifact search-contexts.ppm]
exec xwd -root -silent | convert xwd:- -depth 8 ppm:$grab
exec convert $grab [artifact search-contexts.png]
lassign [readPpm $grab] sw sh data
set bands 0
set inked 0
set inside 0
for {set y [expr {$cy + $ch}]} {$y < $sh} {incr y} {
    set dark [countPixels $data $sw [expr {$cx + 3}] $y [expr {$cw - 6}] 1 {$r + $g + $b < 384}]
    if {$dark == 0} { set inside 1 }
    if {$inside && [countPixels $data $sw [expr {$cx + 3}] $y [expr {$cw - 6}] 1 {$r + $g + $b == 0}] == $cw - 6} break
    set row [expr {$dark > 0 && $dark < $cw - 6}]
    if {$inside && $row && !$inked} { incr bands }
    set inked $row
}
check "every context in the open list" $bands [llength [jvContextList]]
xpointer key Escape
check "closed on Escape, the choice kept" [text 1041] tA

# by name: the next LOCK is tB's; none after it; back again
press 1023
check "next LOCK" [shown] {LOCK {0.022 s}}
check "found in tB" [text 1041] tB
check "the timeline selects it" [status] "Time 0.022s"
check "no LOCK after it" [refused 1023] {{Event not found.} kept}
press 1091
check "previous LOCK" [shown] {LOCK {0.01 s}}

# any event: every kind in time order, context switches passed over
press 1045
foreach {button want} {1023 {UNLOCK {0.012 s}} 1023 {semTake {0.014 s}} 1023 {LOCK {0.022 s}}
                       1023 {user5 {0.024 s}} 1091 {LOCK {0.022 s}} 1091 {semTake {0.014 s}}
                       1091 {UNLOCK {0.012 s}}} {
    press $button
    check "any event, [expr {$button == 1023 ? "next" : "previous"}]" [shown] $want
}

# keeping to the context of the shown event (tA): from 12 ms forwards
# tA's events only, passing tB's
press 1043
foreach want {{semTake {0.014 s}} {UNLOCK {0.032 s}} {semTake {0.034 s}}} {
    press 1023
    check "next in tA" [shown] $want
}
check "nothing after it in tA" [refused 1023] {{Event not found.} kept}
press 1043

# a typed name
press 1045
typeName UNLOCK
press 1091
check "previous UNLOCK" [shown] {UNLOCK {0.032 s}}
press 1091
check "and the one before" [shown] {UNLOCK {0.012 s}}
typeName user5
press 1023
check "user event by number" [shown] {user5 {0.024 s}}

# names and numbers that are refused, the shown event kept
foreach {name message} {
    user "User-event number required!"
    user5x "Error in user-event ID - digits required!"
    NOPE "Invalid event specification"
} {
    typeName $name
    check "name $name refused" [refused 1023] [list $message kept]
}
check "no object parameter" [text 1042] --
proc typeObject {id} {
    set edit [dict get [item 1042] hwnd]
    wsTest click $edit 2 2
    wsTest key $edit End
    for {set i [string length [text 1042]]} {$i > 0} {incr i -1} { wsTest key $edit BackSpace }
    wsTest type $edit $id
    wsTest idle
}
press 1044
typeObject zz
check "object id not a number" [refused 1091] {{Invalid object ID} kept}

# by name and object: semTake of 0x11 backwards and forwards from user5
# at 24 ms, passing 0x22's; then 0x22's by itself (in decimal)
typeName semTake
typeObject 0x11
press 1091
check "semTake of 0x11 before" [list [shown] [text 1042]] {{semTake {0.014 s}} 0x11}
press 1023
check "semTake of 0x11 after" [list [shown] [text 1042]] {{semTake {0.034 s}} 0x11}
typeObject 34
press 1091
check "semTake of 0x22 (34)" [list [shown] [text 1042]] {{semTake {0.026 s}} 0x22}

# The description (edit 1052) in the timeline's bold font: on the dialog's
# canvas, its text "0x22" has far more ink (dark pixels) than the same text
# in the object field (edit 1042), drawn in the dialog's own font.
check "the description's font" [dict get [item 1052] font] {{DejaVu Sans Mono} -12 700}
check "one text in both" [list [string trim [text 1052]] [text 1042]] {0x22 0x22}
set file [artifact search-description.ppm]
wsTest canvas $dialog $file
exec convert $file [artifact search-description.png]
lassign [readPpm $file] dw dh ddata
lassign [wsTest toppos $dialog] dx dy
proc ink {id} {
    lassign [wsTest screenpos [dict get [item $id] hwnd]] x y w h
    # inside the field's frame and margin
    return [countPixels $::ddata $::dw [expr {$x - $::dx + 3}] [expr {$y - $::dy + 3}] [expr {$w - 6}] \
                [expr {$h - 6}] {$r < 100 && $g < 100 && $b < 100}]
}
set bold [ink 1052]
set plain [ink 1042]
check "the description drawn in bold ($bold dark pixels against $plain)" [expr {$plain > 0 && $bold > 1.4 * $plain}] 1

# the dialog as X shows it
waitFor "the dialog on the screen" {[catch {xTopPos $dialog}] == 0}
lassign [grabTop $dialog search-dialog] sw sh
check "the dialog's picture" [expr {$sw > 0 && $sh > 0}] 1

# Close hides the dialog; onShowEvent shows it again
press 1112
check "hidden" [dict get [wsTest dump $dialog] visible] 0
onShowEvent
wsTest idle
check "shown again" [dict get [wsTest dump $dialog] visible] 1
finish
