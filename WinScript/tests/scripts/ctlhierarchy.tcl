# The hierarchy: a structure of named entries fed values, changed leaves
# drawn in the highlight colour, arrays growing and shrinking with their
# values, selection by paths of item texts, colours, and the user's
# clicks and keys through X kept across updates.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Hierarchies -xpos 20 -ypos 20 -w 200 -h 150 -controls {
    {hierarchy -name h -x 5 -y 5 -w 120 -h 130 -callback {note h}}
    {hierarchy -name i -x 130 -y 5 -w 60 -h 60 -initial {a {b {c d}}} -editable}
}
wsTest idle

# each item: {path expanded foreground background}
proc item {target path} {
    foreach i [prop $target items] {
        if {[lindex $i 0] eq $path} { return [lrange $i 1 end] }
    }
    return ""
}
proc highlighted {target} {
    lmap i [prop $target items] { if {[lindex $i 2] ne "Black"} { lindex $i 0 } else continue }
}
# a screen point of a shown item's label (dx from its left), or of its
# expand button half an indent left of where its line ends, just before
# the label: inside the 2-pixel edge
proc onLabel {target path} {
    lassign [shownRow $target $path] x y w h
    screenOf $target [expr {$x + 2 + 4}] [expr {$y + 2 + $h / 2}]
}
proc onButton {target path} {
    lassign [shownRow $target $path] x y w h
    set indent [prop $target indent]
    screenOf $target [expr {$x + 2 - $indent / 2 - 2}] [expr {$y + 2 + $h / 2}]
}

# ---- structure and values
check "-initial builds the tree" [controlValuesGet d.i] {{a b {c d}}}
controlStructureSet d.h {a {b {c d}}}
check "no values yet: the names" [controlValuesGet d.h] {{a b {c d}}}
controlValuesSet d.h {1 {2 3}}
# the records keep the texts their items show: an answer of empty
# elements would lose them
check "the item texts" [controlValuesGet d.h] {{{a = 1} b {{c = 2} {d = 3}}}}
check "the first values are no change" [highlighted d.h] {}
check "opened as the model says" [item d.h b] {1 Black White}
controlValuesSet d.h {1 {2 4}}
check "the changed leaf alone highlighted" [highlighted d.h] {{b {d = 4}}}
controlValuesSet d.h {1 {2 4}}
check "the same values again: no change" [highlighted d.h] {}
controlValuesSet d.h {1 {2 {}}}
check "an empty value shows the name" [controlValuesGet d.h] {{{a = 1} b {{c = 2} d}}}
controlValuesSet d.h "\{"
check "no list: the model unchanged" [controlValuesGet d.h] {{{a = 1} b {{c = 2} d}}}
controlStructureSet d.h {a {b {c d}}}
controlValuesSet d.h {5 {6 7}}
check "after a new structure the first values are no change" [highlighted d.h] {}
controlStructureSet d.h {*:alarm level}
controlValuesSet d.h {on 3}
check "a marked name is highlighted without its mark" [highlighted d.h] {{{alarm = on}}}
controlStructureSet d.h {}
check "an empty structure: no items" [controlValuesGet d.h] {{}}

# ---- arrays: one entry per value, made from the template, named by index
controlStructureSet d.h {{ports {+ {rx tx}}} up}
check "no elements yet" [controlValuesGet d.h] {{ports up}}
controlValuesSet d.h {{{1 2} {3 4}} yes}
check "two elements" [controlValuesGet d.h] {{ports {0 {{rx = 1} {tx = 2}} 1 {{rx = 3} {tx = 4}}} {up = yes}}}
check "rows in the model" [prop d.h visible] 8
controlValuesSet d.h {{{1 2} {3 4} {5 6}} yes}
check "grown by one" [lindex [controlValuesGet d.h] 0 1 4] 2
check "the new element's values are its first" [lindex [controlValuesGet d.h] 0 1 5] {{rx = 5} {tx = 6}}
check "rows grown" [prop d.h visible] 11
controlValuesSet d.h {{{1 9}} yes}
check "shrunk to one, its change shown" [list [controlValuesGet d.h] [highlighted d.h]] \
    {{{ports {0 {{rx = 1} {tx = 9}}} {up = yes}}} {{ports 0 {tx = 9}}}}
check "rows shrunk" [prop d.h visible] 5
controlStructureSet d.h {{list {+}}}
controlValuesSet d.h {{x y}}
check "an array without template: leaves" [controlValuesGet d.h] {{list {{0 = x} {1 = y}}}}

# ---- selection: paths of item texts
controlStructureSet d.h {a {b {c d}}}
controlValuesSet d.h {1 {2 3}}
events
check "nothing selected" [controlSelectionGet d.h] ""
check "a path selects" [controlSelectionSet d.h {b {c = 2}}] ""
check "the path back" [controlSelectionGet d.h] {b {c = 2}}
check "reported once" [events] {{h selchange}}
check "no such item" [controlSelectionSet d.h {b x}] "invalid path name."
check "the selection stays" [controlSelectionGet d.h] {b {c = 2}}
check "a leaf ends the walk" [list [controlSelectionSet d.h {{a = 1} more}] [controlSelectionGet d.h]] \
    {{} {{a = 1}}}
events
controlSelectionSet d.h -noevent b
check "-noevent: selected quietly" [list [controlSelectionGet d.h] [events]] {b {}}
controlSelectionSet d.h {b {d = 3}}
events
controlValuesSet d.h {1 {2 8}}
check "an update keeps the selected place, quietly" [list [controlSelectionGet d.h] [events]] {{b {d = 8}} {}}

# ---- colours
check "the text colour" [controlPropertyGet d.h -foreground] Black
check "the background" [controlPropertyGet d.h -background] White
check "the highlight colour" [controlPropertyGet d.h -highlight] Red
controlPropertySet d.h -foreground Blue
check "given to every item" [lsort -unique [lmap i [prop d.h items] { lindex $i 2 }]] Blue
check "a bad colour" [controlPropertySet d.h -background Yellow -foreground nocolor -highlight Green] "invalid color."
check "the colour before it set" [controlPropertyGet d.h -background] Yellow
check "none after it" [controlPropertyGet d.h -highlight] Red
controlPropertySet d.h -foreground Black -highlight Green
check "the highlight waits for the next update" [item d.h {b {d = 8}}] {0 Black Yellow}
controlValuesSet d.h {1 {2 9}}
check "then shows" [item d.h {b {d = 9}}] {0 Green Yellow}

# ---- what the screen shows: the changed leaf's text in the highlight
# colour, the others' in black, on the background given
controlPropertySet d.h -highlight Red
controlSelectionSet d.h -noevent {{a = 1}}
controlValuesSet d.h {1 {3 9}}
wsTest idle
proc inks {path red} {
    lassign [shownRow d.h $path] x y w h
    lassign [screenOf d.h [expr {$x + 2}] [expr {$y + 2}]] sx sy
    set test [expr {$red ? {$r > 200 && $g < 60 && $b < 60} : {$r < 60 && $g < 60 && $b < 60}}]
    countPixels $::data $::gw [expr {$sx - $::tx}] [expr {$sy - $::ty}] $w $h $test
}
proc hierarchyPixels {what} {
    lassign [shownRow d.h {b {c = 3}}] x y w h
    lassign [screenOf d.h [expr {$x + 2}] [expr {$y + 2}]] sx sy
    check "$what: the background" [pixel [expr {$sx + $w - 1}] [expr {$sy + 1}]] {255 255 0}
    check "$what: the changed text in red" [expr {[inks {b {c = 3}} 1] > 5}] 1
    check "$what: no black in it" [inks {b {c = 3}} 0] 0
    check "$what: an unchanged text in black" [expr {[inks {b {d = 9}} 0] > 5}] 1
    check "$what: no red in it" [inks {b {d = 9}} 1] 0
}
lassign [grabTop d ctlhierarchy] gw gh data tx ty
hierarchyPixels screen
wsTest canvas d [artifact ctlhierarchy-canvas.ppm]
lassign [readPpm [artifact ctlhierarchy-canvas.ppm]] gw gh data
hierarchyPixels canvas
controlPropertySet d.h -background White

# ---- the user's clicks and keys: the expansion chosen is kept
controlStructureSet d.h {a {b {c d}} {e {f g}}}
controlValuesSet d.h {1 {2 3} {4 5}}
wsTest idle
events
set at [onButton d.h b]
xclick {*}$at
check "the button closes" [lindex [item d.h b] 0] 0
check "the pointer's place known to the layer" [wsTest pointerpos] [list $at $at]
check "reported" [events] {{h expand}}
controlValuesSet d.h {1 {2 3} {4 6}}
check "closed after the update" [lindex [item d.h b] 0] 0
check "the rows of the model" [prop d.h visible] 5
xclick {*}[onLabel d.h e]
check "a click selects" [list [controlSelectionGet d.h] [events]] {e {{h selchange}}}
check "a click on the label leaves it open" [lindex [item d.h e] 0] 1
xpointer key Left
check "Left closes" [lindex [item d.h e] 0] 0
xpointer key Up
xpointer key Right
check "Right opens the item above" [list [controlSelectionGet d.h] [lindex [item d.h b] 0]] {b 1}
controlValuesSet d.h {1 {2 3} {4 7}}
check "both kept by the update" [list [lindex [item d.h b] 0] [lindex [item d.h e] 0]] {1 0}
check "the model's rows" [prop d.h visible] 5
events
lassign [onLabel d.h b] bx by
xpointer mousemove $bx $by
xpointer click --repeat 2 --delay 60 1
check "a double click is reported" [lindex [events] end] {h dblclk}
check "and does not close the item" [lindex [item d.h b] 0] 1
events
lassign [onLabel d.h {{a = 1}}] ax ay
xpointer mousemove $ax $ay
xpointer click 3
check "a right-button press selects the item under the pointer, before its menu" \
    [list [controlSelectionGet d.h] [events]] {{{a = 1}} {{h selchange} {h contextmenu}}}
wsTest idle
grabTop d ctlhierarchy-clicked
windowClose d
finish
