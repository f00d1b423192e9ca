# The tree list: columns and their headings, items with one text a column
# found by path or by handle (a handle of no live item is refused), sorting
# by a click on a heading and cells edited in place, through X.
source [file join $env(WS_SCRIPTS) ctl.tcl]

set ::startAnswer 1
# the callback: each event noted; "startedit" answers whether to edit
proc tlEvent {} {
    set e [controlEventGet d.tl]
    lappend ::events [list tl $e]
    if {$e eq "startedit"} {
        lappend ::events [list value $::gEditItemValue column $::gEditItemColumn]
        return $::startAnswer
    }
    if {$e eq "expanding"} { lappend ::events [list expanding [controlExpandingItemGet d.tl]] }
    # a new item offered by the user: the script inserts it
    if {$e eq "add"} { controlItemInsert d.tl [list $::gEditItemValue] }
    return ""
}
dialogCreate -name d -modeless -title TreeList -xpos 20 -ypos 20 -w 220 -h 140 -controls {
    {treelist -name tl -x 5 -y 5 -w 200 -h 120 -columns 3 -callback tlEvent}
}
wsTest idle

# a point of the tree's client area, and of a heading, on the screen
proc treePoint {dx dy} {
    lassign [wsTest screenpos d.tl] x y
    lassign [prop d.tl treeorigin] ox oy
    return [list [expr {$x + $ox + $dx}] [expr {$y + $oy + $dy}]]
}
proc headingPoint {column} {
    lassign [wsTest screenpos d.tl] x y
    lassign [prop d.tl frameorigin] ox oy
    lassign [lindex [prop d.tl headings] $column] hx hy hw hh
    return [list [expr {$x + $ox + $hx + $hw / 2}] [expr {$y + $oy + $hy + $hh / 2}]]
}
# the middle of a cell of a shown item
proc cellPoint {path column} {
    lassign [shownRow d.tl $path] lx ly lw lh
    set from 0
    foreach c [lrange [prop d.tl columns] 0 [expr {$column - 1}]] { incr from [lindex $c 1] }
    set w [lindex [prop d.tl columns] $column 1]
    set x [expr {$column ? $from + $w / 2 : $lx + 4}]
    return [treePoint $x [expr {$ly + $lh / 2}]]
}

# ---- columns
check "three columns of width 1, the first shown sorted" [prop d.tl columns] {{{} 1 0 0 0} {{} 1 0 0 -1} {{} 1 0 0 -1}}
foreach {c title w} {0 Name 50 1 Size 30 2 Kind 30} {
    controlItemPropertySet d.tl -columnindex $c -width $w -headertext $title {}
}
check "headings" [lmap c [prop d.tl columns] { lindex $c 0 }] {Name Size Kind}
check "a width read back" [controlItemPropertyGet d.tl -columnindex 1 -width x] 30
check "a column beyond the last" [controlItemPropertyGet d.tl -columnindex 5 -width x] ""
controlItemPropertySet d.tl -columnindex 2 -readonly 1 {}
check "read-only" [lindex [prop d.tl columns] 2 2] 1

# ---- structure: newlines separate an item's column texts
# (an item alone is a braced element: the brace marks a list)
controlValuesSet d.tl [list [list "item9\n9\nfile" [list "a\n1" "b\n2"]] [list "item10\n10\nfile"] [list "item2\n2\ndir"]]
check "column-0 texts" [controlValuesGet d.tl {}] {{item9 {a b} item10 item2}}
check "children only" [controlValuesGet d.tl -childrenonly item9] {item9 {a b}}
check "a cell" [controlItemPropertyGet d.tl -displaytext -columnindex 1 item10] 10
check "beyond the fields" [controlItemPropertyGet d.tl -displaytext -columnindex 7 item10] ""
check "the whole label" [controlItemPropertyGet d.tl -displaytext item2] "item2\n2\ndir"
check "no such path" [controlValuesGet d.tl nope] "invalid path: nope"
controlItemPropertySet d.tl -displaytext x -columnindex 5 item2
controlSelectionSet d.tl -noevent item2
check "-noevent: no selchange" [events] {}
check "missing fields come empty" [controlSelectionGet d.tl -allcolumns] "{item2\n2\ndir\n\n\nx}"
controlItemPropertySet d.tl -displaytext dir -columnindex 2 item2

# ---- handles
set h [controlItemInsert d.tl -itemtext secret -makesubtree -noexpand [list "item3\n3\nfile"]]
checkMatch "a handle" $h "0x*"
check "no item, with -itemhandle: empty" [controlItemPropertyGet d.tl -itemhandle -displaytext -columnindex 1 {x}] ""
check "found by it" [controlItemPropertySet d.tl -itemhandle $h -bold 1 x] ""
check "its string data" [controlItemPropertyGet d.tl -itemtext item3] secret
check "bold" [controlItemPropertyGet d.tl -bold item3] 1
check "expandable" [controlItemPropertyGet d.tl -expandable item3] 1
set kid [controlItemInsert d.tl -parent $h [list "kid\n0"]]
check "-parent puts it under the handle's item" [controlValuesGet d.tl item3] {item3 {kid}}
check "the handle answers" [controlItemPropertyGet d.tl -itemhandle -parent $h kid] $kid
check "not a handle" [controlItemInsert d.tl -parent zz x] "invalid item handle: zz"
check "no live item" [controlItemInsert d.tl -parent 0x10 x] "invalid item handle: 0x10"
controlItemDelete d.tl -itemhandle $kid x
check "deleted by handle" [controlValuesGet d.tl item3] item3
check "a deleted item's handle" [controlItemPropertySet d.tl -itemhandle $kid -bold 1 x] "invalid item handle: $kid"
check "nor as a parent" [controlItemInsert d.tl -parent $kid y] "invalid item handle: $kid"
controlItemInsert d.tl -before "item1\n1\nfile" item2
check "-before names the new item" [controlValuesGet d.tl -childrenonly {}] {{item9 item10 item1 item2 item3}}
check "-before a missing item" [controlItemInsert d.tl -before x nope] "insertion path not found"
check "-top with -before" [controlItemInsert d.tl -top -before x item2] "invalid option combination."
controlItemDelete d.tl item1
controlItemDelete d.tl item3

# ---- selection and properties
check "select" [controlSelectionSet d.tl {item9 b}] TCL_OK
check "selected" [controlSelectionGet d.tl] {item9 b}
check "as a handle" [string match 0x* [controlSelectionGet d.tl -itemhandle]] 1
check "both" [controlSelectionGet d.tl -allcolumns -itemtext] "invalid combination of options used."
check "a missing path" [controlSelectionSet d.tl {item9 z}] "invalid path: item9 z"
check "not a list" [controlSelectionSet d.tl "\{"] TCL_OK
check "a bad colour" [controlItemPropertySet d.tl -foreground nocolor item2] "invalid color: nocolor"
controlPropertySet d.tl -foreground Blue
check "every item's colour" [controlItemPropertyGet d.tl -foreground {item9 a}] Blue
check "a bad editable column" [controlPropertySet d.tl -defaulteditablecolumn 3] "invalid column."
events

# ---- a click on a heading sorts every level by its column
xclick {*}[headingPoint 0]
check "the first column starts sorted: descending" [controlValuesGet d.tl {}] {{item10 item9 {b a} item2}}
check "the sort states" [lmap c [prop d.tl columns] { lindex $c 4 }] {1 -1 -1}
xclick {*}[headingPoint 1]
check "by size, ascending" [controlValuesGet d.tl {}] {{item2 item9 {a b} item10}}
xclick {*}[headingPoint 1]
check "again: descending" [controlValuesGet d.tl {}] {{item10 item9 {b a} item2}}
xclick {*}[headingPoint 0]
check "by name, number-aware" [controlValuesGet d.tl {}] {{item2 item9 {a b} item10}}
# the header holds the headings: texts, widths and the sort mark (0 up,
# 1 down) of the sorted column alone; the widths are the columns' own
lassign [lmap c [prop d.tl columns] { lindex $c 1 }] w0 w1 w2
check "the header's headings" [prop d.tl header] [list [list Name $w0 0] [list Size $w1 -1] [list Kind $w2 -1]]
xclick {*}[headingPoint 2]
xclick {*}[headingPoint 2]
check "the mark moves to the clicked heading, down on the second click" [prop d.tl header] \
    [list [list Name $w0 -1] [list Size $w1 -1] [list Kind $w2 1]]
xclick {*}[headingPoint 0]

wsTest idle
grabTop d ctltreelist-sorted

# ---- a heading's right edge dragged: its column's new width
events
set w0 [lindex [prop d.tl columns] 0 1]
lassign [wsTest screenpos d.tl] fx fy
lassign [prop d.tl frameorigin] ox oy
lassign [lindex [prop d.tl headings] 0] hx hy hw hh
set ex [expr {$fx + $ox + $hx + $hw - 1}]
set ey [expr {$fy + $oy + $hy + $hh / 2}]
xdrag $ex $ey [expr {$ex + 30}] $ey
check "wider by the drag" [lindex [prop d.tl columns] 0 1] [expr {$w0 + 30}]
check "columnsized, no sort" [list [events] [controlValuesGet d.tl {}]] {{{tl columnsized}} {{item2 item9 {a b} item10}}}
check "the header's width follows" [lindex [prop d.tl header] 0 1] [expr {$w0 + 30}]
xdrag [expr {$ex + 30}] $ey [expr {$ex + 10}] $ey

# ---- a cell too narrow for its text ends in "..." on the screen: where
# the dots stand comes from the font's metrics as Tk measures them (the
# controls use DejaVu Sans of 11 pixels), not from the control
proc tkMeasure {texts} {
    set script "package require Tk\nwm withdraw .\n"
    foreach t $texts {
        append script "puts \[font measure {-family {DejaVu Sans} -size -11} [list $t]\]\n"
    }
    append script "exit\n"
    return [exec tclsh8.6 << $script]
}
set long "abcdefghijklmnopqrstuvwxyz"
controlItemPropertySet d.tl -displaytext $long -columnindex 1 item2
wsTest idle
lassign [lmap c [prop d.tl columns] { lindex $c 1 }] w0 w1
# the longest head of the text within the cell's width less 8, less one
# more letter, then the dots
set heads {}
for {set n 0} {$n <= [string length $long]} {incr n} { lappend heads [string range $long 0 [expr {$n - 1}]] }
set widths [tkMeasure [concat $heads [list . ...]]]
set fit 0
while {$fit < [string length $long] && [lindex $widths [expr {$fit + 1}]] <= $w1 - 8} { incr fit }
check "the text is cut" [expr {$fit < [string length $long]}] 1
set kept [expr {max(0, $fit - 1)}]
lassign [lrange $widths end-1 end] dotW dotsW
lassign [shownRow d.tl item2] lx ly lw lh
# the dots' start in the tree's client area
set dotsX [expr {$w0 + 2 + [lindex $widths $kept]}]
lassign [treePoint $dotsX $ly] sx sy
lassign [treePoint [expr {$w0 + $w1}] $ly] ex ey
lassign [grabTop d ctltreelist-ellipsis] gw gh data tx ty
# the columns from the dots' start to the cell's end that hold ink
set ink {}
for {set x $sx} {$x < $ex} {incr x} {
    set dark 0
    for {set y $sy} {$y < $sy + $lh} {incr y} {
        lassign [pixel $x $y] r g b
        if {$r + $g + $b < 384} { set dark 1 }
    }
    lappend ink $dark
}
# three runs of ink, the k-th within the k-th dot's advance
set runs {}
set prev 0
for {set i 0} {$i < [llength $ink]} {incr i} {
    if {[lindex $ink $i] && !$prev} { lappend runs $i }
    set prev [lindex $ink $i]
}
check "three dots after the kept letters" [llength $runs] 3
foreach start $runs k {0 1 2} {
    check "dot $k within its advance" [expr {$start >= $k * $dotW && $start < ($k + 1) * $dotW}] 1
}
check "nothing after the dots" [lsearch [lrange $ink [expr {$dotsW + 1}] end] 1] -1
# the last kept letter ends just before the dots
lassign [treePoint [expr {$dotsX - 3}] $ly] lx2 ly2
set letter 0
for {set x $lx2} {$x < $sx} {incr x} {
    for {set y $sy} {$y < $sy + $lh} {incr y} {
        lassign [pixel $x $y] r g b
        if {$r + $g + $b < 384} { set letter 1 }
    }
}
check "the kept letters reach the dots" $letter 1
# the sorted heading's mark in the same grab: in the right half of the
# Name heading, rows of 1, 3, 5 and 7 black pixels about one middle, a
# triangle pointing up (ascending); no other heading has one
proc markRows {column} {
    lassign [wsTest screenpos d.tl] x y
    lassign [prop d.tl frameorigin] ox oy
    lassign [lindex [prop d.tl headings] $column] hx hy hw hh
    set rows {}
    for {set j [expr {$y + $oy + $hy + 2}]} {$j < $y + $oy + $hy + $hh - 2} {incr j} {
        set xs {}
        for {set i [expr {$x + $ox + $hx + $hw / 2}]} {$i < $x + $ox + $hx + $hw - 2} {incr i} {
            lassign [pixel $i $j] r g b
            if {$r + $g + $b == 0} { lappend xs $i }
        }
        if {[llength $xs]} {
            lappend rows [list [llength $xs] [expr {([lindex $xs 0] + [lindex $xs end]) / 2}]]
        }
    }
    return $rows
}
set mark [markRows 0]
check "an upward mark" [lmap r $mark { lindex $r 0 }] {1 3 5 7}
check "about one middle" [llength [lsort -unique [lmap r $mark { lindex $r 1 }]]] 1
check "no mark on the others" [list [markRows 1] [markRows 2]] {{} {}}
controlItemPropertySet d.tl -displaytext 2 -columnindex 1 item2

# ---- columns wider than the control: a scroll bar below the tree moves
# them sideways; a cell's pixels move by the offset
proc framePoint {dx dy} {
    lassign [wsTest screenpos d.tl] x y
    lassign [prop d.tl frameorigin] ox oy
    return [list [expr {$x + $ox + $dx}] [expr {$y + $oy + $dy}]]
}
# the screen columns in [x0, x1) along item10's row that hold ink, in a new
# grab named `name`
proc rowInk {x0 x1 y h name} {
    uplevel #0 [list lassign [grabTop d $name] gw gh data tx ty]
    set ink {}
    for {set x $x0} {$x < $x1} {incr x} {
        for {set j $y} {$j < $y + $h} {incr j} {
            lassign [pixel $x $j] r g b
            if {$r + $g + $b < 384} { lappend ink $x; break }
        }
    }
    return $ink
}
check "all columns fit: no bar" [list [prop d.tl hscroll] [prop d.tl hoffset]] {{} 0}
controlItemPropertySet d.tl -columnindex 2 -width 300 {}
wsTest idle
lassign [prop d.tl hscroll] bx by bw bh
check "a bar below the tree" [list $bh [expr {$bw > 100}]] {14 1}
set widths [lmap c [prop d.tl columns] { lindex $c 1 }]
lassign $widths w0 w1
lassign [shownRow d.tl item10] lx ly lw lh
lassign [treePoint $w0 $ly] cx0 cy
lassign [treePoint [expr {$w0 + $w1}] $ly] cx1 cy
set before [rowInk $cx0 $cx1 $cy $lh ctltreelist-hscroll0]
check "the size cell has ink" [expr {[llength $before] > 0}] 1
set h0 [lindex [prop d.tl headings] 1 0]
xclick {*}[framePoint [expr {$bx + $bw - 7}] [expr {$by + 7}]]
check "the right arrow: a step" [prop d.tl hoffset] -16
set after [rowInk [expr {$cx0 - 16}] [expr {$cx1 - 16}] $cy $lh ctltreelist-hscroll1]
check "the cell's pixels moved by the step" $after [lmap x $before { expr {$x - 16} }]
check "its heading with it" [lindex [prop d.tl headings] 1 0] [expr {$h0 - 16}]
lassign [prop d.tl hthumb] tx0 ty0 tw th
xclick {*}[framePoint [expr {$tx0 + $tw + 2}] [expr {$by + 7}]]
set total [expr {[tcl::mathop::+ {*}$widths] + 4}]
check "the track right of the thumb: to the last column's end" [prop d.tl hoffset] [expr {$bw - $total}]
xclick {*}[framePoint [expr {$bx + 7}] [expr {$by + 7}]]
check "the left arrow: a step back" [prop d.tl hoffset] [expr {$bw - $total + 16}]
# the thumb dragged back to the bar's start, then to its end
lassign [prop d.tl hthumb] tx0 ty0 tw th
xdrag {*}[framePoint [expr {$tx0 + 3}] [expr {$by + 7}]] {*}[framePoint $bx [expr {$by + 7}]]
check "the thumb dragged to the start" [prop d.tl hoffset] 0
lassign [prop d.tl hthumb] tx0 ty0 tw th
xdrag {*}[framePoint [expr {$tx0 + 3}] [expr {$by + 7}]] {*}[framePoint [expr {$bx + $bw}] [expr {$by + 7}]]
check "to the end" [prop d.tl hoffset] [expr {$bw - $total}]
# rows enough for a vertical bar (removed again below)
set fillers [lmap i {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16} { string cat fill$i }]
foreach f $fillers { controlItemInsert d.tl [list "$f\n0\nfile"] }
wsTest idle
check "rows enough for a vertical bar" [expr {[prop d.tl vscroll] ne ""}] 1
# the vertical bar at the frame's right edge (2 pixels in) at the end and
# at the start of the columns, its arrow's face (the system face colour,
# 212 208 200) on the screen there
foreach {what offset} {"at the end" end "at the start" 0} {
    if {$offset eq 0} { xdrag {*}[framePoint [expr {[lindex [prop d.tl hthumb] 0] + 3}] [expr {$by + 7}]] {*}[framePoint $bx [expr {$by + 7}]] }
    lassign [prop d.tl vscroll] vx vy vw vh
    check "the vertical bar $what: at the right edge" [expr {$vx + $vw}] [expr {$bw - 2}]
    lassign [grabTop d ctltreelist-vscroll-[string map {" " -} $what]] gw gh data tx ty
    lassign [framePoint [expr {$vx + 2}] [expr {$vy + 7}]] px py
    check "the vertical bar $what: its arrow's face shown" [pixel $px $py] {212 208 200}
}
foreach f $fillers { controlItemDelete d.tl $f }
controlItemPropertySet d.tl -columnindex 2 -width 30 {}
check "the columns fit again: no bar, no offset" [list [prop d.tl hscroll] [prop d.tl hoffset]] {{} 0}

# ---- a cell edited in place
events
lassign [cellPoint item10 1] cx cy
xpointer mousemove $cx $cy
xpointer click --repeat 2 --delay 60 1
check "the script was asked" [lrange [events] end-2 end] {{tl dblclk} {tl startedit} {value 10 column 1}}
check "the editor holds the cell" [prop d.tl editing] {1 10}
exec xdotool type 42
xpointer key Return
check "the new text" [controlItemPropertyGet d.tl -displaytext -columnindex 1 item10] 42
check "endedit" [events] {{tl endedit}}
check "the editor gone" [prop d.tl editing] ""
# Escape drops the edit
xpointer click --repeat 2 --delay 60 1
events
exec xdotool type 7
xpointer key Escape
check "Escape: no change" [list [controlItemPropertyGet d.tl -displaytext -columnindex 1 item10] [events]] {42 {}}
# a read-only column opens no editor; the script may refuse one
lassign [cellPoint item10 2] cx cy
xpointer mousemove $cx $cy
xpointer click --repeat 2 --delay 60 1
check "read-only: no editor" [prop d.tl editing] ""
set ::startAnswer 0
lassign [cellPoint item10 1] cx cy
xpointer mousemove $cx $cy
xpointer click --repeat 2 --delay 60 1
check "refused by the script" [prop d.tl editing] ""
events

# ---- a new item typed below the last row; Control+Right edits the
# default column of the selected item
set ::startAnswer 1
controlPropertySet d.tl -allownewinsertion -defaulteditablecolumn 1
lassign [shownRow d.tl item10] lx ly lw lh
lassign [treePoint [expr {$lx + 4}] [expr {$ly + 2 * $lh}]] nx ny
xpointer mousemove $nx $ny
xpointer click --repeat 2 --delay 60 1
check "an editor for the new item" [prop d.tl editing] {0 {}}
exec xdotool type new
xpointer key Return
check "offered to the script" [lindex [events] end] {tl add}
check "which inserted it" [controlValuesGet d.tl -childrenonly {}] {{item2 item9 item10 new}}
controlPropertySet d.tl
xpointer mousemove $nx [expr {$ny + $lh}]
xpointer click --repeat 2 --delay 60 1
check "no new item once not allowed" [prop d.tl editing] ""
controlSelectionSet d.tl item9
events
xpointer key ctrl+Right
check "Control+Right edits column 1" [list [prop d.tl editing] [lrange [events] end-1 end]] \
    {{1 9} {{tl startedit} {value 9 column 1}}}
xpointer key Escape
check "Escape closes the editor" [prop d.tl editing] ""

# ---- opening: "expanding" answers the item only while it runs
xclick {*}[cellPoint item9 0]
events
xpointer key Left
xpointer key Right
check "expanding and expand" [events] {{tl expand} {tl expanding} {expanding item9} {tl expand}}
check "outside the event: nothing" [controlExpandingItemGet d.tl] ""
xpointer key Delete
check "Delete is reported" [events] {{tl delete}}
controlItemDelete d.tl -all x
check "all gone" [list [controlValuesGet d.tl {}] [prop d.tl handles]] {{{}} 0}
wsTest idle
grabTop d ctltreelist
windowClose d
finish
