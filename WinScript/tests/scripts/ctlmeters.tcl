# The progress meter (a bar filling to a percentage with the text over it)
# and the meter (a bar between 0 and a maximum, a text inside, two labels
# under it): values, colours, and what they answer to bad values. Pixels
# read from grabs of the dialog on screen.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Meters -xpos 20 -ypos 20 -w 160 -h 60 -controls {
    {progressmeter -name p -x 5 -y 5 -w 120 -h 14 -center -title start}
    {meter -name m -x 5 -y 22 -w 120 -h 30 -title {a b c}}
    {meter -name m2 -x 130 -y 22 -w 25 -h 30 -title "plain text"}
}
wsTest idle
check "the initial text" [prop d.p shown] start
check "no bar yet" [prop d.p barright] 0
lassign [wsTest screenpos d.p] px py pw ph
controlValuesSet d.p {40 ignored}
check "the text shows the percentage" [prop d.p shown] 40%
check "the bar's end" [prop d.p barright] [expr {($pw - 2) * 40 / 100}]
check "no list" [controlValuesSet d.p "\{"] "invalid usage.  operation failed!"
check "empty list" [controlValuesSet d.p {}] "invalid usage.  operation failed!"
check "a bad colour" [controlPropertySet d.p -background nocolor] "invalid color."
check "nothing set" [controlPropertyGet d.p -background] ""
controlPropertySet d.p -background Red -foreground Black
check "background" [controlPropertyGet d.p -background] Red
check "foreground first" [controlPropertyGet d.p -foreground -background] Black
check "structure: nothing to do" [controlStructureSet d.p] ""
wsTest idle
lassign [grabTop d ctlmeters] gw gh data tx ty
set mid [expr {$py + $ph / 2}]
check "the bar" [pixel [expr {$px + 4}] $mid] {255 0 0}
check "beyond the bar" [pixel [expr {$px + $pw - 5}] $mid] {212 208 200}
check "the sunken frame" [pixel [expr {$px + 1}] [expr {$py + 1}]] {128 128 128}
check "its light side" [pixel [expr {$px + $pw - 2}] [expr {$py + $ph - 2}]] {255 255 255}
# more than the whole: the bar stops inside the frame
controlValuesSet d.p 150
wsTest idle
lassign [grabTop d ctlmeters-full] gw gh data tx ty
check "a full bar" [pixel [expr {$px + $pw - 5}] $mid] {255 0 0}
check "the frame kept" [pixel [expr {$px + $pw - 2}] $mid] {255 255 255}
# the text over the bar in the complement of its black: white glyphs on the
# red bar, none in black (the frame's light lines left out)
proc overBar {x y w h} {
    set x [expr {$x - $::tx}]; set y [expr {$y - $::ty}]
    list [countPixels $::data $::gw $x $y $w $h {$r > 200 && $g > 200 && $b > 200}] \
        [countPixels $::data $::gw $x $y $w $h {$r < 60 && $g < 60 && $b < 60}]
}
lassign [overBar [expr {$px + 3}] [expr {$py + 3}] [expr {$pw - 6}] [expr {$ph - 6}]] white black
check "the progress meter's text over its bar in white ($white pixels), none in black ($black)" \
    [expr {$white >= 10 && $black == 0}] 1

# the meter
check "three labels from the creation text" [prop d.m labels] {a b c}
check "any other text goes inside the bar" [prop d.m2 labels] {{} {} {plain text}}
check "the meter takes no input" [prop d.m enabled] 0
controlValuesSet d.m {0 100 50 250}
check "labels and text" [prop d.m labels] {0 100 50}
check "the value lowered to the maximum" [prop d.m values] {50 100 100}
controlValuesSet d.m {0 x 50 25}
check "no number: the texts change, the numbers stay" [list [prop d.m labels] [prop d.m values]] {{0 x 50} {50 100 100}}
controlValuesSet d.m {a b c}
check "three values change nothing" [prop d.m labels] {0 x 50}
controlStructureSet d.m {low high mid}
check "structure" [prop d.m labels] {low high mid}
controlStructureSet d.m {low high}
check "two labels change nothing" [prop d.m labels] {low high mid}
check "a bad colour" [controlPropertySet d.m -background Red -foreground nocolor] "invalid color."
check "nothing changed" [controlPropertyGet d.m -background] DarkGray
controlPropertySet d.m -background Red
check "the foreground is answered first" [controlPropertyGet d.m -background -foreground] Black
controlValuesSet d.m {0 100 mid 100}
wsTest idle
lassign [grabTop d ctlmeters-meter] gw gh data tx ty
lassign [wsTest screenpos d.m] mx my mw mh
check "a full bar" [pixel [expr {$mx + 5}] [expr {$my + 5}]] {255 0 0}
check "its far end" [pixel [expr {$mx + $mw - 6}] [expr {$my + 5}]] {255 0 0}
check "the bar ends at the box's edge" [prop d.m barright] [expr {$mw - 3}]
# "mid" over the full bar: in the complement of the black text colour
lassign [overBar [expr {$mx + 4}] [expr {$my + 4}] [expr {[prop d.m barright] - 6}] [expr {$mh / 2}]] white black
check "the meter's text over its bar in white ($white pixels), none in black ($black)" \
    [expr {$white >= 10 && $black == 0}] 1
controlValuesSet d.m {0 0 7 5}
check "a maximum of 0" [prop d.m values] {7 0 0}
wsTest idle
lassign [grabTop d ctlmeters-empty] gw gh data tx ty
check "an empty bar" [pixel [expr {$mx + 5}] [expr {$my + 5}]] {212 208 200}
windowClose d
finish
