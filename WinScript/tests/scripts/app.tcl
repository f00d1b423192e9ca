# Application commands: help requests, file and folder choosers, existence
# tests, colours, metrics, fonts and help identifiers.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 150
windowCreate -name w -w 100 -h 50 -nonewinterpreter -controls {{testedit -name e -x 5 -y 5 -w 50 -h 12}}
set dir $env(WS_ARTIFACTS)
set help [file join $dir app.hlp]
set f [open $help w]; puts $f help; close $f

check "helpLaunch c" [helpLaunch c $help 12] ""
check "recorded" [lindex [wsTest help] end] [list $help 1 12 {}]
helpLaunch key $help "some words" ""
check "keyword, no secondary window" [lindex [wsTest help] end] [list $help 257 [lindex [lindex [wsTest help] end] 2] {some words}]
helpLaunch index $help 0 popup
check "secondary window" [lindex [lindex [wsTest help] end] 0] "$help>popup"
check "missing help file" [failure {helpLaunch context /nonexistent/x.hlp 1}] {Unable to open helpfile "/nonexistent/x.hlp"}
checkMatch "bad kind" [failure {helpLaunch what $help 1}] "wrong usage: should be \"helpLaunch*"

# choosers answer from the queue the test fills
wsTest answer file [list /tmp/a.txt /tmp/b.txt /tmp/c.txt]
check "three files" [llength [fileDialogCreate -multiselect -title Pick]] 3
wsTest answer file ""
check "cancelled" [fileDialogCreate] ""
checkMatch "-title without its value" [failure {fileDialogCreate -title}] "unrecognized option \"-title\n*"
# the real chooser on the screen, under the script's title, cancelled with
# Escape from a timer once X shows it: the answer is empty, not what the
# timer left behind
after 0 {
    exec timeout 10 xdotool search --sync --onlyvisible --name {^Pick a report$} key Escape
    set ::timer ran
}
check "cancelled on the screen" [fileDialogCreate -title "Pick a report"] ""
check "the timer ran meanwhile" $::timer ran
after 0 {
    exec timeout 10 xdotool search --sync --onlyvisible --name {^Pick a folder$} key Escape
    set ::timer again
}
check "folder chooser cancelled on the screen" [dirBrowseDialogCreate -title "Pick a folder"] ""
check "its timer ran meanwhile" $::timer again
wsTest answer file /tmp/report
check "default extension" [fileDialogCreate -savefile -defaultfilter txt -readonlypref ro] /tmp/report.txt
check "read-only preference" $ro 0
file mkdir [file join $dir holder]
set f [open [file join $dir holder wanted.dat] w]; close $f
wsTest answer folder [file join $dir holder]
check "folder that holds the file" [dirBrowseDialogCreate -file wanted.dat -initialdir $dir] [file join $dir holder]
wsTest answer folder $dir
check "folder without the file" [dirBrowseDialogCreate -file wanted.dat] ""
checkMatch "bad option" [failure {dirBrowseDialogCreate -bogus}] "unrecognized option \"-bogus*"

# existence
check "window exists" [windowExists mainwindow][windowExists nothing][windowExists -title Main][windowExists -t Nope] 1010
check "control exists" [controlExists w.e][controlExists w.x] 10
check "control destroyed" [controlDestroy w.e][controlExists w.e] 0
checkMatch "usage" [failure {controlExists}] "wrong usage: should be \"controlExists <windowName>.<controlName>\""

# application properties
applicationTitleSet "My App"
applicationRegistryPathSet "Celvane\\Test"
check "return code must be an integer" [failure {applicationReturnCodeSet x}] {expected integer but got "x"}

# colours and metrics
check "sixteen colours" [llength [systemColorsEnumerate]] 16
check "Bile" [colorFromRGBGet {128 128 0}] Bile
check "not a named colour" [colorFromRGBGet {1 2 3}] Invalid
check "out of range" [failure {colorFromRGBGet {0 0 256}}] "invalid RGB values specified"
check "two elements" [failure {colorFromRGBGet {0 0}}] ""
set avg [averageCharSizeGet mainwindow]
check "average size of two numbers" [llength $avg] 2
check "by title" [averageCharSizeGet -title Main] $avg
lassign $avg aw ah
check "four units a character" [dialogUnitsToPixels mainwindow {4 8}] "$aw $ah"
check "and back" [pixelsToDialogUnits mainwindow [list $aw $ah]] "4 8"
check "not a list counts as 0 0" [dialogUnitsToPixels mainwindow {1 2 3}] "0 0"

# fonts
set fixed [enumerateFontFamilies -fixed]
check "fixed faces" [expr {[lsearch $fixed "DejaVu Sans Mono"] >= 0 && [lsearch $fixed "DejaVu Sans"] < 0}] 1
set all [enumerateFontFamilies]
check "every face once more, not the fixed list again" [expr {[lsearch $all "DejaVu Sans"] >= 0}] 1
checkMatch "usage" [failure {enumerateFontFamilies -other}] "wrong # args: should be \"enumerateFontFamilies-fixedfontsonly\""
check "sizes of a face" [lrange [enumerateFontSizes "DejaVu Sans"] 0 2] {8 9 10}
check "font set" [globalVariableFontInfoSet -bold -height 12 Helvetica] ""

# help identifiers: the map file and write mode
set map [file join $dir app.map]
file delete $map
check "read mode needs the file" [failure {winscriptHelpIdInfoSet -mapfile $map -mode read}] "error: cannot use mapfile $map"
winscriptHelpIdInfoSet -mapfile $map -mode write
check "map file name" [winscriptHelpIdInfoGet -mapfile] $map
windowCreate -name tools -w 50 -h 20 -nonewinterpreter
check "generated window identifier" [windowHelpIDGet tools] [expr {0x50000 + 10001}]
wsTest helpflush
set f [open $map]; set text [read $f]; close $f
check "written to the map" $text "HIDW_tools\t\t0x52711\n"
check "usage" [failure {winscriptHelpIdInfoGet}] "wrong # args: winscriptHelpIdInfoGet -mapfile"
# in write mode F1 on a control shows its context name instead of help
dialogCreate -name hd -modeless -w 80 -h 30 -controls {{testedit -name field -x 5 -y 5 -w 40 -h 12}}
controlFocusSet hd.field 1
wsTest answer msgbox ok
wsTest key hd.field F1
checkMatch "simulated help" [wsTest msgbox] "HIDC_hd_field\t\t0x*"
windowClose hd
finish
