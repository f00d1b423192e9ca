# The file and folder choosers driven as a user drives them, by pointer and
# keyboard through X (xdotool), and read from the screen: the names a
# fixture folder holds, in order, must be what an independent reader (OCR)
# finds in the grab of the chooser's file list.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 150
set tree [file join $env(HOME) reports]
file mkdir [file join $tree archive] [file join $tree projects]
foreach f {budget.csv notes.log report.txt summary.txt projects/design.txt projects/schedule.txt} {
    set ch [open [file join $tree $f] w]; puts $ch x; close $ch
}
cd $tree

array set id {folderText 1088 folders 1120 files 1121 name 1152 ok 1}
proc ctl {what} { return [wsTest item $::dlg $::id($what)] }
# the screen point of row `row` of a list
proc rowPoint {what row} {
    set h [ctl $what]
    set ih [prop $h itemheight]
    return [screenOf $h 40 [expr {2 + ($row - [prop $h topindex]) * $ih + $ih / 2}]]
}
proc centre {what} {
    lassign [wsTest screenpos [ctl $what]] x y w h
    return [list [expr {$x + $w / 2}] [expr {$y + $h / 2}]]
}
# The lines an OCR reader finds in a list of the chooser, from a grab of
# the chooser saved as <name>.png; `left` pixels of the rows (the folder
# marks) are left out, and so are lines without a letter (".." is too
# small a mark for the reader).
proc readList {what name {left 3}} {
    lassign [grabTop $::dlg $name] gw gh data tx ty
    lassign [wsTest screenpos [ctl $what]] x y w h
    set crop [artifact $name-list.png]
    exec convert [artifact $name.ppm] -crop [expr {$w - 3 - $left}]x[expr {$h - 4}]+[expr {$x - $tx + $left}]+[expr {$y - $ty + 2}] \
        +repage -colorspace Gray -bordercolor white -border 8 -resize 400% $crop
    set lines {}
    foreach l [split [exec env OMP_THREAD_LIMIT=1 tesseract $crop stdout --psm 6 2>/dev/null] \n] {
        set l [string trim $l]
        if {[regexp {[a-z]} $l]} { lappend lines $l }
    }
    return $lines
}
proc whenShown {title body} {
    after 0 [list whenShownRun $title $body]
}
proc whenShownRun {title body} {
    waitFor "the chooser" {[wsTest titled $title] ne ""}
    set ::dlg [wsTest titled $title]
    # viewable on the screen, as the pointer finds it
    waitFor "the chooser on the screen" {![catch {exec xdotool search --onlyvisible --name "^$title\$"}]}
    wsTest idle
    if {[catch {uplevel #0 $body} r]} {
        check "while \"$title\" was up" $r ""
        wsTest click [wsTest item $::dlg 2]
    }
}

# open a file: read the list, double-click into a folder, click a file,
# Down to the next one, click Open
whenShown "Open a report" {
    check "the folder's files, in order, on the screen" [readList files chooser-files] \
        {budget.csv notes.log report.txt summary.txt}
    # the chooser as the desktop shows it, in a window manager's frame where one runs
    lassign [wsTest toppos $::dlg] x y w h
    check "room above it for a caption" [expr {$y >= 40}] 1
    exec xwd -root -silent | convert xwd:- -crop [expr {$w + 40}]x[expr {$h + 60}]+[expr {max(0, $x - 20)}]+[expr {max(0, $y - 40)}] \
        [artifact chooser-desktop.png]
    # two clicks at a slow pace (0.7 s apart) are two clicks, however late
    # the program reads them: the folder is selected, not entered (Down,
    # typed last, shows that both were handled)
    lassign [rowPoint folders 1] x y
    exec xdotool mousemove $x $y click --repeat 2 --delay 700 1 key Down
    waitFor "the slow clicks and the key" {[prop [ctl folders] selected] eq 2}
    check "not entered by slow clicks" [prop [ctl folderText] text] $::tree
    lassign [rowPoint folders 2] x y
    exec xdotool mousemove $x $y click --repeat 2 --delay 80 1
    waitFor "the folder entered" {[prop [ctl folderText] text] eq [file join $::tree projects]}
    check "the entered folder's files on the screen" [readList files chooser-projects] {design.txt schedule.txt}
    lassign [rowPoint files 0] x y
    exec xdotool mousemove $x $y click 1
    waitFor "the file clicked" {[prop [ctl name] text] eq "design.txt"}
    exec xdotool key Down
    waitFor "the next file by keyboard" {[prop [ctl name] text] eq "schedule.txt"}
    grabTop $::dlg chooser-chosen
    lassign [centre ok] x y
    exec xdotool mousemove $x $y click 1
}
check "chosen by pointer and keyboard" [fileDialogCreate -title "Open a report"] [list [file join $tree projects schedule.txt]]

# a long folder: the wheel over the file list scrolls it three rows a
# notch; a typed letter selects the next file that starts with it
file mkdir [file join $tree long]
for {set i 10} {$i < 50} {incr i} { close [open [file join $tree long r$i.dat] w] }
close [open [file join $tree long zeta.txt] w]
cd [file join $tree long]
whenShown "Long list" {
    lassign [rowPoint files 2] x y
    exec xdotool mousemove $x $y click 5 click 5
    waitFor "two notches down" {[prop [ctl files] topindex] == 6}
    exec xdotool click 4
    waitFor "one notch up" {[prop [ctl files] topindex] == 3}
    lassign [rowPoint files 3] x y
    exec xdotool mousemove $x $y click 1 type z
    waitFor "the file by its letter" {[prop [ctl name] text] eq "zeta.txt"}
    grabTop $::dlg chooser-long
    exec xdotool key Escape
}
check "the long list cancelled" [fileDialogCreate -title "Long list"] ""
cd $tree

# a folder: a path typed into the field and Return go there; OK chooses it
whenShown "Where to file" {
    check "the folders on the screen" [readList folders chooser-folders 20] {archive long projects}
    # the click puts the caret where it lands in the folder shown there:
    # the whole of it is selected first, so that the typed path replaces it
    lassign [centre name] x y
    exec xdotool mousemove $x $y click 1 key Home shift+End type [file join $::tree archive]
    exec xdotool key Return
    waitFor "the typed folder shown" {[prop [ctl folderText] text] eq [file join $::tree archive]}
    grabTop $::dlg chooser-folder
    lassign [centre ok] x y
    exec xdotool mousemove $x $y click 1
}
check "folder typed and chosen" [dirBrowseDialogCreate -title "Where to file" -initialdir $tree] [file join $tree archive]
finish
