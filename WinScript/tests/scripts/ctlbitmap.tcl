# The picture control: a picture at its own size, stretched, clipped, and
# faded in from a second picture in eight patterned steps. The pictures are
# BMP files written here byte by byte; every expected colour is worked out
# from those bytes and from the fade patterns written out below, never
# from what the control drew.
source [file join $env(WS_SCRIPTS) ctl.tcl]
source [file join $env(WS_SCRIPTS) ctlpixels.tcl]

# in the run's home, which the test host removes however the script ends
set dir [file join $env(HOME) pictures]
file mkdir $dir
set small [picture 4 3 {apply {{x y} {list [expr {40 + 60 * $x}] [expr {30 + 100 * $y}] 90}}}]
set big [picture 60 60 {apply {{x y} {list [expr {$x * 4}] [expr {$y * 4}] 7}}}]
set red [picture 16 16 {apply {{x y} {list 255 0 0}}}]
set blue [picture 16 16 {apply {{x y} {list 0 0 255}}}]
writeBmp [file join $dir small.bmp] $small
writeBmp [file join $dir big.bmp] $big
writeBmp [file join $dir red.bmp] $red
writeBmp [file join $dir blue.bmp] $blue
set f [open [file join $dir text.bmp] w]
puts $f "not a picture"
close $f
proc pic {name} { return [file join $::dir $name.bmp] }
# an icon file of 8 x 4 pixels, 4 bits a pixel with two colours (red,
# green) alternating; its AND mask hides the two right columns and the
# top-left pixel. Rows bottom first, each 4 bytes (colours and mask alike).
proc iconShown {x y} { expr {$x < 6 && !($x == 0 && $y == 0)} }
proc iconColour {x y} { expr {($x + $y) % 2 ? {0 255 0} : {255 0 0}} }
set ico [file join $dir eight.ico]
set f [open $ico wb]
set xor ""; set and ""
for {set y 3} {$y >= 0} {incr y -1} {
    set bits ""; set mask ""
    for {set x 0} {$x < 8} {incr x} {
        append bits [format %04b [expr {($x + $y) % 2}]]
        append mask [expr {[iconShown $x $y] ? 0 : 1}]
    }
    append xor [binary format B32 $bits]
    append and [binary format B8 $mask] \0\0\0
}
set image [string cat [binary format iiissiiiiii 40 8 8 1 4 0 [expr {16 + 16}] 0 0 2 0] \
    [binary format c4c4 {0 0 255 0} {0 255 0 0}] $xor $and]
puts -nonewline $f [binary format sss 0 1 1]
puts -nonewline $f [binary format ccccssii 8 4 2 0 1 4 [string length $image] 22]
puts -nonewline $f $image
close $f

# the fade's steps are counted in timer ticks: only the test moves the clock
wsTest stopclock

dialogCreate -name d -modeless -title Pictures -xpos 20 -ypos 20 -w 200 -h 120 -controls [list \
    [list bitmap -name size -x 5 -y 5 -w 50 -h 50 -bitmap [pic small]] \
    [list bitmap -name stretch -x 60 -y 5 -w 30 -h 20 -stretch -title [pic small]] \
    [list bitmap -name clip -x 100 -y 5 -w 20 -h 16 -clip -bitmap [pic big]] \
    [list bitmap -name fade -x 5 -y 60 -w 40 -h 40 -bitmap [pic red] -fade [pic blue]] \
    [list bitmap -name later -x 60 -y 60 -w 40 -h 40 -bitmap [pic red]]]
wsTest idle


# creation errors: each says why and leaves no control
check "no picture" [failure {controlCreate d {bitmap -name none -x 0 -y 0 -w 5 -h 5}}] \
    "no picture file given (-bitmap or -title)"
check "clip and stretch" [failure {controlCreate d [list bitmap -name cs -clip -stretch -bitmap [pic small]]}] \
    "-clip and -stretch exclude each other"
check "no such file" [failure {controlCreate d [list bitmap -name nf -bitmap [pic nothere]]}] \
    "invalid bitmap filename(s)\"[pic nothere]\""
check "not a picture" [failure {controlCreate d [list bitmap -name np -bitmap [file join $dir text.bmp]]}] \
    "invalid bitmap filename(s)\"[file join $dir text.bmp]\""
# an icon file cut inside its pixels
set f [open $ico rb]; set cut [read $f 80]; close $f
set f [open [file join $dir cut.ico] wb]; puts -nonewline $f $cut; close $f
check "an icon cut short" [failure {controlCreate d [list bitmap -name ci -bitmap [file join $dir cut.ico]]}] \
    "invalid bitmap filename(s)\"[file join $dir cut.ico]\""
check "none of them made" [lmap c {none cs nf np} {controlExists d.$c}] {0 0 0 0}

check "the control takes no input" [prop d.size enabled] 0
check "modes" [lmap c {size stretch clip fade} {prop d.$c mode}] {size stretch clip size}

# at its own size the window takes the picture's size
check "the window's size" [lrange [wsTest screenpos d.size] 2 3] {4 3}
lassign [wsTest screenpos d.stretch] - - sw sh
lassign [wsTest screenpos d.clip] - - kw kh
check "a stretching window keeps its size" [expr {$sw > 4 && $sh > 3}] 1

proc pictureChecks {name} {
    global small big sw sh kw kh
    # every pixel of the picture at its own size
    for {set y 0} {$y < 3} {incr y} {
        for {set x 0} {$x < 4} {incr x} {
            check "$name: size ($x,$y)" [pixelOf size $x $y] [lindex $small $y $x]
        }
    }
    # stretched: the middle of each picture pixel's block
    for {set y 0} {$y < 3} {incr y} {
        for {set x 0} {$x < 4} {incr x} {
            set px [expr {int(($x + 0.5) * $sw / 4)}]
            set py [expr {int(($y + 0.5) * $sh / 3)}]
            check "$name: stretched ($x,$y) at ($px,$py)" [pixelOf stretch $px $py] [lindex $small $y $x]
        }
    }
    # clipped: shown 1:1 and cut at the window's edges
    foreach {x y} [list 0 0 3 5 [expr {$kw - 1}] [expr {$kh - 1}] [expr {$kw - 1}] 0] {
        check "$name: clipped ($x,$y)" [pixelOf clip $x $y] [lindex $big $y $x]
    }
}
canvasOf ctlbitmap-canvas
pictureChecks canvas
check "clipped: the window keeps its size" [expr {$kw < 60 && $kh < 60}] 1

# fading: the first paint shows the red picture where the step's pattern
# has a bit set (8 pixels in 64), blue elsewhere
set patterns {
    {0x40 0x04 0x10 0x02 0x80 0x08 0x02 0x20} {0x41 0x05 0x50 0x12 0x84 0x0A 0x42 0x30}
    {0x49 0x25 0x54 0x52 0x94 0x49 0x32 0xB0} {0x59 0x35 0x55 0x56 0xD4 0x4D 0x69 0xB1}
    {0x6B 0x37 0xD5 0x76 0xD6 0x4F 0xE9 0xB9} {0xEB 0x3F 0xF5 0x7E 0xDE 0x6F 0xEE 0xBB}
    {0xFB 0x7F 0xFD 0xFE 0xFE 0xEF 0xFE 0xFB} {0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF}
}
# the 16 x 16 pixels of a faded control: {pixels that differ, red pixels}
proc fadeCheck {ctl step} {
    set wrong 0
    set reds 0
    for {set y 0} {$y < 16} {incr y} {
        set row [lindex $::patterns $step [expr {$y % 8}]]
        for {set x 0} {$x < 16} {incr x} {
            set shown [expr {$step >= 8 || ($row >> (7 - $x % 8)) & 1}]
            set want [expr {$shown ? {255 0 0} : {0 0 255}}]
            set got [pixelOf $ctl $x $y]
            if {$got ne $want} { incr wrong }
            if {$got eq {255 0 0}} { incr reds }
        }
    }
    return [list $wrong $reds]
}
check "fade step 0" [prop d.fade fadestep] 0
check "step 0: 8 picture pixels in 64" [fadeCheck fade 0] {0 32}
# one tick of 62 ms paints and moves on a step
wsTest advance 62
wsTest advance 62
wsTest advance 62
check "three ticks" [prop d.fade fadestep] 3
canvasOf ctlbitmap-fade3
check "step 3" [lindex [fadeCheck fade 3] 0] 0
foreach i {1 2 3 4 5} { wsTest advance 62 }
check "the fade done" [prop d.fade fadestep] 8
canvasOf ctlbitmap-fade8
check "the picture alone" [fadeCheck fade 8] {0 256}
wsTest advance 62

# a fade asked for later loads both pictures and starts again
check "no fade yet" [prop d.later fadebitmap] ""
controlValuesSet d.later -fadebmp [pic blue] [pic red]
check "fading" [list [prop d.later fadebitmap] [prop d.later fadestep]] [list [pic blue] 0]
canvasOf ctlbitmap-later
check "a late fade's step 0" [fadeCheck later 0] {0 32}
check "a bad file" [controlValuesSet d.later [pic nothere]] \
    "invalid bitmap filename(s)\"[pic nothere] and/or \""
check "nothing loaded" [prop d.later loaded] 0
controlValuesSet d.later [pic blue]
check "a new picture restarts the fade" [prop d.later fadestep] 0
foreach i {1 2 3 4 5 6 7 8} { wsTest advance 62 }

# an icon: shown at its size, its hidden pixels in the control's
# background (the system face colour, 212 208 200)
controlCreate d [list bitmap -name icon -x 130 -y 5 -w 30 -h 30 -bitmap $ico]
check "the icon loaded" [prop d.icon loaded] 1
proc iconChecks {what} {
    for {set y 0} {$y < 4} {incr y} {
        for {set x 0} {$x < 8} {incr x} {
            set want [expr {[iconShown $x $y] ? [iconColour $x $y] : {212 208 200}}]
            check "$what: icon ($x,$y)" [pixelOf icon $x $y] $want
        }
    }
}
wsTest idle
canvasOf ctlbitmap-icon
iconChecks canvas

# once on the screen, under X
wsTest idle
lassign [grabTop d ctlbitmap] gw gh data tx ty
pictureChecks screen
iconChecks screen
check "screen: the fade done" [fadeCheck fade 8] {0 256}

windowClose d
finish
