# The X side: what the window shows on the display equals the layer's
# canvas, and real X input (xdotool) reaches controls and their scripts.
source [file join $env(WS_SCRIPTS) check.tcl]

dialogCreate -name d -modeless -title Pixels -xpos 10 -ypos 10 -w 160 -h 80 -controls {
    {testlabel -name l -x 5 -y 5 -w 100 -h 10 -title "A label"}
    {testedit -name e -x 5 -y 20 -w 100 -h 12 -title "edit me"}
    {testbutton -name b -x 5 -y 40 -w 50 -h 14 -title Press -callback {set ::pressed [controlEventGet d.b]}}
}
wsTest idle
set xid [wsTest xid d]

proc readPpm {file} {
    set f [open $file rb]
    set data [read $f]
    close $f
    # P6, an optional comment line, width, height, maxval, one blank, then the pixels
    regexp {^P6\s+(?:#[^\n]*\n)?(\d+)\s+(\d+)\s+(\d+)\s} $data header w h max
    return [list $w $h [string range $data [string length $header] end]]
}

set canvas [artifact pixels-canvas.ppm]
set grab [artifact pixels-screen.ppm]
wsTest canvas d $canvas
exec xwd -id $xid -silent | convert xwd:- -depth 8 ppm:$grab
exec convert $grab [artifact pixels-screen.png]
lassign [readPpm $canvas] cw ch cdata
lassign [readPpm $grab] gw gh gdata
check "grab size" "$gw $gh" "$cw $ch"
check "the display shows the canvas" [expr {$cdata eq $gdata}] 1
# not a blank picture: the label's text left dark pixels
check "something drawn" [expr {[string first "\x00\x00\x00" $cdata] >= 0}] 1

# a real click on the button
lassign [dict get [wsTest dump d.b] rect] bx by bw bh
exec xdotool mousemove --window $xid [expr {$bx + $bw / 2}] [expr {$by + $bh / 2}] click 1
wsTest idle
after 100
wsTest idle
check "clicked through X" [info exists ::pressed] 1

# real keys typed into the edit field
controlFocusSet d.e 1
controlTextSet d.e ""
exec xdotool type --window $xid "abc"
wsTest idle
after 100
wsTest idle
check "typed through X" [controlTextGet d.e] abc
windowClose d
finish
