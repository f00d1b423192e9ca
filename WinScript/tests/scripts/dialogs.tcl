# Dialogs: modal ones driven from timers, styles from the options, owners,
# keep-on-top order, query-close on modeless dialogs, keys.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 200

# a modal dialog: the command returns once it is closed
set ::inside {}
after 50 {
    lappend ::inside [windowExists md] [windowTitleGet md] [windowClientSizeGet md]
    lappend ::inside [prop md style]
    windowClose md
}
dialogCreate -name md -title "Modal one" -notitle -minibox -exit {set ::exitRan 1}
# asked for no size the dialog has none; a window manager may hold it to a
# minimum width of its own (mwm does), which then is its size
set empty {0 0}
if {$env(WS_WM) ne ""} { set empty [list [lindex $::inside 2 0] 0] }
check "ran inside the modal loop" [lrange $::inside 0 2] [list 1 {Modal one} $empty]
set style [lindex [lindex $::inside 3] 0]
check "caption and system menu back with -minibox" [expr {($style & 0x00CA0000) == 0x00CA0000}] 1
check "exit script" $::exitRan 1
check "gone after its loop" [windowExists md] 0

# -notitle alone: no caption
after 50 { set ::style [lindex [prop nt style] 0]; windowClose nt }
dialogCreate -name nt -notitle
check "no caption" [expr {$::style & 0x00C00000}] 0

# -noframe: a border, no system menu; -thickframe adds a sizing border
dialogCreate -name nf -modeless -noframe
set s [lindex [prop nf style] 0]
check "-noframe" [list [expr {($s & 0x00800000) != 0}] [expr {($s & 0x00080000) != 0}]] {1 0}
windowClose nf
dialogCreate -name tf -modeless -noframe -thickframe
check "-thickframe" [expr {([lindex [prop tf style] 0] & 0x00040000) != 0}] 1
windowClose tf
wsTest idle

# placed at a point in dialog units, or centred on its owner
dialogCreate -name at -modeless -xpos 10 -ypos 20 -w 60 -h 30
check "placed" [windowPositionGet at] "10 20"
check "sized" [windowSizeGet at] "60 30"
windowClose at
dialogCreate -name centred -modeless -w 60 -h 30
set d [wsTest dump centred]
set m [wsTest dump mainwindow]
set dx [expr {[lindex [dict get $d rect] 0] + [lindex [dict get $d rect] 2] / 2}]
set mx [expr {[lindex [dict get $m rect] 0] + [lindex [dict get $m rect] 2] / 2}]
check "centred on the main window" [expr {abs($dx - $mx) <= 1}] 1
windowClose centred
wsTest idle

# a modeless dialog: query-close vetoes the close box, windowClose does not ask
dialogCreate -name ml -modeless -w 80 -h 40 -controls {{testedit -name e -x 5 -y 5 -w 40 -h 12}}
windowQueryCloseCallbackSet ml {return 0}
wsTest close ml
wsTest idle
check "veto keeps it" [windowExists ml] 1
wsTest key ml.e Escape
wsTest idle
check "Escape asks the query-close script too" [windowExists ml] 1
wsTest key ml.e Return
wsTest idle
check "Enter without a default button does not close" [windowExists ml] 1
windowClose ml
wsTest idle
check "windowClose closes without asking" [windowExists ml] 0

# a control description that cannot be made refuses the whole window: the
# command fails naming the fault, no dialog is left, nothing was made
set tops [llength [wsTest dump]]
foreach {what controls want} [list \
    "a misspelt type among good ones" {{testedit -name e -x 5 -y 5 -w 40 -h 12} {testedt -name f}} \
        {unknown control "testedt"} \
    "an option the type does not take" {{testbutton -name b -x 5 -y 5 -w 40 -h 12 -nosuch 1}} \
        "unused command argument(s): '-nosuch' '1';*" \
    "a text that is no list" "\{testedit -name e" "unmatched open brace*"] {
    checkMatch "$what: fails" [failure {dialogCreate -name bad -modeless -w 80 -h 40 -controls $controls}] $want
    check "$what: no dialog" [list [windowExists bad] [llength [wsTest dump]]] [list 0 $tops]
}
checkMatch "a window of the main window likewise" [failure {windowCreate -name badw -controls {{testedt -name f}}}] \
    {unknown control "testedt"}
check "no window left" [list [windowExists badw] [llength [wsTest dump]]] [list 0 $tops]
dialogCreate -name good -modeless -w 80 -h 40 -controls {{} {testedit -name e -x 5 -y 5 -w 40 -h 12}}
check "an empty description is passed over" [controlExists good.e] 1
windowClose good
wsTest idle

# keep-on-top: a later dialog stays behind the top one
dialogCreate -name top1 -modeless -keepontop -w 40 -h 20
dialogCreate -name low -modeless -w 40 -h 20
set z [wsTest zorder]
check "the kept-on-top dialog is above" [expr {[lsearch $z top1] > [lsearch $z low]}] 1
windowClose top1
wsTest idle
dialogCreate -name after -modeless -w 40 -h 20
set z [wsTest zorder]
check "after it closed, new dialogs go on top" [lindex $z end] after
windowClose low
windowClose after

# owner by -parent; an unknown parent leaves it without owner
dialogCreate -name owned -modeless -parent mainwindow -w 40 -h 20
check "owned dialog exists" [windowExists owned] 1
windowClose owned
dialogCreate -name orphan -modeless -parent nobody -w 40 -h 20
check "unknown parent is no error" [windowExists orphan] 1
windowClose orphan
wsTest idle

# a background picture
set bmp [file join $env(WS_ARTIFACTS) dialog-bg.bmp]
exec convert -size 20x10 xc:red BMP3:$bmp
dialogCreate -name pic -modeless -backgroundbmp $bmp -icon $bmp -w 40 -h 20
check "icon from the file" [prop pic icon] $bmp
wsTest canvas pic [artifact dialog-bg.ppm]
set f [open [artifact dialog-bg.ppm] rb]
set data [read $f]
close $f
# the last pixel of the canvas is red
check "background painted" [string range $data end-2 end] "\xff\x00\x00"
windowClose pic
finish
