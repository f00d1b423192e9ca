# The controls library's lists: the value and selection commands, entry
# colours (also on entries of a file listing), and reordering by dragging
# with the pointer through X.
source [file join $env(WS_SCRIPTS) ctl.tcl]

# a folder of its own for the file listing, removed at the end
set dir [file join [pwd] ctllists.[pid]]
file mkdir $dir [file join $dir sub]
foreach f {b.txt a.c} { close [open [file join $dir $f] w] }
set home [pwd]
cd $dir

dialogCreate -name d -modeless -title Lists -xpos 20 -ypos 20 -w 260 -h 160 -controls {
    {list -name one -x 5 -y 5 -w 60 -h 80 -callback {note one} -customcolors -nointegralheight}
    {list -name many -x 70 -y 5 -w 60 -h 80 -multisel -orderable -callback {note many} -nointegralheight}
    {list -name ord -x 135 -y 5 -w 60 -h 80 -orderable -callback {note ord} -nointegralheight}
    {list -name files -x 200 -y 5 -w 55 -h 80 -filelist}
}
cd $home
file delete -force $dir
wsTest idle

# ---- values
controlValuesSet d.one {a b c d e}
check "replace" [controlValuesGet d.one] {a b c d e}
check "count" [controlValuesGet d.one -itemcount] 5
controlValuesSet d.one -delete {0 1 2}
check "delete ascending indices" [controlValuesGet d.one] {d e}
controlValuesSet d.one {a b}
controlValuesSet d.one -insert 0 {x y}
check "insert before index 0" [controlValuesGet d.one] {x y a b}
controlValuesSet d.one {a b}
controlValuesSet d.one -insert b -string {x}
check "insert before a text" [controlValuesGet d.one] {a x b}
check "insert before -1" [controlValuesSet d.one -insert -1 {z}] "invalid item to insert before."
check "insert before a missing text" [controlValuesSet d.one -string -insert nothere {z}] "invalid item to insert before."
controlValuesSet d.one -insert 9 {z}
check "insert beyond the end: nothing" [controlValuesGet d.one] {a x b}
check "delete a missing text" [controlValuesSet d.one -delete -string {a nothere}] "invalid item to delete."
check "entries before the failure stay" [controlValuesGet d.one] {a x b}
check "not a list" [controlValuesSet d.one "a \{b"] "unmatched open brace in list"
controlValuesSet d.one -append {}
check "append nothing" [controlValuesGet d.one] {a x b}
controlValuesSet d.one -append {c}
check "append" [controlValuesGet d.one] {a x b c}
check "the seam's items" [prop d.one items] {a x b c}

# ---- selection of a single-selection list
check "nothing selected" [controlSelectionGet d.one] ""
controlSelectionSet d.one 2
check "by index" [controlSelectionGet d.one] 2
check "as text" [controlSelectionGet d.one -string] b
check "event" [events] {{one selchange}}
controlSelectionSet d.one -string -noevent x
check "by text, quietly" [list [controlSelectionGet d.one] [events]] {1 {}}
check "missing text" [controlSelectionSet d.one -string nothere] "invalid item: nothere"
check "not an index" [controlSelectionSet d.one abc] "invalid item index: abc"
check "no change, no event" [list [controlSelectionGet d.one] [events]] {1 {}}
controlSelectionSet d.one -1
check "-1 clears" [controlSelectionGet d.one] ""
events

# ---- multiple selection: clicks through X toggle
controlValuesSet d.many {p q r s}
proc rowPoint {target row} {
    lassign [wsTest screenpos $target] x y
    set h [prop $target itemheight]
    return [list [expr {$x + 20}] [expr {$y + 4 + $row * $h + $h / 2}]]
}
xclick {*}[rowPoint d.many 1]
xclick {*}[rowPoint d.many 3]
check "two clicks, two entries" [controlSelectionGet d.many] {1 3}
xclick {*}[rowPoint d.many 1]
check "a second click deselects" [controlSelectionGet d.many -string] {s}
check "click events" [events] {{many selchange} {many selchange} {many selchange}}
controlSelectionSet d.many {0 2}
check "a list of indices adds" [prop d.many selected] {0 2 3}
controlSelectionSet d.many -1
check "-1 clears all" [controlSelectionGet d.many] ""
check "multiple selection stops reordering" [prop d.many orderable] 0

# ---- colours of entries
controlValuesSet d.one {a b c}
check "default colours" [controlItemPropertyGet d.one -index 1 -foreground] Black
check "bad index" [controlItemPropertySet d.one -index 3 -background Red] "invalid item index 3"
check "bad colour" [controlItemPropertySet d.one -index 1 -background Red -foreground mauve] "invalid color: mauve"
check "the background before it stays" [controlItemPropertyGet d.one -index 1 -background] Red
controlItemPropertySet d.one -index 1 -foreground White
check "the seam's colours" [prop d.one colors] {{Black White} {White Red} {Black White}}
wsTest idle
lassign [grabTop d ctllists] gw gh data tx ty
lassign [rowPoint d.one 1] px py
check "the entry's background on screen" [pixel [expr {$px + 30}] $py] {255 0 0}
lassign [rowPoint d.one 0] px py
check "the others' background" [pixel [expr {$px + 30}] $py] {255 255 255}

# entries of a file listing have no colour record: setting a colour makes one
check "the file listing" [controlValuesGet d.files] {{[..]} {[sub]} a.c b.txt}
check "no records yet" [prop d.files colors] {{} {} {} {}}
controlItemPropertySet d.files -index 2 -background Yellow
check "a record made for the entry" [controlItemPropertyGet d.files -index 2 -background] Yellow
check "the seam's colours of the listing" [lindex [prop d.files colors] 2] {Black Yellow}

# ---- the focus frame: clicked, the list draws it around the caret's row
# (the row clicked, one with a row below it) and no other: the dotted
# lines (pixels that alternate one by one, on the highlight as on white)
# along the rows right of the short texts, inside the list's own edges
xclick {*}[rowPoint d.one 1]
check "the click moves the caret" [controlSelectionGet d.one] 1
wsTest idle
lassign [grabTop d ctllists-focus] gw gh data tx ty
proc framed {target row} {
    lassign [wsTest screenpos $target] x y w h
    set ih [prop $target itemheight]
    set mid [lindex [rowPoint $target $row] 1]
    set dotted 0
    for {set j [expr {$mid - $ih / 2}]} {$j < $mid + ($ih + 1) / 2} {incr j} {
        for {set i [expr {$w / 2}]} {$i < $w - 6} {incr i} {
            set p [pixel [expr {$x + $i}] $j]
            if {$p ne [pixel [expr {$x + $i + 1}] $j] && $p eq [pixel [expr {$x + $i + 2}] $j]} { incr dotted }
        }
    }
    return [expr {$dotted > 8}]
}
check "the frame around the caret's row alone" [list [framed d.one 0] [framed d.one 1] [framed d.one 2]] {0 1 0}
events

# ---- reordering by dragging
controlValuesSet d.ord {a b c d}
controlItemPropertySet d.ord -index 0 -background Green
lassign [rowPoint d.ord 0] x0 y0
lassign [rowPoint d.ord 2] x1 y1
xdrag $x0 $y0 $x1 $y1
check "a dragged to third place" [controlValuesGet d.ord] {b c a d}
check "the moved entry stays selected" [controlSelectionGet d.ord] 2
check "its colour went with it" [controlItemPropertyGet d.ord -index 2 -background] Green
check "drag over" [prop d.ord dragging] 0
# Escape during a drag puts the entry back
lassign [rowPoint d.ord 0] x0 y0
lassign [rowPoint d.ord 3] x1 y1
exec xdotool mousemove $x0 $y0 mousedown 1 mousemove $x1 [expr {$y1 - 4}] mousemove $x1 $y1
wsTest idle
check "moved while dragging" [controlValuesGet d.ord] {c a d b}
check "dragging" [prop d.ord dragging] 1
wsTest key d.ord Escape
exec xdotool mouseup 1
wsTest idle
check "Escape undoes the move" [controlValuesGet d.ord] {b c a d}
check "the origin selected" [controlSelectionGet d.ord] 0
# a multiple-selection list does not reorder
controlValuesSet d.many {p q r s}
lassign [rowPoint d.many 0] x0 y0
lassign [rowPoint d.many 2] x1 y1
xdrag $x0 $y0 $x1 $y1
check "no reordering with -multisel" [controlValuesGet d.many] {p q r s}
events
windowClose d

# The horizontal extent: an entry wider than the list brings a bar along
# its bottom whose right arrow scrolls the rows 8 pixels sideways; deleting
# that entry narrows the extent to the next widest, and the bar goes.
dialogCreate -name w -modeless -title Wide -xpos 20 -ypos 20 -w 120 -h 80 -controls {
    {list -name l -x 5 -y 5 -w 80 -h 60 -nointegralheight}
}
controlValuesSet w.l [list ab "a very long entry that is much wider than the list itself"]
wsTest idle
lassign [wsTest screenpos w.l] lx ly lw lh
# the right end of the dark pixels of the first entry's row ("ab"); the
# list has the focus, and the dots of its mark around that row (a dark
# pixel with light ones beside it, the line going on one way or the other
# along a row or a column, dark and light by turns) are no text
proc markDot {x y} {
    foreach {dx dy} {1 0 0 1} {
        if {[darkAt [expr {$x - $dx}] [expr {$y - $dy}]] || [darkAt [expr {$x + $dx}] [expr {$y + $dy}]]} continue
        foreach way {-1 1} {
            set dots 1
            foreach k {2 4} { if {![darkAt [expr {$x + $way * $k * $dx}] [expr {$y + $way * $k * $dy}]]} { set dots 0 } }
            if {[darkAt [expr {$x + $way * 3 * $dx}] [expr {$y + $way * 3 * $dy}]]} { set dots 0 }
            if {$dots} { return 1 }
        }
    }
    return 0
}
proc darkAt {x y} {
    lassign [pixel $x $y] r g b
    return [expr {$r < 60 && $g < 60 && $b < 60}]
}
proc abRight {name} {
    lassign [grabTop w $name] ::gw ::gh ::data ::tx ::ty
    lassign [wsTest screenpos w.l] x y w h
    set right -1
    for {set i 3} {$i < $w - 3} {incr i} {
        for {set j 4} {$j < 16} {incr j} {
            if {[darkAt [expr {$x + $i}] [expr {$y + $j}]] && ![markDot [expr {$x + $i}] [expr {$y + $j}]]} { set right $i }
        }
    }
    return $right
}
# the bar's face along the bottom inside the frame, in the middle
proc barFace {name} {
    lassign [grabTop w $name] ::gw ::gh ::data ::tx ::ty
    lassign [wsTest screenpos w.l] x y w h
    return [pixel [expr {$x + $w / 2}] [expr {$y + $h - 6}]]
}
set r0 [abRight ctllists-wide]
check "a bar along the bottom" [barFace ctllists-wide-bar] {212 208 200}
# the right arrow: the bar's last 14 pixels, inside the list's edge and frame
xclick [expr {$lx + $lw - 10}] [expr {$ly + $lh - 10}]
check "one step right moves the rows 8 pixels left" [abRight ctllists-scrolled] [expr {$r0 - 8}]
controlValuesSet w.l -delete 1
wsTest idle
check "the widest gone: no bar" [barFace ctllists-narrow] {255 255 255}
check "and the rows in place" [abRight ctllists-narrow-rows] $r0
windowClose w
finish
