# The animation control: a clip file's header read at creation (written
# here byte by byte), its play state set by -playstate, and a file that
# is no clip refused by name.
source [file join $env(WS_SCRIPTS) ctl.tcl]

set dir [file join [pwd] ctlanimation.[pid]]
file mkdir $dir
set clip [file join $dir clip.avi]
writeClip $clip
set playable [file join $dir playing.avi]
set colours {{255 0 0} {0 160 0} {0 0 255}}
writePlayableClip $playable 16 16 $colours 40000
set bad [file join $dir text.avi]
set f [open $bad w]
puts $f "not a clip"
close $f

dialogCreate -name d -modeless -title Clips -xpos 20 -ypos 20 -w 160 -h 80
controlCreate d [list animation -name a -x 5 -y 5 -w 40 -h 40 -avifile $clip -center]
controlCreate d [list animation -name auto -x 50 -y 5 -w 40 -h 40 -avifile $clip -autoplay]
controlCreate d [list animation -name play -x 95 -y 5 -w 30 -h 30 -avifile $playable -autoplay]
controlCreate d [list animation -name mid -x 5 -y 50 -w 40 -h 25 -avifile $playable -center]
catch {controlCreate d [list animation -name b -x 95 -y 5 -w 40 -h 40 -avifile $bad]} badAnswer
# the clips are read at creation: their folder goes now
file delete -force $dir
check "the clip's frames" [list [prop d.a clip] [prop d.a frames]] [list $clip 7]
check "still until played" [prop d.a playing] 0
check "-autoplay plays at once" [prop d.auto playing] 1
controlPropertySet d.a -playstate 1
check "played" [prop d.a playing] 1
controlPropertySet d.a -playstate 0
check "stopped" [prop d.a playing] 0
check "a bad play state" [controlPropertySet d.a -playstate 3] "invalid value for playstate, should be 1 or 0."
check "no play state" [controlPropertySet d.a] "invalid value for playstate, should be 1 or 0."
check "the query answers nothing" [controlPropertyGet d.a] ""
check "a file that is no clip" $badAnswer "unable to open the video clip \"$bad\""
check "no control left" [controlExists d.b] 0
check "a missing file" [failure {controlCreate d [list animation -name b -avifile [file join $dir none.avi]]}] \
    "unable to open the video clip \"[file join $dir none.avi]\""

# the frames on the screen: the playing clip shows its three colours in
# turn at its top left corner (polled on grabs, 5 s at most); the still
# one shows its first frame in its middle, the face around it
source [file join $env(WS_SCRIPTS) ctlpixels.tcl]
proc shownColour {ctl x y} {
    wsTest idle
    lassign [grabTop d ctlanimation] ::gw ::gh ::data ::tx ::ty
    return [pixelOf $ctl $x $y]
}
set seen {}
set until [expr {[clock milliseconds] + 5000}]
while {[llength $seen] < 3 && [clock milliseconds] < $until} {
    set c [shownColour play 3 3]
    if {$c ni $seen} { lappend seen $c }
    wsTest until 30 0
}
check "the playing clip's frames in turn" [lsort $seen] [lsort $colours]
lassign [wsTest screenpos d.mid] mx my mw mh
check "a still clip's first frame in the middle" [shownColour mid [expr {$mw / 2}] [expr {$mh / 2}]] {255 0 0}
check "the face around it" [shownColour mid 1 1] {212 208 200}
check "it stays on its first frame" [prop d.mid frame] 0
controlPropertySet d.mid -playstate 1
waitFor "the still clip played" {[prop d.mid frame] > 0}
controlPropertySet d.play -playstate 0
set stopped [prop d.play frame]
check "stopped: the frame shown stays" [shownColour play 3 3] [lindex $colours $stopped]
windowClose d
finish
