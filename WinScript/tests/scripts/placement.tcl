# A main window asked at a place in dialog units shows there and stays
# there, with or without a window manager: made at the frame's default
# place, it must not show there first, nor be put back there by a late
# answer of the manager's to its map.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Placed -toolbar -xpos 40 -ypos 40 -w 300 -h 120
waitPlaced mainwindow
check "the place asked, in dialog units" [windowPositionGet mainwindow] "40 40"
set at [lrange [wsTest toppos mainwindow] 0 1]
check "X shows it where the layer has it" [xTopPos mainwindow] $at
# a manager takes requests in turn: once it has shown and placed a window
# made later, it has answered every request about the main window
dialogCreate -name later -modeless -title Later -xpos 200 -ypos 150 -w 60 -h 30
waitPlaced later
check "still at its place for X" [xTopPos mainwindow] $at
check "still at its place for the layer" [lrange [wsTest toppos mainwindow] 0 1] $at
check "still the place asked" [windowPositionGet mainwindow] "40 40"
windowClose later
windowClose mainwindow
wsTest idle

# moved and sized by the script the moment it shows: the manager's answers
# to the map at the default place come after the move and must not undo it
mainWindowCreate -title Moved -toolbar
windowPositionSet mainwindow 60 50
windowSizeSet mainwindow 300 120
waitPlaced mainwindow
check "moved at once: the place asked" [windowPositionGet mainwindow] "60 50"
set at [lrange [wsTest toppos mainwindow] 0 1]
dialogCreate -name later -modeless -title Later -xpos 200 -ypos 150 -w 60 -h 30
waitPlaced later
check "moved at once: still there for X" [xTopPos mainwindow] $at
check "moved at once: still the place asked" [windowPositionGet mainwindow] "60 50"
check "moved at once: the size asked" [windowSizeGet mainwindow] "300 120"
windowClose later
finish
