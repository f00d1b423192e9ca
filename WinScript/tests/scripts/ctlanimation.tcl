# The animation control: a clip file's header read at creation (written
# here byte by byte), its play state set by -playstate, and a file that
# is no clip refused by name.
source [file join $env(WS_SCRIPTS) ctl.tcl]

set dir [file join [pwd] ctlanimation.[pid]]
file mkdir $dir
set clip [file join $dir clip.avi]
writeClip $clip
set bad [file join $dir text.avi]
set f [open $bad w]
puts $f "not a clip"
close $f

dialogCreate -name d -modeless -title Clips -xpos 20 -ypos 20 -w 160 -h 80
controlCreate d [list animation -name a -x 5 -y 5 -w 40 -h 40 -avifile $clip -center]
controlCreate d [list animation -name auto -x 50 -y 5 -w 40 -h 40 -avifile $clip -autoplay]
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
windowClose d
finish
