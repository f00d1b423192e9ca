# Tool bars of scripts: creation on the main frame, identifiers, image
# sizes, a control placed on a separator, show and hide, and "windowexit"
# raised once, when the bar goes.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Bars -statusbar -w 600 -h 300
set ::exits 0
set ::clicks 0
toolbarCreate mainwindow -name tb -title Tools
windowExitCallbackSet tb {incr ::exits}
wsTest idle
check "a tool bar" [prop tb class] ToolbarWindow32
check "first identifier" [prop tb id] 49500
check "title" [prop tb text] Tools
check "no alignment: not dockable" [prop tb docksides] 0x0
check "top-aligned" [expr {[lindex [prop tb style] 0] & 0xF000}] [expr {0x2000}]
check "images 16x15 make buttons 23x21" [toolbarImagesSizeSet tb 16 15] ""
check "button size" [prop tb buttonsize] "23 21"
check "bar height follows" [lindex [prop tb rect] 3] 25
toolbarImagesSizeSet tb -1 15
check "negative sizes change nothing" [prop tb buttonsize] "23 21"
check "bad integer: the text tells, the command returns" [toolbarImagesSizeSet tb x 15] {expected integer but got "x"}

controlCreate tb {testbutton -name go -x 0 -y 0 -w 30 -h 12 -title Go -callback {incr ::clicks}}
wsTest idle
set items [prop tb tbitems]
check "the control took one separator" [llength $items] 1
lassign [lindex $items 0] sepId sep sepRect
check "a separator" $sep 1
lassign [prop tb.go rect] gx gy gw gh
lassign [prop tb rect] tx ty
set gx [expr {$gx - $tx}]
set gy [expr {$gy - $ty}]
check "as wide as the control" [lindex $sepRect 2] $gw
check "the control sits on it" "$gx $gy" [lrange $sepRect 0 1]
controlCreate tb {testlabel -name l -x 0 -y 0 -w 40 -h 10 -title Label}
set items [prop tb tbitems]
check "second separator after the first" [lindex $items 1 2 0] [expr {[lindex $sepRect 0] + [lindex $sepRect 2]}]

# a real click on the control through X
set xid [wsTest xid mainwindow]
xclick {*}[screenOf tb.go 5 5]
check "clicked through X" $::clicks 1
check "commands raise no windowexit" $::exits 0
exec xwd -id $xid -silent | convert xwd:- [artifact toolbar-docked.png]

# show and hide through the frame
windowHide tb 1
wsTest idle
check "hidden" [prop tb visible] 0
windowShow tb 1
wsTest idle
check "shown" [prop tb visible] 1

# identifiers are reserved while a bar lives
toolbarCreate mainwindow -name tb2 -left -right
check "next identifier" [prop tb2 id] 49501
check "left and right" [prop tb2 docksides] 0x5000
controlCreate tb2 {testbutton -name b2 -x 0 -y 0 -w 30 -h 12 -title B}
wsTest idle
lassign [wsTest framepos tb2] lx ly lw lh
check "left and right: starts on the left edge, below the top bar" "$lx $ly" "0 25"
check "in the left dock bar" [dict get [wsTest dockbar mainwindow left] rows] {{49501}}
check "stands upright" [expr {$lh > $lw}] 1
toolbarCreate mainwindow -name tb3 -bottom
wsTest idle
check "bottom only may dock at the bottom" [prop tb3 docksides] 0x8000
check "bottom only: starts in the top dock bar, outside the undockable bar" [lrange [wsTest framepos tb3] 0 1] "0 0"
check "in the top dock bar" [dict get [wsTest dockbar mainwindow top] rows] {{49502}}
check "the undockable bar moves below it" [lindex [prop tb rect] 1] [lindex [wsTest framepos tb3] 3]
check "the left bar moves below both" [lindex [wsTest framepos tb2] 1] 51
exec xwd -id $xid -silent | convert xwd:- [artifact toolbar-sides.png]
windowClose tb
wsTest idle
check "windowexit once" $::exits 1
check "gone" [windowExists tb] 0
toolbarCreate mainwindow -name tb4 -any
check "freed identifier reused" [prop tb4 id] 49500
check "any side" [prop tb4 docksides] 0xf000
finish
