# The tab control: tabs appended in order, the current tab read and set
# (quietly), and a click on a tab through X reported as "tabchange".
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Tabs -xpos 20 -ypos 20 -w 200 -h 100 -controls {
    {tab -name t -x 5 -y 5 -w 180 -h 80 -callback {note t}}
    {tab -name plain -x 5 -y 5 -w 10 -h 10 -hidden}
    {tab -name defaults -x 5 -y 5 -w 10 -h 10 -hidden -singleline -tabs}
}
wsTest idle
check "no tabs: -1" [controlSelectionGet d.t] -1
check "no tabs: no text" [controlSelectionGet d.t -string] ""
controlTabsAdd d.t {One Two}
controlTabsAdd d.t {Three}
check "appended in order" [prop d.t tabs] {One Two Three}
check "the first is current" [controlSelectionGet d.t -string] One
check "not a list" [controlTabsAdd d.t "\{"] "unmatched open brace in list"
check "nothing added" [prop d.t tabs] {One Two Three}
controlSelectionSet d.t 2
check "by index" [controlSelectionGet d.t] 2
controlSelectionSet d.t -string two
check "letter case counts" [controlSelectionGet d.t] 2
controlSelectionSet d.t -string Two
check "by text" [controlSelectionGet d.t -string] Two
controlSelectionSet d.t -1
check "-1 changes nothing" [controlSelectionGet d.t] 1
check "not a number" [controlSelectionSet d.t x] {expected integer but got "x"}
check "setting sends no event" [events] {}
check "-singleline and -tabs change no style" [prop d.defaults style] [prop d.plain style]
check "a registered command" [expr {[lsearch -index 1 [dumpWinScriptCommands] controlTabsAdd] >= 0}] 1

# a click on the third tab, in its middle
lassign [wsTest screenpos d.t] x y w h
lassign [lindex [prop d.t tabrects] 2] tx0 ty0 tw th
xclick [expr {$x + $tx0 + $tw / 2}] [expr {$y + $ty0 + $th / 2}]
check "clicked" [controlSelectionGet d.t -string] Three
check "tabchange" [events] {{t tabchange}}
xclick [expr {$x + $tx0 + $tw / 2}] [expr {$y + $ty0 + $th / 2}]
check "a click on the current tab: no change" [events] {}
# a click gives the tab control the focus: Left and Right choose the
# tab beside, each a "tabchange", and stop at the ends
xpointer key Left
check "Left: the tab before" [list [controlSelectionGet d.t -string] [events]] {Two {{t tabchange}}}
xpointer key Left Left
check "Left stops at the first" [list [controlSelectionGet d.t -string] [events]] {One {{t tabchange}}}
xpointer key Right
check "Right: the tab after" [list [controlSelectionGet d.t -string] [events]] {Two {{t tabchange}}}
controlSelectionSet d.t 2
events
xpointer key Right
check "Right stops at the last" [list [controlSelectionGet d.t -string] [events]] {Three {}}
wsTest idle
lassign [grabTop d ctltabs] gw gh data tx ty
# each tab's label: dark text pixels inside its rectangle
foreach r [prop d.t tabrects] name {One Two Three} {
    lassign $r rx ry rw rh
    set n [countPixels $data $gw [expr {$x - $tx + $rx + 3}] [expr {$y - $ty + $ry + 3}] [expr {$rw - 6}] [expr {$rh - 6}] \
        {$r < 60 && $g < 60 && $b < 60}]
    check "the label $name drawn in its tab ($n dark pixels)" [expr {$n >= 10}] 1
}
windowClose d

# Controls laid over a tab control (made before it, so drawn before it):
# its background spares the visible ones and paints over the hidden one,
# after the user's click on another tab as at first
dialogCreate -name e -modeless -title Pages -xpos 20 -ypos 20 -w 200 -h 100 -controls {
    {label -name over -x 20 -y 40 -w 60 -h 10 -title "Over the page"}
    {label -name gone -x 100 -y 40 -w 60 -h 10 -title "Hidden one" -hidden}
    {tab -name t -x 5 -y 5 -w 180 -h 80}
}
controlTabsAdd e.t {First Second}
wsTest idle
lassign [wsTest screenpos e.t] x y w h
lassign [lindex [prop e.t tabrects] 1] tx0 ty0 tw th
xclick [expr {$x + $tx0 + $tw / 2}] [expr {$y + $ty0 + $th / 2}]
check "the second tab" [controlSelectionGet e.t -string] Second
lassign [grabTop e ctltabs-pages] gw gh data tx ty
proc darkIn {target} {
    lassign [wsTest screenpos $target] cx cy cw ch
    countPixels $::data $::gw [expr {$cx - $::tx}] [expr {$cy - $::ty}] $cw $ch {$r < 60 && $g < 60 && $b < 60}
}
set n [darkIn e.over]
check "a visible control over the tab control is spared ($n dark pixels)" [expr {$n >= 10}] 1
check "a hidden one is painted over" [darkIn e.gone] 0
windowClose e
finish
