# Dragging bars through X (xdotool: button down, moves, button up): bars
# join a row, splitters resize bars within a row and a row's thickness and
# stop at 14 pixels, bars move to other edges, Control floats them, a
# floating frame's caption drags the bar back onto an edge, tool bars move
# the same way, and the XOR outline leaves the screen as it found it.
source [file join $env(WS_SCRIPTS) check.tcl]
# the rows of bar identifiers in one of the main window's dock bars
proc rowsOf {edge} {
    set r {}
    foreach row [dict get [wsTest dockbar mainwindow $edge] rows] { lappend r $row }
    return $r
}

mainWindowCreate -title Dragging -statusbar -toolbar -w 600 -h 300
dockWindowCreate mainwindow -name a -title A -w 100 -h 40 -any -dockbottom
dockWindowCreate mainwindow -name b -title B -w 80 -h 40 -any -dockbottom
wsTest idle
set ida [prop a id]
set idb [prop b id]
check "two rows at the bottom" [rowsOf bottom] [list $ida $idb]
set cw [lindex [dict get [wsTest dockbar mainwindow bottom] rect] 2]
lassign [dialogUnitsToPixels mainwindow {100 40}] aw ah

# a click on the gripper without moving changes nothing
set before [wsTest framepos a]
wsTest outlines
xclick {*}[screenOf a 30 40]
check "a click is no drag" [wsTest framepos a] $before
check "nor a change of rows" [rowsOf bottom] [list $ida $idb]

# b dropped onto a's row joins it, after a
lassign [screenOf a [expr {$cw * 3 / 4}] 30] rx ry
xdrag {*}[screenOf b 30 40] $rx $ry
set bottom [wsTest dockbar mainwindow bottom]
check "one row of two" [dict get $bottom rows] [list [list $ida $idb]]
set inrow [lsearch -all -inline -index 0 [dict get $bottom splitters] 1]
check "one splitter between them" [llength $inrow] 1
lassign [wsTest framepos a] ax ay aw2 ah2
lassign [wsTest framepos b] bx by bw2 bh2
check "side by side" [expr {$bx > $ax + $aw2}] 1
check "the row keeps the dock bar's length" [expr {$aw2 + $bw2 + 8 - 2 - 2 - 2}] [expr {$cw - 4}]
set outs [wsTest outlines]
check "the drag drew outlines" [expr {[llength $outs] > 0}] 1
lassign [lindex $outs end] ol ot or ob othick obrush
check "a one-pixel white docking outline" "$othick $obrush" "1 0"
exec xwd -id [wsTest xid mainwindow] -silent | convert xwd:- [artifact drag-row.png]

# the outline is drawn by inverting the screen and inverted back: a drag
# cancelled with the right button leaves every pixel as it was
set before [artifact xor-before.png]
set during [artifact xor-during.png]
set after [artifact xor-after.png]
wsTest idle
exec xwd -root -silent | convert xwd:- $before
lassign [screenOf a 30 8] px py
# (the press alone starts the drag and draws the outline; the pointer
# script waits until the screen shows it, bounded, then cancels)
set script "xdotool mousemove $px $py mousedown 1;\
    for i in \$(seq 100); do xwd -root -silent | convert xwd:- $during;\
    n=\$(compare -metric AE $before $during null: 2>&1); \[ \"\$n\" != 0 \] && break; done;\
    xdotool click 3 mouseup 1"
runPointerScript $script
exec xwd -root -silent | convert xwd:- $after
proc differing {x y} {
    catch {exec compare -metric AE $x $y null: 2>@1} n
    regexp {^\d+} $n n
    return $n
}
proc pixel {f x y} {
    set t [exec convert $f -crop 1x1+$x+$y -depth 8 txt:-]
    regexp {\((\d+),(\d+),(\d+)} $t -> r g b
    return [list $r $g $b]
}
check "erased: the screen as it was" [differing $before $after] 0
lassign [lindex [wsTest outlines] end] ol ot or ob othick obrush
set w [expr {$or - $ol}]
set h [expr {$ob - $ot}]
check "drawn: exactly the outline's pixels differ" [differing $before $during] [expr {2 * $w + 2 * ($h - 2)}]
lassign [pixel $before $ol $ot] r0 g0 b0
check "an outline pixel is inverted" [pixel $during $ol $ot] [list [expr {255 - $r0}] [expr {255 - $g0}] [expr {255 - $b0}]]
set mx [expr {($ol + $or) / 2}]
set my [expr {($ot + $ob) / 2}]
check "inside it nothing changed" [pixel $during $mx $my] [pixel $before $mx $my]
check "the cancelled drag left the bar alone" [rowsOf bottom] [list [list $ida $idb]]

# a dragged to the top edge docks there across the whole width
# (onto the top dock bar's edge, past the standard tool bar's row: a new row)
lassign [screenOf mainwindow 300 28] tx ty
xdrag {*}[screenOf a 30 8] $tx $ty
check "a at the top, after the standard tool bar's row" [lindex [rowsOf top] end] $ida
check "across the whole width" [lindex [wsTest framepos a] 2] $cw
check "b alone at the bottom" [rowsOf bottom] $idb
exec xwd -id [wsTest xid mainwindow] -silent | convert xwd:- [artifact drag-top.png]

# Control held: half-tone frames all the way, and the bar floats where the frame was
wsTest outlines
xdrag {*}[screenOf a 30 8] [expr {$tx + 100}] [expr {$ty + 200}] 1
set outs [wsTest outlines]
check "after the first, floating outlines are half-tone frames" [lsort -unique [lmap o [lrange $outs 1 end] {lrange $o 4 5}]] {{3 1}}
check "a floats" [windowPropertyGet a -dockstate] floating
lassign [wsTest toppos a] fx fy fw fh
lassign [lindex $outs end] ol ot
check "where the outline was" "$fx $fy" "$ol $ot"
exec xwd -id [wsTest xid a] -silent | convert xwd:- [artifact drag-floating.png]
# its bottom-right corner dragged out makes the frame and the bar's floating size larger
set fsize [lindex [wsTest barsizes a] 0]
xdrag [expr {$fx + $fw - 1}] [expr {$fy + $fh - 1}] [expr {$fx + $fw + 39}] [expr {$fy + $fh + 29}]
check "the floating size grew" [lindex [wsTest barsizes a] 0] [list [expr {[lindex $fsize 0] + 40}] [expr {[lindex $fsize 1] + 30}]]
# a window manager carries the frame's new size out after the drag ends:
# wait until the layer has heard of it, then check where it landed
set grown [list $fx $fy [expr {$fw + 40}] [expr {$fh + 30}]]
waitFor "the frame's new size" {[wsTest toppos a] eq $grown}
check "so did the frame" [wsTest toppos a] $grown
lassign [wsTest toppos a] fx fy fw fh

# its caption dragged onto the left edge docks it there, upright
lassign [screenOf mainwindow 5 250] lx ly
xdrag [expr {$fx + 20}] [expr {$fy + 10}] $lx $ly
check "docked again" [windowPropertyGet a -dockstate] docked
check "standing at the left" [windowPropertyGet a -dockalignment] vertical
# its expand button (top right when upright) collapses it to 16 pixels high, and back
set lh [lindex [wsTest framepos a] 3]
xclick {*}[screenOf a [expr {[lindex [wsTest framepos a] 2] - 22}] 7]
check "collapsed to 16 high" [lindex [wsTest framepos a] 3] 16
xclick {*}[screenOf a [expr {[lindex [wsTest framepos a] 2] - 22}] 7]
check "its height back" [lindex [wsTest framepos a] 3] $lh
check "in the left dock bar" [rowsOf left] $ida
check "in the main window" [wsTest xid a] [wsTest xid mainwindow]
check "the floating frame went" [llength [lsearch -all -regexp [wsTest dump] {AfxMiniFrame}]] 0
exec xwd -id [wsTest xid mainwindow] -silent | convert xwd:- [artifact drag-left.png]

# tool bars: a script's bar dragged from the top to the bottom edge
toolbarCreate mainwindow -name tb -title Tools -any
controlCreate tb {testbutton -name go -x 0 -y 0 -w 30 -h 12 -title Go}
wsTest idle
set idt [prop tb id]
check "the tool bar starts at the top" [lindex [rowsOf top] end] $idt
lassign [screenOf mainwindow 300 500] ex ey
xdrag {*}[screenOf tb 2 10] $ex $ey
check "dragged to the bottom" [expr {[lsearch [join [rowsOf bottom]] $idt] >= 0}] 1
check "it left the top" [lsearch [join [rowsOf top]] $idt] -1
# the standard tool bar floats with Control and docks again by its caption
set std [lindex [rowsOf top] 0]
check "the standard tool bar is docked at the top" $std 59392
lassign [dict get [wsTest dockbar mainwindow top] origin] sx sy
xdrag [expr {$sx + 1}] [expr {$sy + 10}] [expr {$sx + 200}] [expr {$sy + 300}] 1
check "floating" [lsearch [join [rowsOf top]] 59392] -1
set mini ""
foreach t [wsTest dump] {
    if {[dict get $t class] eq "AfxMiniFrame" && [dict get $t visible]} { set mini $t }
}
check "in a small frame" [expr {$mini ne ""}] 1
lassign [dict get $mini rect] mx my mw mh
exec xwd -root -silent | convert xwd:- -crop ${mw}x${mh}+$mx+$my [artifact drag-standard-floating.png]
xdrag [expr {$mx + 20}] [expr {$my + 10}] {*}[screenOf mainwindow 300 5]
check "back at the top" [lsearch [join [rowsOf top]] 59392] 0
# splitters: c and d side by side in a row of their own at the bottom
dockWindowCreate mainwindow -name c -title C -w 100 -h 40 -any -dockbottom
dockWindowCreate mainwindow -name d -title D -w 80 -h 40 -any -dockbottom
wsTest idle
set idc [prop c id]
set idd [prop d id]
lassign [screenOf c [expr {$cw * 3 / 4}] 30] rx ry
xdrag {*}[screenOf d 30 40] $rx $ry
check "c and d share a row" [lindex [rowsOf bottom] end] [list $idc $idd]
set bottom [wsTest dockbar mainwindow bottom]
set inrow [lsearch -all -inline -index 0 [dict get $bottom splitters] 1]
# the splitter between them, dragged far to the right, stops where b is 14 pixels long
lassign [lindex $inrow 0] type sl st sr sb pos
lassign [dict get $bottom origin] ox oy
set sx [expr {$ox + ($sl + $sr) / 2}]
set sy [expr {$oy + $st + 10}]
wsTest outlines
xdrag $sx $sy [expr {$sx + 2000}] $sy
check "d stops at 14" [lindex [wsTest framepos d] 2] 14
check "c took the room" [expr {[lindex [wsTest framepos c] 2] + 14 + 8 - 6}] [expr {$cw - 4}]
lassign [lindex [wsTest outlines] 0] ol ot or ob othick
check "the splitter's outline is two pixels thick" $othick 2
exec xwd -id [wsTest xid mainwindow] -silent | convert xwd:- [artifact drag-splitter.png]
# and back to the left as far as a can give
set bottom [wsTest dockbar mainwindow bottom]
lassign [lindex [lsearch -all -inline -index 0 [dict get $bottom splitters] 1] 0] type sl st sr sb
set sx [expr {$ox + ($sl + $sr) / 2}]
xdrag $sx $sy 0 $sy
check "c stops at 14" [lindex [wsTest framepos c] 2] 14
# a splitter drag that ends where it began changes nothing
set before [list [wsTest framepos c] [wsTest framepos d]]
set bottom [wsTest dockbar mainwindow bottom]
lassign [lindex [lsearch -all -inline -index 0 [dict get $bottom splitters] 1] 0] type sl st sr sb
set sx [expr {$ox + ($sl + $sr) / 2}]
xpointer mousemove $sx $sy mousedown 1 mousemove [expr {$sx + 40}] $sy mousemove $sx $sy mouseup 1
check "back where it began: no change" [list [wsTest framepos c] [wsTest framepos d]] $before

# the row splitter above the row sets its thickness; it cannot go below 14
set bottom [wsTest dockbar mainwindow bottom]
lassign [lindex [lsearch -all -inline -index 0 [dict get $bottom splitters] 2] end] type sl st sr sb
lassign [dict get $bottom origin] ox oy
set rx [expr {$ox + 300}]
set ry [expr {$oy + ($st + $sb) / 2}]
xdrag $rx $ry $rx [expr {$ry - 30}]
check "30 pixels thicker" [lindex [wsTest framepos c] 3] [expr {$ah + 30}]
check "both bars of the row" [lindex [wsTest framepos d] 3] [expr {$ah + 30}]
set bottom [wsTest dockbar mainwindow bottom]
lassign [lindex [lsearch -all -inline -index 0 [dict get $bottom splitters] 2] end] type sl st sr sb
lassign [dict get $bottom origin] ox oy
set ry [expr {$oy + ($st + $sb) / 2}]
xdrag $rx $ry $rx [expr {$ry + 2000}]
check "no thinner than 14" [lindex [wsTest framepos c] 3] 14


# a persistent bar keeps its sizes in the profile with its layout
applicationRegistryPathSet "Celvane Tests"
dockWindowCreate mainwindow -name p -title P -w 100 -h 40 -any -dockbottom -persistent
wsTest idle
set idp [prop p id]
set bottom [wsTest dockbar mainwindow bottom]
lassign [lindex [lsearch -all -inline -index 0 [dict get $bottom splitters] 2] end] type sl st sr sb
lassign [dict get $bottom origin] ox oy
set ry [expr {$oy + ($st + $sb) / 2}]
xdrag [expr {$ox + 300}] $ry [expr {$ox + 300}] [expr {$ry - 20}]
set pt [lindex [wsTest framepos p] 3]
check "p is 20 pixels thicker" $pt [expr {$ah + 20}]
set psizes [wsTest barsizes p]
windowClose p
wsTest idle
set f [open [file join $env(HOME) .zorvan HKEY_CURRENT_USER.reg]]
set reg [read $f]
close $f
check "its sizes saved as a binary value" [regexp -nocase "value barsize_$idp 3 " $reg] 1
dockWindowCreate mainwindow -name p -title P -w 100 -h 40 -any -dockbottom -persistent
wsTest idle
check "made again, it has its saved thickness" [lindex [wsTest framepos p] 3] $pt
check "and its floating and upright sizes" [lrange [wsTest barsizes p] 0 2] [lrange $psizes 0 2]

# a double click on the gripper floats the bar; one on its caption docks it again
xpointer mousemove {*}[screenOf p 30 40] click --repeat 2 --delay 80 1
check "double click floats it" [windowPropertyGet p -dockstate] floating
lassign [wsTest toppos p] fx fy
xpointer mousemove [expr {$fx + 20}] [expr {$fy + 10}] click --repeat 2 --delay 80 1
check "double click on the caption docks it" [windowPropertyGet p -dockstate] docked
check "back at the bottom" [expr {[lsearch [join [rowsOf bottom]] $idp] >= 0}] 1
finish
