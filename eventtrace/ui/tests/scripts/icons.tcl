# Event icons on a log with user events: two user events of one time
# stamp piled one icon above the other, each with its number in the number
# font right of it (magenta on black), a user event drawn with the icon the
# user drew for it (found by the start-up script as
# ~/.jevron/icons/user7.bmp), the idle context's icon where it is entered;
# a second log merged in, whose contexts are the second processor's:
# their executing bars and switch lines in its colour (magenta). All at x
# from the event times and y from the rows (frames.tcl).
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}

# the user's own icon for user event 7: a bar two pixels high, 8 wide (a
# one-bit BMP: headers, the table black and white, rows bottom first)
file mkdir [file join $env(HOME) .jevron icons]
set f [open [file join $env(HOME) .jevron icons user7.bmp] wb]
puts -nonewline $f [binary format a2issi BM 70 0 0 62]
puts -nonewline $f [binary format iiissiiiiii 40 8 2 1 1 0 8 2835 2835 2 2]
puts -nonewline $f [binary format c8 {0 0 0 0 255 255 255 0}]
puts -nonewline $f [binary format c8 {0 0 0 0 0 0 0 0}]
close $f

set log [file join $env(HOME) icons.jvr]
exec python3 $env(JV_GENERATOR) raw -o $log 4::90,1000,9999,0,0,0 0::0,1,90,0x999,0 \
    3::0,100,0,0x100,len,s=tA 56:5: 52:8:0x100,100 {40123:10:0x1000,len,s=ab} {40005:10:0x1000,len,s=cd} \
    {40007:14:0x1000,len,s=ef} 56:20: 52:24:0x100,100 56:28:
dllLoad jevron.dll
set frame [openedFrame $log]
set hwnd [dict get $frame hwnd]
set timeline [timelineOf $frame]
lassign [dict get $timeline rect] - - tw th
timelinePlace $hwnd
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
check "the contexts" [jvContextList] {tA idle}

wsTest idle
grab icons

set black {0 0 0}; set green {0 255 0}; set yellow {255 255 0}; set magenta {255 0 255}
set rowA [rowY 0]
check "executing in the colour of the first processor" [px [xOf 0.016 $v0 $v1] $rowA] $green
# an icon of the row of line -80 at time t: its left pixel, and the
# pixel row of its bottom edge n icons up the pile (21 units each)
proc iconLeft {t} { return [devX [expr {int(($t - $::v0) / (($::v1 - $::v0) / double([lp $::tw] - [lp 100]))) - 10}]] }
proc iconBottom {n} { return [devY [expr {-80 + 10 + 21 * $n}]] }
set x [iconLeft 0.010]
# the default user icon is a flag: its first column ink from top to bottom
check "the first user event's icon on the bar" [px $x [expr {[iconBottom 0] - 1}]] $yellow
check "the second piled on it" [list [px $x [expr {[iconBottom 1] - 1}]] [px $x [expr {[iconBottom 1] - 7}]]] \
    [list $yellow $yellow]
check "nothing above the pile" [px $x [expr {[iconBottom 2] - 2}]] $black
# each user event's number right of its icon, its bottom on the icon's
# (the 3.6 mm high text reaches above the icon's 2.1 mm)
proc magentaRightOf {from to} {
    lassign $::shot w h data
    set right [expr {[iconLeft 0.010] + [dev 21]}]
    return [countPixels $data $w [expr {$::tx + $right}] [expr {$::ty + $from}] 30 [expr {$to - $from}] \
        {$r > 150 && $g < 100 && $b > 150}]
}
check "the lower icon's number" [expr {[magentaRightOf [iconBottom 1] [iconBottom 0]] > 5}] 1
check "the upper icon's number" [expr {[magentaRightOf [iconBottom 2] [iconBottom 1]] > 5}] 1
check "no number below the icons' bottom" [magentaRightOf [iconBottom 0] [expr {[iconBottom 0] + 10}]] 0
# user event 7 in the user's own picture, two pixels high
set x7 [iconLeft 0.014]
check "user 7's own icon" [list [px $x7 [expr {[iconBottom 0] - 1}]] [px [expr {$x7 + 7}] [expr {[iconBottom 0] - 2}]]] \
    [list $yellow $yellow]
check "not the flag: nothing above its two rows" [px $x7 [expr {[iconBottom 0] - 4}]] $black
# idle entered at 20 ms: its ring on idle's row
set xi [iconLeft 0.020]
check "idle's ring on its row: its top" [px [expr {$xi + 3}] [devY [expr {-160 + 10 + 21}]]] $green

# a second log merged in: its contexts are the second processor's
set second [file join $env(HOME) second.jvr]
exec python3 $env(JV_GENERATOR) scenario merge_second -o $second
jvEventBaseMerge $second
set names [jvContextList]
set k [lsearch -glob $names tX*]
check "the merged task" [expr {$k >= 0}] 1
zoomMax
wsTest idle
grab icons-merged
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
# tX dispatched at 10 ms, idle again at 20: executing between
check "the second processor's executing bar" [px [xOf 0.015 $v0 $v1] [rowY $k]] $magenta
check "the first's still green" [px [xOf 0.016 $v0 $v1] [rowY [lsearch -exact $names tA]]] $green
# Two processors' switch lines in one column: a log and a second whose
# task switches at the same 20 ms, merged in a document of their own. The
# second's line (tA.1 to tB.1, rows 3 to 0) is drawn before the first's
# (idle to tA, rows 4 to 2), which follows it in the rows' order: where
# they cross, the pixels are the first's, the last pen drawn there.
set both [file join $env(HOME) both.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $both
set reuse [file join $env(HOME) reuse.jvr]
exec python3 $env(JV_GENERATOR) scenario task_reuse -o $reuse
set hwnd [dict get [openedFrame $both] hwnd]
timelinePlace $hwnd
jvEventBaseMerge $reuse
zoomMax
wsTest idle
grab icons-two-pens
check "the rows of both" [jvContextList] {tB.1 tC.1 tA tA.1 idle idle.1}
lassign [jvEventBaseEval [lindex [jvEventBaseCommand] 1] [lindex [jvEventBaseCommand] 0] interval] v0 v1
set x20 [xOf 0.020 $v0 $v1]
proc between {a b} { return [expr {([rowY $a] + [rowY $b]) / 2}] }
check "the second's line alone (rows 0 to 2)" [px $x20 [between 0 1]] $magenta
check "where both lines lie, the first's drawn last" [px $x20 [between 2 3]] $green
check "the first's line alone (rows 3 to 4)" [px $x20 [between 3 4]] $green
finish
