# A log cut short opens with what it holds and says so in its frame's
# message pane, with the byte where it stops, opened by a script and
# through File/Open... alike; a whole log says nothing. The text is read
# from the bar and its pixels from a grab of the pane.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
dllLoad jevron.dll

set whole [file join $env(HOME) whole.jvr]
set cut [file join $env(HOME) cut.jvr]
set cut2 [file join $env(HOME) cut2.jvr]
exec python3 $env(JV_GENERATOR) large --records 400 -o $whole
# the same log less its last three bytes: the last record incomplete
set f [open $whole rb]; set bytes [read $f]; close $f
foreach c [list $cut $cut2] {
    set f [open $c wb]; puts -nonewline $f [string range $bytes 0 end-3]; close $f
}

proc statusOf {frame} {
    set bar [findWindow $frame {expr {[dict get $w class] eq "msctls_statusbar32"}}]
    return [dict get $bar text]
}
set first [openedFrame $whole]
check "a whole log: no message" [statusOf $first] ""

set frame [openedFrame $cut]
# where the library says the log stops (its event base's own warning)
lassign [jvEventBaseCommand] cmd handle
set said [jvEventBaseEval $handle $cmd warning]
checkMatch "the library's warning" $said "log cut short at byte *: the last record is incomplete; the * bytes from there to the end were not read"
check "by script: told in the frame" [statusOf $frame] "cut.jvr: $said"
# the text on the screen: dark pixels in the message pane
wsTest idle
lassign [grabTop [dict get $frame hwnd] cutlog] gw gh data tx ty
set bar [findWindow [wsTest dump [dict get $frame hwnd]] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
lassign [wsTest screenpos [dict get $bar hwnd]] bx by bw bh
set n [countPixels $data $gw [expr {$bx - $tx + 2}] [expr {$by - $ty + 2}] [expr {$bw / 2}] [expr {$bh - 4}] \
    {$r < 60 && $g < 60 && $b < 60}]
check "the message drawn ($n dark pixels)" [expr {$n >= 40}] 1

# narrowed by the user (through X, as a window manager's resize does), the
# frame lets the message take the room of its empty panes instead of
# cutting it
proc narrowed {frame width} {
    set hwnd [dict get $frame hwnd]
    exec xdotool windowsize [wsTest xid $hwnd] $width 300
    waitFor "the frame $width wide" {[lindex [wsTest toppos $hwnd] 2] == $width}
    wsTest idle
    lassign [grabTop $hwnd cutlog-$width-[dict get $frame text]] ::gw ::gh ::data ::tx ::ty
    set bar [findWindow [wsTest dump $hwnd] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
    lassign [wsTest screenpos [dict get $bar hwnd]] bx by bw bh
    # the panes' part: the bar's last 150 pixels
    set x [expr {$bx - $::tx + $bw - 150}]; set y [expr {$by - $::ty + 2}]
    list [countPixels $::data $::gw $x $y 146 [expr {$bh - 4}] {$r < 60 && $g < 60 && $b < 60}] \
        [countPixels $::data $::gw $x $y 146 [expr {$bh - 4}] {$r == 128 && $g == 128 && $b == 128}]
}
lassign [narrowed $frame 520] text frames
check "the long message runs on where the empty panes were ($text dark, $frames frame pixels)" \
    [expr {$text >= 20 && $frames == 0}] 1

# narrower still, the panes folded and the message longer than the bar: it
# ends in "..." where it is cut (read back by OCR from the grab)
narrowed $frame 300
set bar [findWindow [wsTest dump [dict get $frame hwnd]] {expr {[dict get $w class] eq "msctls_statusbar32"}}]
lassign [wsTest screenpos [dict get $bar hwnd]] bx by bw bh
set big [artifact cutlog-300-bar.png]
exec convert [artifact "cutlog-300-Jevron - cut.jvr.ppm"] -crop ${bw}x${bh}+[expr {$bx - $tx}]+[expr {$by - $ty}] \
    -colorspace Gray -bordercolor white -border 8 -resize 400% $big
set read [string trim [exec env OMP_THREAD_LIMIT=1 tesseract $big stdout --psm 7 2>/dev/null]]
checkMatch "a message cut where it ends, said by \"...\" ($read)" $read "cut.jvr: log cut short*..."

# File/Open... of the first frame, the chooser answered with the other cut log
answerChooser Open $cut2
wsTest command [dict get $first hwnd] 57601
wsTest idle
set other ""
foreach top [wsTest dump] {
    if {[dict get $top text] eq "Jevron - cut2.jvr"} { set other $top }
}
check "through File/Open...: told too" [statusOf $other] "cut2.jvr: $said"
finish
