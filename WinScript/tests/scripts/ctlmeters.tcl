# The progress meter: the bar filling to a percentage with the text over
# it, its colours, and what it answers to bad values. Pixels read from a
# grab of the dialog on screen.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Meters -xpos 20 -ypos 20 -w 160 -h 60 -controls {
    {progressmeter -name p -x 5 -y 5 -w 120 -h 14 -center -title start}
}
settle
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
settle
lassign [grabTop d ctlmeters] gw gh data tx ty
set mid [expr {$py + $ph / 2}]
check "the bar" [pixel [expr {$px + 4}] $mid] {255 0 0}
check "beyond the bar" [pixel [expr {$px + $pw - 5}] $mid] {212 208 200}
check "the sunken frame" [pixel [expr {$px + 1}] [expr {$py + 1}]] {128 128 128}
check "its light side" [pixel [expr {$px + $pw - 2}] [expr {$py + $ph - 2}]] {255 255 255}
# more than the whole: the bar stops inside the frame
controlValuesSet d.p 150
settle
lassign [grabTop d ctlmeters-full] gw gh data tx ty
check "a full bar" [pixel [expr {$px + $pw - 5}] $mid] {255 0 0}
check "the frame kept" [pixel [expr {$px + $pw - 2}] $mid] {255 255 255}
windowClose d
finish
