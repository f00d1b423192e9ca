# The controls library's tables: rows and their records, the selection
# (quiet or told), cells, column settings, pictures read from picture
# files, and through X a click on a heading sorting by its column, a click
# on a row selecting it and a double click.
source [file join $env(WS_SCRIPTS) ctl.tcl]

# pictures of their own, removed at the end: 16 by 16 in one colour, and
# a strip of two
set dir [file join [pwd] ctltable.[pid]]
file mkdir $dir [file join $dir pics]
# a 24-bit BMP, w by 16 pixels, in 16-pixel cells of the colours given as
# {r g b} (rows bottom first, blue green red)
proc bmp {file w colours} {
    set row ""
    foreach c $colours {
        lassign $c r g b
        append row [string repeat [binary format ccc $b $g $r] 16]
    }
    set pixels [string repeat $row 16]
    set f [open $file wb]
    puts -nonewline $f [binary format a2iii BM [expr {54 + [string length $pixels]}] 0 54]
    puts -nonewline $f [binary format iiissiiiiii 40 $w 16 1 24 0 [string length $pixels] 2835 2835 0 0]
    puts -nonewline $f $pixels
    close $f
}
bmp [file join $dir pics red.bmp] 16 {{255 0 0}}
bmp [file join $dir pics blue.bmp] 16 {{0 0 255}}
# a picture beside the folder, not in it
bmp [file join $dir outside.bmp] 16 {{0 255 0}}
bmp [file join $dir strip.bmp] 32 {{255 0 0} {0 0 255}}

dialogCreate -name d -modeless -title Tables -xpos 20 -ypos 20 -w 300 -h 200 -controls {
    {table -name t -x 5 -y 5 -w 180 -h 100 -columns 2 -columnheader -sortheader -callback {note t}
        -initial {{b 2} {A 1}}}
    {table -name m -x 190 -y 5 -w 100 -h 60 -columns 1 -multisel -grid -callback {note m}}
    {table -name s -x 190 -y 70 -w 100 -h 60 -columns 1 -sortascending}
    {table -name n -x 5 -y 110 -w 100 -h 60 -columns 1 -callback {note n}}
}
wsTest idle

# ---- creation
check "-initial: the first row on top" [controlValuesGet d.t] {{b 2} {A 1}}
check "records beside the cells" [prop d.t records] {{b 2} {A 1}}
checkMatch "-columns is required" [failure {controlCreate d {table -name bad -x 0 -y 0 -w 10 -h 10}}] *-columns*
check "no columns" [failure {controlCreate d {table -name bad -x 0 -y 0 -w 10 -h 10 -columns 0}}] \
    "invalid number of columns"
check "nothing made" [catch {wsTest dump d.bad}] 1
check "headings shown" [prop d.t headervisible] 1
check "no headings without -columnheader" [prop d.n headervisible] 0
lassign [wsTest screenpos d.t] x y tw th
set half [expr {$tw / 2}]
check "columns share the width" [prop d.t widths] [list $half $half]
check "a grid keeps whole-row selection" [prop d.m exstyle] [expr {0x21}]

# ---- rows
controlValuesSet d.t {{a b} {c d}}
check "a matrix" [controlValuesGet d.t] {{a b} {c d}}
check "a row of three" [controlItemInsert d.t {x y z}] "invalid number of columns"
check "nothing inserted" [controlValuesGet d.t] {{a b} {c d}}
check "a bad row stops a matrix" [controlValuesSet d.t {{x y} {1 2 3} {p q}}] "invalid number of columns"
check "the rows after it stay" [controlValuesGet d.t] {{p q}}
check "no matrix" [controlValuesSet d.t "\{"] "invalid matrix"
controlItemInsert d.t {e f}
check "an inserted row comes first" [controlValuesGet d.t] {{e f}}
foreach r {b a c} { controlItemInsert d.s [list $r] }
check "-sortascending places rows" [controlValuesGet d.s] {a b c}

# ---- columns
check "headings no list" [controlPropertySet d.t -columnheaders "\{"] "invalid column headers specified"
check "headings too few" [controlPropertySet d.t -columnheaders {One}] "invalid number of column headers specified"
controlPropertySet d.t -columnheaders {Name Size}
check "headings" [prop d.t headings] {Name Size}
check "widths too many" [controlPropertySet d.t -columnwidths {1 2 3}] "invalid number of columns specified"
check "a width of 0" [controlPropertySet d.t -columnwidths {40 0}] "error reading column width"
set w0 [lindex [prop d.t widths] 0]
check "the first width set before" [expr {$w0 != $half && $w0 > 40}] 1
check "the second kept" [lindex [prop d.t widths] 1] $half
controlPropertySet d.t -columnwidths {40 40}
check "widths in dialog units" [prop d.t widths] [list $w0 $w0]
check "no such column" [controlPropertySet d.t -columnindex 2 right] "invalid column no"

# ---- selection
controlValuesSet d.t {{b 2} {C 1} {a 3}}
events
check "nothing selected" [controlSelectionGet d.t] ""
controlSelectionSet d.t 1
check "selected" [controlSelectionGet d.t] 1
check "as texts" [controlSelectionGet d.t -string] {C 1}
check "told" [events] {{t selchange}}
controlSelectionSet d.t -noevent 2
check "quietly" [events] {}
check "one row in a single-selection table" [prop d.t selected] 2
check "past the last row" [controlSelectionSet d.t 3] "invalid row index 3"
check "not a number" [controlSelectionSet d.t x] {expected integer but got "x"}
# a quiet selection of a row selected already tells nothing and must not
# swallow the next change
controlSelectionSet d.t -noevent 2
controlSelectionSet d.t 0
check "the next change is told" [events] {{t selchange}}
controlValuesSet d.m {r0 r1 r2 r3 r4}
controlSelectionSet d.m 4
controlSelectionSet d.m 2
check "several selected" [prop d.m selected] {2 4}
check "the first selected answers" [controlSelectionGet d.m] 2
events

# ---- cells
controlItemPropertySet d.t -row 0 -displaytext {B 5}
check "a selected row rewritten quietly" [events] {}
check "cells" [lindex [controlValuesGet d.t] 0] {B 5}
check "record" [controlItemPropertyGet d.t -row 0 -displaytext] {B 5}
controlItemPropertySet d.t -row 1 -col 1 -displaytext 7
check "one cell" [controlItemPropertyGet d.t -row 1 -col 1 -displaytext] 7
check "row past the end" [controlItemPropertySet d.t -row 3 -displaytext {x y}] "invalid row index 3"
check "column past the end" [controlItemPropertySet d.t -row 0 -col 2 -displaytext x] "invalid column index 2"
check "cells not matching the columns" [controlItemPropertySet d.t -row 0 -displaytext {x}] "invalid # of cols"
check "no -displaytext" [controlItemPropertyGet d.t -row 0] "invalid data provided."
check "no record" [controlItemPropertyGet d.t -row 5 -displaytext] "invalid row provided."
# a quiet rewrite that changes nothing tells nothing, and must not swallow
# the next change either
controlValuesSet d.n {a b}
controlSelectionSet d.n 1
check "selected" [events] {{n selchange}}
controlItemPropertySet d.n -row 0 -displaytext {a}
controlItemPropertySet d.n -row 1 -col 0 -displaytext z
check "the change after a quiet rewrite is told" [events] {{n selchange}}

# ---- pictures from files
check "too few" [controlPropertySet d.t -imagelist [list $dir/pics]] \
    "wrong # args: -imagelist {<image folder or file> <image1> <image2> ...}"
check "nothing there" [controlPropertySet d.t -imagelist [list $dir/none red]] "unable to load images from: $dir/none"
check "a folder of pictures" [controlPropertySet d.t -imagelist [list $dir/pics red blue.bmp missing ../outside]] \
    "unable to load icon: missing\nunable to load icon: ../outside\n"
check "two pictures" [prop d.t imagecount] 2
check "a picture past the list" [controlItemPropertySet d.t -row 0 -imageno 2] "setting image to item failed"
controlItemPropertySet d.t -row 0 -imageno 1
check "the row's picture" [prop d.t images] {1 -1 -1}
check "a strip" [controlPropertySet d.t -imagelist [list $dir/strip.bmp 1 0 7 x]] \
    "unable to load icon: 7\nunable to load icon: x\n"
check "two from the strip" [prop d.t imagecount] 2

# ---- through X: the picture on the screen, heading clicks, row clicks
controlSelectionSet d.t -noevent 2
wsTest idle
lassign [wsTest screenpos d.t] x y
lassign [grabTop d ctltable] gw gh data tx ty
set rh [prop d.t rowheight]
lassign [lindex [prop d.t headingrects] 0] hx hy hw hh
# row 0 shows picture 1 of the list, taken second from the strip: its
# first picture, red; drawn from 2 pixels into the row
set py [expr {$y + $hy + $hh + $rh / 2}]
check "the row's picture on the screen" [pixel [expr {$x + 2 + 2 + 8}] $py] {255 0 0}
check "the next row has none" [pixel [expr {$x + 2 + 2 + 8}] [expr {$py + $rh}]] {255 255 255}
events

controlValuesSet d.t {{b 2} {C 1} {a 3}}
check "no heading marked yet" [list [prop d.t headingimages] [prop d.t ownerdrawn]] {{-1 -1} {0 0}}
foreach {column want} {0 {{a 3} {b 2} {C 1}} 1 {{C 1} {b 2} {a 3}} 1 {{C 1} {b 2} {a 3}}} {
    lassign [lindex [prop d.t headingrects] $column] hx hy hw hh
    xclick [expr {$x + $hx + $hw / 2}] [expr {$y + $hy + $hh / 2}]
    check "sorted by column $column" [controlValuesGet d.t] $want
}
check "records follow their rows" [prop d.t records] {{C 1} {b 2} {a 3}}
check "the sorted column marked, the one before unmarked" [prop d.t headingimages] {-1 0}
check "both drawn by the header since" [prop d.t ownerdrawn] {1 1}

# a pressed heading shows its text one pixel right and two lower: the
# dark pixels of the heading "Size" pressed and released
proc darkBox {x0 y0 w h} {
    set box {}
    for {set j [expr {$y0 + 2}]} {$j < $y0 + $h - 2} {incr j} {
        for {set i [expr {$x0 + 2}]} {$i < $x0 + $w - 2} {incr i} {
            lassign [pixel $i $j] r g b
            if {$r < 80 && $g < 80 && $b < 80} {
                if {$box eq ""} { set box [list $i $j $i $j] }
                lassign $box l t rr bb
                set box [list [expr {min($l, $i)}] [expr {min($t, $j)}] [expr {max($rr, $i)}] [expr {max($bb, $j)}]]
            }
        }
    }
    return $box
}
lassign [lindex [prop d.t headingrects] 1] px py pw ph
set px [expr {$x + $px}]
set py [expr {$y + $py}]
xpointer mousemove [expr {$px + $pw / 2}] [expr {$py + $ph / 2}] mousedown 1
lassign [grabTop d ctltable-pressed] gw gh data tx ty
set pressed [darkBox $px $py $pw $ph]
set pressedState [prop d.t pressed]
# the layer's own canvas shows the same
wsTest canvas d [artifact ctltable-pressed-canvas.ppm]
lassign [readPpm [artifact ctltable-pressed-canvas.ppm]] gw gh data
check "the canvas as the screen" [darkBox $px $py $pw $ph] $pressed
xpointer mousemove [expr {$px + $pw / 2}] [expr {$py + $ph + 30}]
lassign [grabTop d ctltable-released] gw gh data tx ty
set released [darkBox $px $py $pw $ph]
xpointer mouseup 1
check "pressed while the pointer is on it" $pressedState 1
check "released: text drawn" [llength $released] 4
check "pressed: one right, two down" [lmap p $pressed r $released {expr {$p - $r}}] {1 2 1 2}
check "a press left elsewhere sorts nothing" [controlValuesGet d.t] {{C 1} {b 2} {a 3}}
# the divider right of the first heading dragged 20 pixels right widens it
lassign [prop d.t widths] w0 w1
lassign [lindex [prop d.t headingrects] 0] dx dy dw dh
set edge [expr {$x + $dx + $dw - 1}]
xdrag $edge [expr {$y + $dy + $dh / 2}] [expr {$edge + 20}] [expr {$y + $dy + $dh / 2}]
check "a dragged divider" [prop d.t widths] [list [expr {$w0 + 20}] $w1]
check "the next heading follows" [lindex [prop d.t headingrects] 1 0] [expr {$dx + $dw + 20}]
check "a drag sorts nothing" [controlValuesGet d.t] {{C 1} {b 2} {a 3}}
check "sorting tells no selection" [events] {}
# a click on the second row
xclick [expr {$x + 20}] [expr {$y + $hy + $hh + $rh + $rh / 2}]
check "a click selects" [controlSelectionGet d.t -string] {b 2}
check "and tells" [events] {{t selchange}}
xpointer click --repeat 2 --delay 80 1
check "a double click" [lsearch -inline [events] {t dblclk}] {t dblclk}
# the keyboard moves the selection (the table has the focus from the click)
xpointer key Down
check "Down" [controlSelectionGet d.t] 2
xpointer key Home
check "Home" [controlSelectionGet d.t] 0
check "each move told" [events] {{t selchange} {t selchange}}

windowClose d
file delete -force $dir
finish
