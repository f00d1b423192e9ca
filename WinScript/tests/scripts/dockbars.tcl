# Dialog bars of scripts: docked on the edge asked for, holding controls,
# collapsed to 16 pixels and back by the expand button, hidden by the close
# button with their events; a bar that may dock nowhere floats at (100, 100).
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Docking -statusbar -w 600 -h 300
set ::events {}
dockWindowCreate mainwindow -name db -title Panel -w 100 -h 40 -any -dockbottom \
    -callback {lappend ::events [windowEventGet db]}
controlCreate db {testedit -name e -x 20 -y 5 -w 60 -h 12 -title "in the bar"}
wsTest idle
check "a bar" [prop db class] AfxControlBar
check "identifier from the bars' range" [prop db id] 49500
lassign [dialogUnitsToPixels mainwindow {100 40}] pw ph
set cw [lindex [dict get [wsTest dockbar mainwindow bottom] rect] 2]
lassign [wsTest framepos db] bx by bw bh
check "alone in its row it spans the row, as high as asked" "$bx $bw $bh" "0 $cw $ph"
check "its natural size is the requested one" [lindex [wsTest barsizes db] 3] "$pw $ph"
check "in the bottom dock bar" [dict get [wsTest dockbar mainwindow bottom] rows] {{49500}}
set sb [findWindow [wsTest dump mainwindow] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
lassign [dict get $sb rect] sx sy
check "docked at the bottom, above the status bar" [expr {$by + $bh}] $sy
check "control inside" [controlTextGet db.e] "in the bar"
set xid [wsTest xid mainwindow]
# a control placed at the client area's left edge sits beside the close and
# expand buttons: on the screen both show their face and their glyph
controlCreate db {testedit -name first -x 5 -y 0 -w 10 -h 12 -title ""}
wsTest idle
lassign [wsTest screenpos db] bsx bsy
check "the control starts past the buttons' strip" [expr {[lindex [wsTest screenpos db.first] 0] - $bsx >= 16}] 1
proc countIn {x y w h test} {
    set n 0
    for {set j $y} {$j < $y + $h} {incr j} {
        binary scan [string range $::gdata [expr {($j * $::gw + $x) * 3}] [expr {($j * $::gw + $x + $w) * 3 - 1}]] cu* row
        foreach {r g b} $row { if $test { incr n } }
    }
    return $n
}
# The bar's two buttons on a grab of the main window (saved as <name>):
# each 13 square at its place in the bar ({x y} from the bar's corner)
# shows the button face, and its glyph 3 pixels or more inside the edges -
# the close glyph black, the expand glyph grey (nothing to expand).
proc buttonsShow {bar name closeAt expandAt} {
    lassign [grabTop mainwindow $name] ::gw ::gh ::gdata gx gy
    lassign [wsTest screenpos $bar] bx by
    foreach {button at glyph} [list close $closeAt {0 0 0} expand $expandAt {128 128 128}] {
        set x [expr {$bx - $gx + [lindex $at 0]}]
        set y [expr {$by - $gy + [lindex $at 1]}]
        set face [countIn $x $y 13 13 {$r == 212 && $g == 208 && $b == 200}]
        set marks [countIn [expr {$x + 3}] [expr {$y + 3}] 7 7 \
            "\$r == [lindex $glyph 0] && \$g == [lindex $glyph 1] && \$b == [lindex $glyph 2]"]
        check "$bar: the $button button's face shows ($face pixels)" [expr {$face >= 40}] 1
        check "$bar: the $button button's glyph shows ($marks pixels)" [expr {$marks >= 4}] 1
    }
}
# along the top or bottom: close at (1, 1), expand below it at (1, 14)
buttonsShow db dockbar-docked {1 1} {1 14}

# the expand button (left edge, second from the top) collapses the bar to 16 and back
xclick {*}[screenOf db 7 20]
check "collapsed to 16 along its edge" [lindex [wsTest framepos db] 2] 16
check "keeps its height" [lindex [wsTest framepos db] 3] $ph
xclick {*}[screenOf db 7 20]
check "expanded again" [lindex [wsTest framepos db] 2] $cw

# the close button hides the bar; windowShow brings it back
set ::events {}
xclick {*}[screenOf db 7 7]
check "hidden by its close button" [prop db visible] 0
windowShow db 2
wsTest idle
check "windowShow 2 changes nothing" [prop db visible] 0
windowShow db 1
wsTest idle
check "shown again" [prop db visible] 1
check "events" [lsearch -all -inline -not -glob $::events window*] {dialogbarhide dialogbarshow}
check "same size again" [lrange [wsTest framepos db] 2 3] "$cw $ph"

# dragged by its gripper to the top edge, it docks there across the whole width
lassign [screenOf mainwindow 300 5] tx ty
xdrag {*}[screenOf db 30 40] $tx $ty
check "docked at the top now" [lrange [wsTest framepos db] 0 1] "0 0"
check "in the top dock bar" [dict get [wsTest dockbar mainwindow top] rows] {{49500}}
check "spans the width" [lindex [wsTest framepos db] 2] $cw
check "dock events" [lrange $::events end-1 end] {windowdockstate windowsize}
exec xwd -id $xid -silent | convert xwd:- [artifact dockbar-top.png]
# with Control held the drag floats it, even over an edge it may dock at
xdrag {*}[screenOf db 30 40] $tx [expr {$ty + 120}] 1
check "floats in a frame of its own" [expr {[wsTest xid db] ne $xid}] 1
check "its control went with it" [controlTextGet db.e] "in the bar"
check "the top dock bar keeps its place" [dict get [wsTest dockbar mainwindow top] rows] {{p49500}}
exec xwd -id [wsTest xid db] -silent | convert xwd:- [artifact dockbar-dragged-float.png]
# its frame's caption strip, above the bar: the caption colour across it
# and the title's letters in white
lassign [grabTop db dockbar-float-caption] fw fh fdata
set navy [countPixels $fdata $fw 3 3 [expr {$fw - 6}] 15 {$r == 0 && $g == 0 && $b == 128}]
set letters [countPixels $fdata $fw 6 3 [expr {$fw - 25}] 15 {$r > 200 && $g > 200 && $b > 200}]
check "the floating frame's caption drawn ($navy pixels)" [expr {$navy > ($fw - 6) * 15 / 2}] 1
check "the title on it ($letters light pixels)" [expr {$letters >= 10}] 1

# the -dockstate round trip: back to its last edge, out to its last place
check "reads floating" [windowPropertyGet db -dockstate] floating
check "no alignment while floating" [windowPropertyGet db -dockalignment] ""
set floatAt [lrange [wsTest toppos db] 0 1]
windowPropertySet db -dockstate docked
wsTest idle
check "docked again" [windowPropertyGet db -dockstate] docked
check "at the top, where it was" [lrange [wsTest framepos db] 0 1] "0 0"
check "horizontal" [windowPropertyGet db -dockalignment] horizontal
check "in the main window" [wsTest xid db] $xid
check "docking allowed" [windowPropertyGet db -docking] 1
windowPropertySet db -dockstate floating
wsTest idle
check "floating again" [windowPropertyGet db -dockstate] floating
check "where it floated before" [lrange [wsTest toppos db] 0 1] $floatAt
check "docking still allowed while floating" [windowPropertyGet db -docking] 1
windowPropertySet db -dockstate docked
windowPropertySet db -docking 0
wsTest idle
check "docking forbidden" [windowPropertyGet db -docking] 0
check "forbidding docking floats the bar" [windowPropertyGet db -dockstate] floating
windowPropertySet db -docking 1
check "allowed again" [windowPropertyGet db -docking] 1
windowPropertySet db -dockstate docked
wsTest idle
check "docks again" [windowPropertyGet db -dockstate] docked
# its float-as-MDI-child command puts it in a frame inside the main window's
# client area, where it cannot be docked or dragged, and takes it out again
wsTest send db 50003
check "floats inside the main window" "[windowPropertyGet db -dockstate] [wsTest xid db]" "floating $xid"
check "docking reads 0 there" [windowPropertyGet db -docking] 0
set inside [wsTest framepos db]
xdrag {*}[screenOf db 30 20] {*}[screenOf mainwindow 300 5]
check "a drag does not move it" [wsTest framepos db] $inside
exec xwd -id $xid -silent | convert xwd:- [artifact dockbar-mdi-float.png]
wsTest send db 50003
check "out in a frame of its own" [expr {[wsTest xid db] ne $xid}] 1
check "docking allowed again" [windowPropertyGet db -docking] 1
windowPropertySet db -dockstate docked
wsTest idle
check "and docked" [windowPropertyGet db -dockstate] docked
check "neither -docking nor -dockstate" [windowPropertySet db] \
    {wrong usage: should be "windowPropertySet -docking [0|1]"wrong usage: should be "windowPropertySet -dockstate [0|1]"}

# a bar that may dock nowhere floats at (100, 100)
dockWindowCreate mainwindow -name fl -title Floating -w 80 -h 30
wsTest idle
set fr ""
foreach t [wsTest dump] {
    if {[dict get $t text] eq "Floating" && [dict get $t class] eq "AfxMiniFrame"} { set fr $t }
}
check "a floating frame" [expr {$fr ne ""}] 1
check "at (100, 100)" [lrange [dict get $fr rect] 0 1] "100 100"
check "that cannot dock" [windowPropertyGet fl -docking] 0
exec xwd -id [wsTest xid fl] -silent | convert xwd:- [artifact dockbar-floating.png]
# the x of its caption closes a bar made to go with its frame ...
lassign [wsTest toppos fl] fx fy fw fh
xclick [expr {$fx + $fw - 10}] [expr {$fy + 10}]
check "closed with its frame" [windowExists fl] 0
check "the frame went too" [llength [lsearch -all [wsTest dump] *Floating*]] 0
# ... and only hides one made with -nodestroyonclose
dockWindowCreate mainwindow -name nd -title Kept -w 80 -h 30 -nodestroyonclose
wsTest idle
lassign [wsTest toppos nd] fx fy fw fh
xclick [expr {$fx + $fw - 10}] [expr {$fy + 10}]
check "hidden, not closed" "[windowExists nd] [prop nd visible]" "1 0"
windowShow nd 1
wsTest idle
check "shown again in its frame" [lrange [wsTest toppos nd] 0 1] "$fx $fy"
windowClose nd
wsTest idle
windowClose db
wsTest idle
check "docked bar closed" [windowExists db] 0
check "and left its dock bar" [dict get [wsTest dockbar mainwindow top] rows] {}

# a persistent bar saves the layout when it goes and finds it again
applicationRegistryPathSet "Celvane Tests"
dockWindowCreate mainwindow -name keep -title Keep -w 60 -h 30 -any -persistent
windowPropertySet keep -dockstate floating
wsTest idle
lassign [wsTest toppos keep] kx ky
windowClose keep
wsTest idle
check "layout saved" [appRegistryEntryRead keep keep] "8192 1 $kx $ky 1 0"
check "layout version" [appRegistryEntryRead -int keep Version] 2
appRegistryEntryWrite keep ghost "32768 0 0 0 1 0"
dockWindowCreate mainwindow -name keep -title Keep -w 60 -h 30 -any -persistent
wsTest idle
check "restored floating" [windowPropertyGet keep -dockstate] floating
check "where it was" [lrange [wsTest toppos keep] 0 1] "$kx $ky"
windowPropertySet keep -dockstate docked
windowClose keep
wsTest idle
check "saved docked at the top" [appRegistryEntryRead keep keep] "8192 0 $kx $ky 1 0"
check "a saved bar that is gone stays as it was" [appRegistryEntryRead keep ghost] "32768 0 0 0 1 0"
# one that floated inside the main window's client area goes back there
dockWindowCreate mainwindow -name inmdi -title InMDI -w 60 -h 30 -any -persistent
wsTest send inmdi 50003
windowClose inmdi
wsTest idle
dockWindowCreate mainwindow -name inmdi -title InMDI -w 60 -h 30 -any -persistent
wsTest idle
check "restored inside the main window" "[windowPropertyGet inmdi -dockstate] [wsTest xid inmdi]" "floating $xid"

# on a side edge the strip runs across the top: a control at (0, 0) starts
# below it, and both buttons show at its right end
dockWindowCreate mainwindow -name side -title Side -w 60 -h 80 -any -dockleft
controlCreate side {testedit -name first -x 0 -y 0 -w 20 -h 12 -title ""}
wsTest idle
lassign [wsTest screenpos side] bsx bsy bsw
check "the control starts below the strip" [expr {[lindex [wsTest screenpos side.first] 1] - $bsy >= 16}] 1
buttonsShow side dockbar-side [list [expr {$bsw - 16}] 1] [list [expr {$bsw - 29}] 1]
windowClose side
wsTest idle
finish
