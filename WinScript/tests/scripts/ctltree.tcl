# The tree: structures read from nested lists and written back, items
# found, inserted and removed by path, their properties, pictures from
# image files, and the user's clicks, double clicks and keys through X.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Trees -xpos 20 -ypos 20 -w 200 -h 150 -controls {
    {tree -name t -x 5 -y 5 -w 120 -h 130 -callback {note t}}
    {tree -name u -x 130 -y 5 -w 60 -h 60 -initial x -editable}
    {tree -name v -x 130 -y 70 -w 60 -h 60 -callback cutExpanding}
}
# the callback of d.v: an item about to open is removed with its subtree
proc cutExpanding {} {
    if {[controlEventGet d.v] eq "expanding"} {
        lappend ::cut [controlExpandingItemGet d.v]
        controlItemDelete d.v [controlExpandingItemGet d.v]
    }
}
wsTest idle

# the label of a shown item: {x y w h} in the control's client area
# a screen point on a shown item's label, or on its expand button
proc onLabel {target path} {
    lassign [shownRow $target $path] lx ly lw lh
    return [clientOf $target [expr {$lx + 4}] [expr {$ly + $lh / 2}]]
}
proc onButton {target path {pictured 0}} {
    lassign [shownRow $target $path] lx ly lw lh
    # the button is centred half an indent left of where the item's line
    # ends, and the label (or the item's picture) starts just past that end
    set indent [prop $target indent]
    set picture [expr {$pictured ? 17 : 0}]
    return [clientOf $target [expr {$lx - $picture - $indent / 2 - 2}] [expr {$ly + $lh / 2}]]
}
# a point of the tree's client area on the screen: inside its 2-pixel
# sunken edge
proc clientOf {target dx dy} { screenOf $target [expr {$dx + 2}] [expr {$dy + 2}] }
proc paths {target} { lmap i [prop $target items] { lindex $i 0 } }

# ---- structure: a brace marks a list of children
controlValuesSet d.t {{Fruit {{Apple} {Pear}}} Vegetables}
check "written back" [controlValuesGet d.t {}] {{Fruit {Apple Pear} Vegetables}}
check "the paths" [paths d.t] {Fruit {Fruit Apple} {Fruit Pear} Vegetables}
check "an item with its children" [controlValuesGet d.t Fruit] {Fruit {Apple Pear}}
check "children only" [controlValuesGet d.t -childrenonly Fruit] {{Apple Pear}}
check "the option abbreviated" [controlValuesGet d.t -children Fruit] {{Apple Pear}}
check "a leaf" [controlValuesGet d.t {Fruit Apple}] Apple
check "a leaf's children" [controlValuesGet d.t -childrenonly {Fruit Apple}] ""
check "no such path" [controlValuesGet d.t {Fruit Plum}] "invalid path: Fruit Plum"
controlValuesSet d.u {}
check "an empty tree" [controlValuesGet d.u {}] "{}"
controlValuesSet d.u {{Fruit {Apple Pear}}}
check "a sublist without inner braces is one name" [paths d.u] {Fruit {{Apple Pear}}}
check "not a list" [controlValuesSet d.u "\{"] "unmatched open brace in list"
controlValuesSet d.u {{{a b} {{c d}}}}
check "names with spaces" [controlValuesGet d.u {{a b} {c d}}] {{c d}}

# ---- insertion
controlItemInsert d.t {Fruit Kiwi}
controlItemInsert d.t -top {Fruit Fig}
check "last, and with -top first" [controlValuesGet d.t -childrenonly Fruit] {{Fig Apple Pear Kiwi}}
controlItemInsert d.t {Fruit   Plum}
check "found by its path in any spacing" [controlValuesGet d.t {Fruit Plum}] Plum
controlItemInsert d.t {Vegetables Root Carrot}
check "a missing level is not made" [controlValuesGet d.t -childrenonly Vegetables] {{Carrot}}
check "the item keeps the whole path" [controlValuesGet d.t {Vegetables Root Carrot}] Carrot
controlItemInsert d.t -before Cherry {Fruit Pear}
check "-before names the new item" [controlValuesGet d.t -childrenonly Fruit] {{Fig Apple Cherry Pear Kiwi Plum}}
check "found by its path" [controlValuesGet d.t {Fruit Cherry}] Cherry
controlItemInsert d.t -before Date {Fruit Fig}
check "before the first child" [lindex [controlValuesGet d.t -childrenonly Fruit] 0 0] Date
check "-before a missing item" [controlItemInsert d.t -before X {Fruit Nope}] "insertion path not found"
check "-before with -top" [controlItemInsert d.t -top -before X {Fruit Fig}] "invalid option combination."
checkMatch "-before without a name" [failure {controlItemInsert d.t {Fruit Fig} -before}] "no value given for option -before;*"
check "nothing inserted" [llength [controlValuesGet d.t -childrenonly Fruit]] 1
check "nothing inserted" [llength [lindex [controlValuesGet d.t -childrenonly Fruit] 0]] 7
controlItemInsert d.t -makesubtree Nuts
controlItemInsert d.t -makesubtree -noexpand Seeds
check "-makesubtree opens the new item" [controlItemPropertyGet d.t -expand Nuts] 1
check "-noexpand keeps it closed" [controlItemPropertyGet d.t -expand Seeds] 0

# ---- two items with one path: the later one is found; removing it forgets the path
controlItemInsert d.t {Fruit Apple}
check "after the item of that path" [lrange [lindex [controlValuesGet d.t -childrenonly Fruit] 0] 1 3] {Fig Apple Apple}
controlItemPropertySet d.t -displaytext Second {Fruit Apple}
check "the path finds the later one" [controlItemPropertyGet d.t -displaytext {Fruit Apple}] Second
controlItemDelete d.t {Fruit Apple}
check "its path is gone" [controlItemDelete d.t {Fruit Apple}] "invalid path: Fruit Apple"
check "the first one stays" [lrange [lindex [controlValuesGet d.t -childrenonly Fruit] 0] 1 2] {Fig Apple}
controlValuesSet d.u {{Twin {{Kid}}} {Twin {{Kid}}}}
check "twins" [controlValuesGet d.u {}] {{Twin {Kid} Twin {Kid}}}
controlValuesSet d.u {{Twin {{Kid}}}}
check "twins replaced, paths kept apart" [list [prop d.u indexed] [controlValuesGet d.u {Twin Kid}]] {2 Kid}

# ---- removal
controlItemDelete d.t Vegetables
check "with its children" [controlValuesGet d.t {Vegetables Root Carrot}] "invalid path: Vegetables Root Carrot"
check "a missing path" [controlItemDelete d.t Nope] "invalid path: Nope"
check "an empty path: nothing" [controlItemDelete d.t {}] ""

# ---- selection
check "nothing selected" [controlSelectionGet d.t] ""
controlSelectionSet d.t {Fruit Kiwi}
check "selected" [controlSelectionGet d.t] {Fruit Kiwi}
check "selchange" [events] {{t selchange}}
check "its level opened to show it" [controlItemPropertyGet d.t -expand Fruit] 1
check "no such item" [controlSelectionSet d.t {Fruit Nope}] "invalid path: Fruit Nope"
check "an empty path: nothing" [list [controlSelectionSet d.t {}] [controlSelectionGet d.t]] {{} {Fruit Kiwi}}
check "not a list: nothing" [list [controlSelectionSet d.t "\{"] [controlSelectionGet d.t]] {{} {Fruit Kiwi}}
controlSelectionSet d.t -noevent Nuts
check "-noevent: selected quietly" [list [controlSelectionGet d.t] [events]] {Nuts {}}

# ---- item properties
controlItemPropertySet d.t -background Red -foreground White -bold 1 {Fruit Plum}
check "background" [controlItemPropertyGet d.t -background {Fruit Plum}] Red
check "foreground" [controlItemPropertyGet d.t -foreground {Fruit Plum}] White
check "bold" [controlItemPropertyGet d.t -bold {Fruit Plum}] 1
check "italic" [controlItemPropertyGet d.t -italic {Fruit Plum}] 0
controlItemPropertySet d.t -italic 1 -bold 0 {Fruit Plum}
check "italic, not bold" [list [controlItemPropertyGet d.t -italic {Fruit Plum}] [controlItemPropertyGet d.t -bold {Fruit Plum}]] {1 0}
controlItemPropertySet d.t -bold 1 {Fruit Plum}
check "a bad colour" [controlItemPropertySet d.t -expand 1 -background nocolor Seeds] "invalid color: nocolor"
check "the expansion before it stays" [controlItemPropertyGet d.t -expand Seeds] 1
check "a bad path" [controlItemPropertyGet d.t -bold Nope] "invalid path: Nope"
check "no property asked" [controlItemPropertyGet d.t {Fruit Plum}] ""
controlItemPropertySet d.t -itemtext Prune {Fruit Plum}
check "renamed: the old path still finds it" [controlItemPropertyGet d.t -itemtext {Fruit Plum}] Prune
check "its label kept" [controlItemPropertyGet d.t -displaytext {Fruit Plum}] Plum
controlSelectionSet d.t {Fruit Plum}
check "the selection has the new name" [controlSelectionGet d.t] {Fruit Prune}
check "so does the structure" [lindex [controlValuesGet d.t -childrenonly Fruit] 0 end] Prune
controlItemPropertySet d.t -itemtext Plum {Fruit Plum}
controlSelectionSet d.t Nuts
events

# ---- the tree's text colour
controlPropertySet d.t -foreground Blue
check "the tree's colour" [controlPropertyGet d.t -foreground] Blue
check "given to every item" [controlItemPropertyGet d.t -foreground {Fruit Kiwi}] Blue
check "a bad colour" [controlPropertySet d.t -foreground nocolor] "invalid color: nocolor"
check "nothing asked" [controlPropertyGet d.t] ""
controlItemInsert d.t {Fruit Lime}
check "new items take it" [controlItemPropertyGet d.t -foreground {Fruit Lime}] Blue
controlPropertySet d.t -foreground Black

# ---- pictures: 16-pixel cells from image files
# a 24-bit picture of 16-pixel cells, one colour {r g b} each
proc writeBmp {file cells} {
    set w [expr {16 * [llength $cells]}]
    set row ""
    foreach c $cells {
        lassign $c r g b
        append row [string repeat [binary format cu3 [list $b $g $r]] 16]
    }
    set pixels [string repeat $row 16]
    set f [open $file wb]
    puts -nonewline $f [binary format a2issi BM [expr {54 + [string length $pixels]}] 0 0 54]
    puts -nonewline $f [binary format iiissiiiiii 40 $w 16 1 24 0 [string length $pixels] 2835 2835 0 0]
    puts -nonewline $f $pixels
    close $f
}
set dir [file join [pwd] ctltree.[pid]]
file mkdir $dir
writeBmp [file join $dir red.bmp] {{255 0 0}}
writeBmp [file join $dir strip.bmp] {{0 0 255} {0 255 0}}
check "too few" [controlPropertySet d.t -imagelist [list $dir]] \
    "wrong # args: -imagelist {<image folder or file> <image1> <image2> ...}"
check "no such source" [controlPropertySet d.t -imagelist [list $dir/none.bmp 0]] "unable to load images from: $dir/none.bmp"
check "a folder, one name bad" [controlPropertySet d.t -imagelist [list $dir red nothere red.bmp]] \
    "unable to load bmp: nothere\n"
check "the good ones kept" [prop d.t images] 2
# a name stays inside its folder: one with "/" is refused even when it
# names a picture that is there
check "a name with a slash" [controlPropertySet d.t -imagelist [list $dir red ../[file tail $dir]/red]] \
    "unable to load bmp: ../[file tail $dir]/red\n"
check "only the plain name kept" [prop d.t images] 1
check "a strip's cells" [controlPropertySet d.t -imagelist [list $dir/strip.bmp 1 0 7]] "unable to load bmp: 7\n"
check "two cells" [prop d.t images] 2
controlItemPropertySet d.t -imageno 0 {Fruit Kiwi}
controlItemPropertySet d.t -imageno 1 {Fruit Lime}
file delete -force $dir

# ---- what the screen shows: colours, pictures, highlight
controlItemPropertySet d.t -background Red {Fruit Kiwi}
controlItemPropertySet d.t -bold 0 -italic 0 -foreground Black -background White {Fruit Plum}
wsTest idle
# the same points on the layer's canvas and on a grab of the screen: the
# expected colours are those the script gave
proc treePixels {what} {
    lassign [shownRow d.t {Fruit Kiwi}] kx ky kw kh
    lassign [clientOf d.t $kx $ky] sx sy
    check "$what: the item's own background" [pixel [expr {$sx + 1}] [expr {$sy + 1}]] {255 0 0}
    check "$what: its picture, the strip's second cell" [pixel [expr {$sx - 1 - 8}] [expr {$sy + $kh / 2}]] {0 255 0}
    lassign [shownRow d.t {Fruit Lime}] lx ly lw lh
    lassign [clientOf d.t $lx $ly] sx sy
    check "$what: the first cell" [pixel [expr {$sx - 1 - 8}] [expr {$sy + $lh / 2}]] {0 0 255}
    check "$what: a plain item on white" [pixel [expr {$sx + $lw - 1}] [expr {$sy + 1}]] {255 255 255}
}
lassign [grabTop d ctltree] gw gh data tx ty
treePixels screen
wsTest canvas d [artifact ctltree-canvas.ppm]
lassign [readPpm [artifact ctltree-canvas.ppm]] gw gh data
treePixels canvas

# ---- the user's clicks and keys
controlValuesSet d.t {{Fruit {{Apple} {Pear}}} {Vegetables {{Leek}}}}
wsTest idle
events
xclick {*}[onButton d.t Fruit]
check "the button opens" [controlItemPropertyGet d.t -expand Fruit] 1
check "expanding, then expand" [events] {{t expanding} {t expand}}
check "the item expanded" [controlExpandingItemGet d.t] Fruit
xclick {*}[onLabel d.t {Fruit Pear}]
check "a click selects" [controlSelectionGet d.t] {Fruit Pear}
check "selchange" [events] {{t selchange}}
lassign [onLabel d.t Vegetables] vx vy
xpointer mousemove $vx $vy
xpointer click --repeat 2 --delay 60 1
check "a double click toggles" [controlItemPropertyGet d.t -expand Vegetables] 1
check "and is reported" [events] {{t selchange} {t dblclk} {t expanding} {t expand}}
xpointer key Return
check "Enter closes the selected item" [controlItemPropertyGet d.t -expand Vegetables] 0
check "reported as a double click" [lindex [events] 0] {t dblclk}
xpointer key Down
check "Down on the last row stays" [controlSelectionGet d.t] Vegetables
xpointer key Right
check "Right opens" [controlItemPropertyGet d.t -expand Vegetables] 1
check "reported" [events] {{t expanding} {t expand}}
xpointer key Down
check "Down moves into it" [controlSelectionGet d.t] {Vegetables Leek}
events
xpointer key Delete
check "Delete is reported, nothing removed" [list [events] [controlValuesGet d.t Vegetables]] {{{t delete}} {Vegetables {Leek}}}
# keypad "*" opens every level below the selection, each item told of
# first: the script removes the first, and the rest of the walk finds its
# items gone
controlValuesSet d.v {{A {{B {{C}}} {D {{E}}}}} Z}
xclick {*}[onLabel d.v A]
set ::cut {}
xpointer key KP_Multiply
check "the items the script removed" [list $::cut [controlValuesGet d.v {}]] {A {{Z}}}
controlItemDelete d.t Vegetables
check "a removed item is no longer the expanding one" [controlExpandingItemGet d.t] ""
wsTest idle
grabTop d ctltree-clicked
# ---- the scroll bar: shown once the rows do not fit; its arrows step a
# row, its track a page, its thumb dragged to the end shows the last rows
controlValuesSet d.u {{a} {b}}
check "all rows fit: no bar" [prop d.u scrollbar] ""
controlValuesSet d.u [lmap i [lsearch -all [lrepeat 40 x] x] { list "row $i" }]
set shown [prop d.u visible]
lassign [prop d.u scrollbar] bx by bw bh
checkMatch "a bar" "$bw $bh" "14 *"
xclick {*}[clientOf d.u [expr {$bx + 7}] [expr {$by + $bh - 4}]]
check "the lower arrow: a row" [prop d.u toprow] 1
lassign [prop d.u thumb] tx0 ty0 tw th
xclick {*}[clientOf d.u [expr {$bx + 7}] [expr {$ty0 + $th + 2}]]
check "the track below the thumb: a page" [prop d.u toprow] [expr {1 + $shown}]
lassign [prop d.u thumb] tx0 ty0 tw th
xdrag {*}[clientOf d.u [expr {$bx + 7}] [expr {$ty0 + 2}]] {*}[clientOf d.u [expr {$bx + 7}] [expr {$by + $bh}]]
check "the thumb dragged to the end" [prop d.u toprow] [expr {40 - $shown}]
check "the last row shown" [lindex [prop d.u rows] end 0] {{row 39}}
xclick {*}[clientOf d.u [expr {$bx + 7}] [expr {$by + 4}]]
check "the upper arrow: a row back" [prop d.u toprow] [expr {39 - $shown}]
check "the clicks selected nothing" [controlSelectionGet d.u] ""

windowClose d
finish
