# The X side: what the window shows on the display, checked against what
# its content must look like (dark text inside each control, the status
# bar's progress blocks and percentage), and real X input (xdotool)
# reaching controls and their scripts through the platform's notifications.
source [file join $env(WS_SCRIPTS) check.tcl]

dialogCreate -name d -modeless -title Pixels -xpos 10 -ypos 10 -w 160 -h 80 -controls {
    {testlabel -name l -x 5 -y 5 -w 100 -h 10 -title "A label"}
    {testedit -name e -x 5 -y 20 -w 100 -h 12 -title "edit me"}
    {testbutton -name b -x 5 -y 40 -w 50 -h 14 -title Press -callback {set ::pressed [controlEventGet d.b]}}
    {testlabel -name empty -x 110 -y 5 -w 40 -h 10 -title ""}
}
wsTest idle
set xid [wsTest xid d]

set canvas [artifact pixels-canvas.ppm]
set grab [artifact pixels-screen.ppm]
# (a window manager's focus change may repaint the window between the two
# pictures: then both are taken again, a bounded number of times)
for {set try 0} {$try < 5} {incr try} {
    wsTest idle
    wsTest canvas d $canvas
    exec xwd -id $xid -silent | convert xwd:- -depth 8 ppm:$grab
    lassign [readPpm $canvas] cw ch cdata
    lassign [readPpm $grab] gw gh gdata
    if {$cdata eq $gdata} break
}
exec convert $grab [artifact pixels-screen.png]
check "grab size" "$gw $gh" "$cw $ch"
check "the display shows the canvas" [expr {$cdata eq $gdata}] 1
# not a blank picture: the label's text left dark pixels
check "something drawn" [expr {[string first "\x00\x00\x00" $cdata] >= 0}] 1

# The grab against the content: the controls' texts are dark pixels inside
# their rectangles (inside their frames); a label with no text has none.
# Xft's anti-aliased glyphs keep pure dark pixels on their stems.
proc darkIn {data w target inset} {
    lassign [wsTest screenpos $target] cx cy cw ch
    lassign [wsTest toppos $target] tx ty
    return [countPixels $data $w [expr {$cx - $tx + $inset}] [expr {$cy - $ty + $inset}] \
        [expr {$cw - 2 * $inset}] [expr {$ch - 2 * $inset}] {$r < 60 && $g < 60 && $b < 60}]
}
foreach {target inset} {d.l 0 d.e 2 d.b 4} {
    set n [darkIn $gdata $gw $target $inset]
    check "text drawn in $target ($n dark pixels)" [expr {$n >= 15}] 1
}
check "no text, no dark pixel" [darkIn $gdata $gw d.empty 0] 0

# a real click on the button
lassign [wsTest screenpos d.b] bx by bw bh
xclick [expr {$bx + $bw / 2}] [expr {$by + $bh / 2}]
check "clicked through X, reported as the button's BN_CLICKED" [expr {[info exists ::pressed] ? $::pressed : "<none>"}] buttonclick
# pressed and released elsewhere: no click
unset -nocomplain ::pressed
xdrag [expr {$bx + $bw / 2}] [expr {$by + $bh / 2}] {*}[topScreenOf d 150 75]
check "released outside: no click" [info exists ::pressed] 0

# real keys typed into the edit field
controlFocusSet d.e 1
controlTextSet d.e ""
# (type takes every word after it: the round trip is a command of its own)
exec xdotool type --window $xid "abc"
xpointer
check "typed through X" [controlTextGet d.e] abc
windowClose d

# The status bar's progress: blocks in the highlight colour along the bar's
# middle row, one per step done, and the percentage as dark pixels past the
# box (h - 5 pixels a block, the box 4 wider than its blocks).
mainWindowCreate -title Progress -statusbar -w 300 -h 100
proc statusGrab {file} {
    set sb [findWindow [wsTest dump mainwindow] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
    lassign [wsTest screenpos [dict get $sb hwnd]] sx sy sw sh
    lassign [wsTest toppos mainwindow] tx ty
    exec xwd -id [wsTest xid mainwindow] -silent | convert xwd:- -depth 8 ppm:[artifact $file.ppm]
    exec convert [artifact $file.ppm] [artifact $file.png]
    lassign [readPpm [artifact $file.ppm]] w h data
    return [list $data $w [expr {$sx - $tx}] [expr {$sy - $ty}] $sw $sh]
}
# runs of highlight-coloured pixels in the middle row: {count firstX}
proc blockRuns {data w x y bw bh} {
    set j [expr {$y + $bh / 2}]
    binary scan [string range $data [expr {($j * $w + $x) * 3}] [expr {($j * $w + $x + $bw) * 3 - 1}]] cu* row
    set runs 0
    set first -1
    set in 0
    set i 0
    foreach {r g b} $row {
        set hl [expr {$r == 0 && $g == 0 && $b == 128}]
        if {$hl && !$in} {
            incr runs
            if {$first < 0} { set first $i }
        }
        set in $hl
        incr i
    }
    return [list $runs $first]
}
foreach {done pct} {4 40 7 70} {
    statusMessageSet -progress 10 $done "Copying"
    wsTest idle
    lassign [statusGrab progress-$done] data w x y bw bh
    lassign [blockRuns $data $w $x $y $bw $bh] runs first
    check "$done blocks of 10 on the screen" $runs $done
    # the box: from 3 left of the first block, 10 steps and 4 wide
    set step [expr {$bh - 5}]
    set boxRight [expr {$first - 3 + 10 * $step + 4}]
    set pctPixels [countPixels $data $w [expr {$x + $boxRight + 1}] $y [expr {$bw - $boxRight - 1}] $bh \
        {$r < 60 && $g < 60 && $b < 60}]
    check "\"$pct%\" drawn past the box ($pctPixels dark pixels)" [expr {$pctPixels >= 10}] 1
    set pctOf($done) [string range $data [expr {($y * $w) * 3}] [expr {(($y + $bh) * $w) * 3}]]
}
check "the percentage changed with the progress" [expr {$pctOf(4) ne $pctOf(7)}] 1
statusMessageSet "plain"
wsTest idle
lassign [statusGrab progress-none] data w x y bw bh
check "a plain message: no blocks" [lindex [blockRuns $data $w $x $y $bw $bh] 0] 0
# the message itself: dark text pixels at the bar's left, none once it is empty
set n [countPixels $data $w [expr {$x + 2}] [expr {$y + 2}] [expr {$bw / 3}] [expr {$bh - 4}] {$r < 60 && $g < 60 && $b < 60}]
check "the message drawn in the status bar ($n dark pixels)" [expr {$n >= 10}] 1
statusMessageSet ""
wsTest idle
lassign [statusGrab message-none] data w x y bw bh
check "an empty message: no text" \
    [countPixels $data $w [expr {$x + 2}] [expr {$y + 2}] [expr {$bw / 3}] [expr {$bh - 4}] {$r < 60 && $g < 60 && $b < 60}] 0
finish
