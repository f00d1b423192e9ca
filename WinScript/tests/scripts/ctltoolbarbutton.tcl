# Tool-bar buttons: pictures whose standard greys are shown in the system
# colours, text buttons, check buttons, separators, enabled and checked
# states through the commands and clicks through X. The picture is a BMP
# written here byte by byte; the expected colours come from its bytes and
# the system colours of the layer.
source [file join $env(WS_SCRIPTS) ctl.tcl]

# a 16 x 16 picture of 4 bits: columns 0-3 black, 4-7 dark grey, 8-11
# light grey, 12-15 red (colour entries 0, 1, 2 and 4)
set dir [file join $env(HOME) pictures]
file mkdir $dir
set file [file join $dir greys.bmp]
set table [binary format c4c4c4c4c4 {0 0 0 0} {0x80 0x80 0x80 0} {0xC0 0xC0 0xC0 0} {0xFF 0xFF 0xFF 0} {0 0 0xFF 0}]
set table $table[string repeat \0 [expr {(16 - 5) * 4}]]
set row [binary format H16 0000111122224444]
set pixels [string repeat $row 16]
set f [open $file wb]
puts -nonewline $f [binary format a2issi BM [expr {54 + 64 + 128}] 0 0 [expr {54 + 64}]]
puts -nonewline $f [binary format iiissiiiiii 40 16 16 1 4 0 128 0 0 16 0]
puts -nonewline $f $table$pixels
close $f

mainWindowCreate -title Buttons -w 400 -h 200
toolbarCreate mainwindow -name tb -title Tools
toolbarImagesSizeSet tb 16 16
set ::clicks {}
proc clicked {name} { lappend ::clicks [list $name [controlEventGet tb.$name]] }
controlCreate tb [list toolbarbutton -name pic -bitmap $file -callback {clicked pic}]
controlCreate tb {toolbarbutton -name word -title Hello -toggle -separator -callback {clicked word}}
controlCreate tb {toolbarbutton -name pre -title P -pressed}
controlCreate tb {toolbarbutton -name tp -title T -toggle -pressed}
controlCreate tb {toolbarbutton -name off -title Off -disabled -callback {clicked off}}
controlCreate tb [list toolbarbutton -name bad -bitmap [file join $dir none.bmp]]
wsTest idle

# the bar's items in order of creation: {identifier separator {x y w h}}
set items [prop tb tbitems]
set names {pic - word pre tp off bad}
check "one separator, before the second button only" [lmap it $items {lindex $it 1}] {0 1 0 0 0 0 0}
foreach n $names it $items {
    if {$n ne "-"} { set rect($n) [lindex $it 2]; set id($n) [lindex $it 0] }
}
check "commands of the script range" [expr {$id(pic) >= 42301 && $id(pic) <= 48999 && $id(word) != $id(pic)}] 1
check "pressed but no toggle: up" [controlChecked tb.pre] 0
check "a pressed toggle" [controlChecked tb.tp] 1
check "disabled" [controlEnabled tb.off] 0
check "enabled" [controlEnabled tb.pic] 1
check "a bad state" [controlEnable tb.pic 2] "invalid value, should be 0 or 1."
check "unchanged" [controlEnabled tb.pic] 1
controlEnable tb.pic 0
check "disabled by command" [controlEnabled tb.pic] 0
controlEnable tb.pic 1
controlCheckSet tb.word 1
check "checked by command" [controlChecked tb.word] 1
controlCheckSet tb.word 0

# the picture's columns in the system colours: black as button text, dark
# grey as shadow, light grey as the face, red as it is
set want {{0 0 0} {128 128 128} {212 208 200} {255 0 0}}
proc pictureColumns {} {
    lassign [wsTest screenpos tb] bx by
    lassign $::rect(pic) l t w h
    set x0 [expr {$bx + $l + ($w - 16) / 2}]
    set y0 [expr {$by + $t + ($h - 16) / 2}]
    set got {}
    foreach col {1 5 9 13} { lappend got [pixel [expr {$x0 + $col}] [expr {$y0 + 8}]] }
    return $got
}
# the pixels inside a button's frame that are not the button face
proc marks {name} {
    lassign [wsTest screenpos tb] bx by
    lassign $::rect($name) l t w h
    return [countPixels $::data $::gw [expr {$bx + $l + 2 - $::tx}] [expr {$by + $t + 2 - $::ty}] [expr {$w - 4}] \
                [expr {$h - 4}] {"$r $g $b" ne "212 208 200"}]
}
set f [artifact ctltoolbarbutton-canvas.ppm]
wsTest canvas mainwindow $f
lassign [readPpm $f] gw gh data
lassign [wsTest toppos mainwindow] tx ty
check "the picture in the system colours" [pictureColumns] $want
check "a text button shows its text" [expr {[marks word] > 0}] 1
check "an unreadable picture: neither picture nor text" [marks bad] 0
lassign [grabTop mainwindow ctltoolbarbutton] gw gh data tx ty
check "on the screen" [pictureColumns] $want

# clicks through X: the callback with an empty event name, a toggle flips,
# a disabled button does nothing
proc clickButton {name} {
    lassign [wsTest screenpos tb] bx by
    lassign $::rect($name) l t w h
    xclick [expr {$bx + $l + $w / 2}] [expr {$by + $t + $h / 2}]
}
clickButton pic
check "a click" $::clicks {{pic {}}}
clickButton word
check "the toggle" [list [lindex $::clicks end] [controlChecked tb.word]] {{word {}} 1}
clickButton word
check "up again" [controlChecked tb.word] 0
set ::clicks {}
clickButton off
check "a disabled button" $::clicks {}

finish
