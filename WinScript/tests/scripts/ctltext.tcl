# Text fields (the rolling limit of a log field, insertion places,
# selection, read-only, typing through X) and frames and rectangles on
# screen.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Text -xpos 20 -ypos 20 -w 220 -h 120 -controls {
    {text -name log -x 5 -y 5 -w 100 -h 30 -multiline -textlimit 10 -initial abcdefgh -callback {note log}}
    {text -name log2 -x 110 -y 5 -w 100 -h 30 -multiline -textlimit 10 -initial abcdefgh}
    {text -name u -x 5 -y 40 -w 100 -h 12 -textlimit 10 -initial start -callback {note u}}
    {rectangle -name white -x 5 -y 60 -w 30 -h 20 -white}
    {rectangle -name bare -x 40 -y 60 -w 30 -h 20 -white -black}
    {frame -name box -x 75 -y 60 -w 30 -h 20 -black}
}
wsTest idle
check "the initial text is no change" [events] {}

# the rolling limit
controlTextInsert d.log XYZ
check "the oldest character goes" [controlTextGet d.log] bcdefghXYZ
checkMatch "changes reported" [events] "{log textchanged}*"
controlTextInsert d.log 123456789012345
check "a long text keeps its last ten" [controlTextGet d.log] 6789012345
controlTextSet d.log2 XYZ
check "set under the limit goes before what is left" [controlTextGet d.log2] XYZbcdefgh
check "the limit in the model" [prop d.log textlimit] 10
# without -multiline there is no limit
check "no limit on a single line" [prop d.u textlimit] 0
controlTextSet d.u XYZ
check "set replaces" [controlTextGet d.u] XYZ
controlTextInsert d.u -top Q
check "insert at the top" [controlTextGet d.u] QXYZ
check "the caret at the end" [controlSelectionGet d.u] {{4 4}}
controlSelectionSet d.u {1 3}
check "selection" [controlSelectionGet d.u] {{1 3}}
controlSelectionSet d.u {2}
check "one number changes nothing" [controlSelectionGet d.u] {{1 3}}
controlTextInsert d.u -cursor -
check "at the cursor: replaces the selection" [controlTextGet d.u] Q-Z
check "all three places" [controlTextInsert d.u -top -bottom -cursor x] "invalid combination of options used."
check "nothing inserted" [controlTextGet d.u] Q-Z
controlPropertySet d.u -readonly 1
check "read-only" [controlPropertyGet d.u -readonly] 1
controlPropertySet d.u -readonly 0
check "writable" [controlPropertyGet d.u -readonly] 0
events

# typing through X: one event a change
controlSelectionSet d.u {3 3}
lassign [wsTest screenpos d.u] x y w h
xclick [expr {$x + $w - 4}] [expr {$y + $h / 2}]
exec xdotool type ab
wsTest idle
check "typed" [controlTextGet d.u] Q-Zab
check "one event a key" [events] {{u textchanged} {u textchanged}}
# Shift+Home from the end selects the whole text: shown in the highlight's
# text colour, white on navy, no black glyph left in it
xclick [expr {$x + $w - 4}] [expr {$y + $h / 2}]
exec xdotool key End shift+Home
xpointer
check "all selected" [controlSelectionGet d.u] "{0 5}"
lassign [grabTop d ctltext-selected] gw gh data tx ty
# the highlight's box: the navy run along the field's middle row, its
# rows those around it
set row [expr {$y + $h / 2}]
set x0 ""; set x1 ""
for {set i 2} {$i < $w - 2} {incr i} {
    if {[pixel [expr {$x + $i}] $row] eq {0 0 128}} {
        if {$x0 eq ""} { set x0 [expr {$x + $i}] }
        set x1 [expr {$x + $i}]
    }
}
if {$x0 eq ""} { set x0 $x; set x1 $x }
set sx [expr {$x0 - $tx}]; set sy [expr {$y + 4 - $ty}]; set sw [expr {$x1 - $x0 + 1}]; set sh [expr {$h - 8}]
set navy [countPixels $data $gw $sx $sy $sw $sh {$r == 0 && $g == 0 && $b == 128}]
set white [countPixels $data $gw $sx $sy $sw $sh {$r > 200 && $g > 200 && $b > 200}]
set black [countPixels $data $gw $sx $sy $sw $sh {$r < 40 && $g < 40 && $b < 40}]
check "selected text white on the highlight ($navy navy, $white white, $black black pixels)" \
    [expr {$navy > 20 && $white >= 10 && $black == 0}] 1

# frames and rectangles: a white box, a bare sunken edge, a black frame
wsTest idle
lassign [grabTop d ctltext] gw gh data tx ty
proc inside {target dx dy} {
    lassign [wsTest screenpos $target] x y w h
    return [pixel [expr {$x + $dx}] [expr {$y + $dy}]]
}
lassign [wsTest screenpos d.white] x y w h
check "white rectangle" [inside d.white [expr {$w / 2}] [expr {$h / 2}]] {255 255 255}
check "its sunken edge" [inside d.white 0 0] {128 128 128}
check "two colours: only the edge" [inside d.bare [expr {$w / 2}] [expr {$h / 2}]] {212 208 200}
check "the bare edge" [inside d.bare 0 0] {128 128 128}
check "black frame line" [inside d.box 1 [expr {$h / 2}]] {0 0 0}
check "hollow inside" [inside d.box [expr {$w / 2}] [expr {$h / 2}]] {212 208 200}
check "kinds" [list [prop d.white kind] [prop d.box kind]] {2 1}

# a wrong option in a -controls entry: the syntax shown is the entry's, under
# its type's name, with every option once (-linkvar is taken by every
# control and listed again by the text field); controlCreate keeps its name
set tops [llength [wsTest dump]]
set msg [failure {dialogCreate -name bad -modeless -w 80 -h 40 -controls {{text -name t -x 5 -y 5 -w 40 -h 12 -bogus 3}}}]
checkMatch "-controls entry: named by its type" $msg \
    "unused command argument(s): '-bogus' '3'; <-- errors parsing command; syntax is: 'text  \\\[-x <integer> *-textlimit <integer>\\\]'"
check "-controls entry: each option once" [regexp -all -- {-linkvar "<string>"} $msg] 1
check "-controls entry: no dialog made" [list [windowExists bad] [llength [wsTest dump]]] [list 0 $tops]
set msg [failure {controlCreate d {text -name t -x 5 -y 5 -w 40 -h 12 -bogus 3}}]
checkMatch "controlCreate: named so" $msg "*; syntax is: 'controlCreate  \\\[-x <integer> *"
check "controlCreate: each option once" [regexp -all -- {-linkvar "<string>"} $msg] 1
windowClose d
finish
