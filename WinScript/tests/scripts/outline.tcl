# The drag outline is drawn by inverting the screen and inverted back. Over
# the bare root window, which nothing repaints, a drag cancelled with the
# right button leaves every pixel of the outline's rectangle as it was; while
# the drag goes on, that rectangle shows the outline.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Outline -w 200 -h 100
dockWindowCreate mainwindow -name a -title A -w 80 -h 30 -any -dockbottom
wsTest idle
set before [artifact outline-before.png]
set during [artifact outline-during.png]
set after [artifact outline-after.png]
exec xwd -root -silent | convert xwd:- $before
lassign [screenOf a 30 8] px py
# far from the main window: the floating outline lies on the root alone
set tx 900
set ty 700
set box 300x300+[expr {$tx - 150}]+[expr {$ty - 150}]
set script "xdotool mousemove $px $py mousedown 1 mousemove 600 500 mousemove $tx $ty;\
    for i in \$(seq 100); do xwd -root -silent | convert xwd:- $during;\
    n=\$(compare -metric AE \\( $before -crop $box \\) \\( $during -crop $box \\) null: 2>&1);\
    \[ \"\$n\" != 0 \] && break; done;\
    xdotool click 3 mouseup 1"
runPointerScript $script
exec xwd -root -silent | convert xwd:- $after

proc differingIn {x y rect} {
    lassign $rect l t r b
    set crop [expr {$r - $l}]x[expr {$b - $t}]+$l+$t
    catch {exec compare -metric AE ( $x -crop $crop ) ( $y -crop $crop ) null: 2>@1} n
    regexp {^\d+} $n n
    return $n
}
set last [lindex [wsTest outlines] end]
lassign $last ol ot or ob
check "the last outline lies on the root, past the main window" \
    [expr {$ol > [lindex [wsTest toppos mainwindow] 0] + [lindex [wsTest toppos mainwindow] 2]}] 1
set rect [list $ol $ot $or $ob]
check "during the drag the outline shows" [expr {[differingIn $before $during $rect] > 0}] 1
check "after it, the screen as before, pixel for pixel" [differingIn $before $after $rect] 0
check "the bar stayed docked" [prop a visible] 1
finish
