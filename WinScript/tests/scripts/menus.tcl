# Menus made by scripts: building, positions, paths, states, identifiers,
# accelerators, context menus and command-state callbacks.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 150
menuCreate -name bar
menuCreate -name ctx -context
check "duplicate name" [failure {menuCreate -name bar}] " a menu with that name already exists."
set file [menuItemAppend bar -popup -name File "&File"]
check "popup name" $file File
set ::chosen {}
set open [menuItemAppend File -callback {lappend ::chosen open} -accelerator {ctrl o} "&Open"]
checkMatch "an item is named after its identifier" $open "0x*"
menuItemAppend File -name save -callback {lappend ::chosen save} "&Save"
menuItemAppend File -name new -top -callback {lappend ::chosen new} "&New"
menuItemInsert File -name saveas -after 2 "Save &As..."
menuItemInsert File -string -name close "&Open" "&Close"
menuItemAppend File -separator
menuItemAppend File -name quit "E&xit"
windowMenuSet mainwindow bar
check "menu name" [windowMenuGet mainwindow] bar
check "structure" [menuStructureGet bar] {{{&New &Close &Open &Save {Save &As...} {} E&xit}}}
check "-top, -after and -string positions" [lrange [lindex [menuStructureGet bar] 0 0] 0 4] {&New &Close &Open &Save {Save &As...}}

# a path element that matches nothing is skipped
menuItemAppend bar -bypath -name recent {Nothing &File} "Recent"
check "appended through the path" [lindex [menuStructureGet bar] 0 0 end] Recent
check "unknown menu" [failure {menuItemAppend nomenu x}] {unable to find a menu with name "nomenu"}
check "unknown option" [failure {menuItemAppend File -bogus x}] "unrecognized option encountered -bogus"
check "bad position" [failure {menuItemInsert File -string Missing x}] {unable to find the menu item "Missing"}

# identifiers given by the script must be free and in the range
check "identifier outside the range" [failure {menuItemAppend File -menuidentifier 100 "Low"}] \
    "menu identifier 100 is not free in the range 42301 to 48999"
menuItemAppend File -menuidentifier 48000 -name mine -callback {lappend ::chosen mine} "Mine"
check "identifier in use" [failure {menuItemAppend File -menuidentifier 48000 "Again"}] \
    "menu identifier 48000 is not free in the range 42301 to 48999"
wsTest command mainwindow 48000
check "chosen by its identifier" [lindex $::chosen end] mine
menuItemDelete File -string Mine
menuItemAppend File -menuidentifier 48000 -name mine2 "Reused"
check "a deleted item frees its identifier" [menuItemEnabled File -string Reused] 1

# enabled and checked states: "1" means enabled
check "enabled item" [menuItemEnabled File 0] 1
menuItemEnable File 0 0
check "greyed item" [menuItemEnabled File 0] 0
check "greyed in the menu bar" [lindex [lindex [lindex [wsTest menubar mainwindow] 0] 4] 0 2] disabled
menuItemEnable File 0 1
menuItemCheck File 1 1
check "checked" [menuItemChecked File 1] 1
menuItemCheck File 1 0
check "unchecked" [menuItemChecked File 1] 0
check "a submenu cannot be checked" [failure {menuItemCheck bar 0 1}] \
    "unable to find the menu item that need to be checked/unchecked "
check "bad flag" [failure {menuItemEnable File 0 x}] "invalid flag, use 1 or 0"
check "exists" [menuExists File][menuExists File 0][menuExists File 40][menuExists Nothing] 1100

# separators: runs shrink to one, the ends stay
menuCreate -name seps -context
foreach t {- A - - - B -} {
    if {$t eq "-"} { menuItemAppend seps -separator } else { menuItemAppend seps $t }
}
menuCleanSeparators seps
check "clean separators" [menuStructureGet seps] {{{} A {} B {}}}
menuItemDelete seps -separator 3
check "-separator deletes the one before" [menuStructureGet seps] {{{} A B {}}}

# menu choices from the bar, accelerators, the context menu
wsTest command mainwindow [expr $open]
check "callback of a chosen item" [lindex $::chosen end] open
wsTest key mainwindow ctrl+o
wsTest idle
check "accelerator" [lrange $::chosen end-1 end] {open open}
menuItemAppend ctx -name c1 -callback {lappend ::chosen ctx1} "Context one"
menuItemAppend ctx -name c2 -callback {lappend ::chosen ctx2} "Context two"
wsTest answer popup "Context two"
windowContextMenuShow mainwindow ctx
wsTest idle
check "context menu choice" [lindex $::chosen end] ctx2
check "unknown context menu" [windowContextMenuShow mainwindow nomenu] "unable to find a menu with that name"

# a real click on the menu bar opens "&File"; the pop-up takes the queued choice
wsTest answer popup "&Save"
xclick {*}[topScreenOf mainwindow 12 10]
check "chosen from the menu bar through X" [lindex $::chosen end] save

# command-state callbacks of menu items
menuItemAppend File -name state -callback {set x 1} -cmduicallback {set enableflag 0; set checkflag 1} "Stateful"
set id [lindex [lsearch -inline -index 0 [lindex [lindex [wsTest menubar mainwindow] 0] 4] Stateful] 1]
check "command state from the script" [wsTest update mainwindow $id] "0 1"

# help identifiers of items come from the map in write mode
menuDelete seps
check "deleted menu" [menuExists seps] 0
check "delete unknown" [failure {menuDelete seps}] "unable to find a menu with that name"
finish
