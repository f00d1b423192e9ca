# The file and folder choosers on the screen, driven through the test seam
# from timers that run while the chooser waits for its user: folders and
# files of a fixture tree, double clicks into folders, several files, type
# filters, typed paths (good and bad), folder mode and cancelling.
source [file join $env(WS_SCRIPTS) check.tcl]

mainWindowCreate -title Main -w 300 -h 150
# the fixture: a tree under the test's own home, removed with it
set tree [file join $env(HOME) tree]
file mkdir [file join $tree docs] [file join $tree src] [file join $tree .hidden]
foreach f {alpha.txt beta.log delta.c gamma.txt .secret docs/notes.txt docs/plan.txt} {
    set ch [open [file join $tree $f] w]; puts $ch x; close $ch
}
cd $tree

# the chooser's controls, by their identifiers
array set id {folderText 1088 folders 1120 files 1121 types 1136 name 1152 readonly 1040 ok 1 cancel 2}
proc ctl {what} { return [wsTest item $::dlg $::id($what)] }
proc items {what} { return [prop [ctl $what] items] }
# a click on row `row` of a list, two for a double click
proc clickRow {what row {times 1}} {
    set h [ctl $what]
    set y [expr {2 + ($row - [prop $h topindex]) * [prop $h itemheight] + [prop $h itemheight] / 2}]
    for {set i 0} {$i < $times} {incr i} { wsTest click $h 30 $y }
}
# Runs `body` from a timer once the chooser titled `title` shows; the
# chooser is $::dlg meanwhile. A chooser that never comes is a failure.
proc whenUp {title body} {
    after 0 [list whenUpRun $title $body]
}
proc whenUpRun {title body} {
    if {![waitFor "chooser \"$title\" shown" {[wsTest titled $title] ne ""}]} return
    set ::dlg [wsTest titled $title]
    if {[catch {uplevel #0 $body} r]} {
        check "while \"$title\" was up" $r ""
        wsTest click [ctl cancel]
    }
    # what the body left is the timer's result: never the chooser's answer
    return $r
}

# one file: what the chooser lists, a click on a file, Return
whenUp "Pick one" {
    check "folders, the parent first, hidden ones left out" [items folders] {.. docs src}
    check "files in order, hidden ones left out" [items files] {alpha.txt beta.log delta.c gamma.txt}
    check "the folder shown" [prop [ctl folderText] text] $tree
    check "the script's OK title" [prop [ctl ok] text] Take
    check "the main window waits meanwhile" [prop mainwindow enabled] 0
    check "a script window meanwhile" [windowExists _fileopeninternal] 1
    check "its title" [windowTitleGet _fileopeninternal] "Pick one"
    clickRow files 2
    check "a click names the file" [prop [ctl name] text] delta.c
    wsTest key [ctl name] Return
}
check "one file chosen" [fileDialogCreate -title "Pick one" -okbuttontitle Take] [list [file join $tree delta.c]]
check "no script window afterwards" [windowExists _fileopeninternal] 0

# a double click into a folder, then one on a file
whenUp "Into a folder" {
    clickRow folders 1 2
    check "entered" [prop [ctl folderText] text] [file join $tree docs]
    check "its files" [items files] {notes.txt plan.txt}
    check "up is offered" [items folders] {..}
    clickRow files 1 2
}
check "double clicks" [fileDialogCreate -title "Into a folder"] [list [file join $tree docs plan.txt]]
check "the process moved to the chosen file's folder" [pwd] [file join $tree docs]
cd $tree
whenUp "Stay" {
    clickRow folders 1 2
    clickRow files 0 2
}
check "-nochangedir" [fileDialogCreate -title Stay -nochangedir] [list [file join $tree docs notes.txt]]
check "the process stayed" [pwd] $tree

# several files: a click, then Shift+Down twice; OK clicked
whenUp "Several" {
    clickRow files 0
    wsTest key [ctl files] shift+Down
    wsTest key [ctl files] shift+Down
    check "three selected" [prop [ctl files] selected] {0 1 2}
    check "their names quoted in the field" [prop [ctl name] text] {"alpha.txt" "beta.log" "delta.c"}
    wsTest click [ctl ok]
}
check "several files" [fileDialogCreate -multiselect -title Several] \
    [list [file join $tree alpha.txt] [file join $tree beta.log] [file join $tree delta.c]]
# without -multiselect the list keeps one selection
whenUp "Only one" {
    clickRow files 0
    wsTest key [ctl files] shift+Down
    check "one selected" [prop [ctl files] selected] 1
    wsTest click [ctl cancel]
}
fileDialogCreate -title "Only one"

# type filters from the script's filter text; switching filters the files
whenUp "Typed" {
    check "the filters offered" [items types] {{Text files (*.txt)} {Logs and sources} {All Files (*.*)}}
    check "text files first" [items files] {alpha.txt gamma.txt}
    clickRow types 1
    check "logs and sources" [items files] {beta.log delta.c}
    clickRow types 2
    check "all" [items files] {alpha.txt beta.log delta.c gamma.txt}
    # a pattern typed in the field filters too
    wsTest type [ctl name] *.log
    wsTest key [ctl name] Return
    check "typed pattern" [items files] beta.log
    check "the field emptied" [prop [ctl name] text] ""
    clickRow files 0
    wsTest click [ctl ok]
}
check "through a filter" \
    [fileDialogCreate -title Typed -filefilters "Text files (*.txt)|*.txt|Logs and sources|*.log;*.c|All Files (*.*)|*.*||"] \
    [list [file join $tree beta.log]]

# typed paths: a folder goes there; a path into nowhere is refused with a
# message and the field keeps it; a relative file name chooses it
whenUp "Paths" {
    wsTest type [ctl name] docs
    wsTest key [ctl name] Return
    check "went to the folder" [prop [ctl folderText] text] [file join $tree docs]
    wsTest answer msgbox ok
    wsTest type [ctl name] /no/such/folder/x.txt
    wsTest key [ctl name] Return
    check "the message" [wsTest msgbox] "The folder \"/no/such/folder\" does not exist.\nCheck the path and try again."
    check "still up" [wsTest titled Paths] $::dlg
    check "nothing typed is lost" [prop [ctl name] text] /no/such/folder/x.txt
    check "still in the same folder" [prop [ctl folderText] text] [file join $tree docs]
    wsTest answer msgbox ok
    wsTest type [ctl name] missing.txt
    wsTest key [ctl name] Return
    check "must exist" [wsTest msgbox] "[file join $tree docs missing.txt]\nFile not found.\nCheck the file name and try again."
    wsTest type [ctl name] ../gamma
    wsTest key [ctl name] Return
}
check "a typed relative path, with the default extension" \
    [fileDialogCreate -title Paths -filemustexist -defaultfilter txt] [list [file join $tree gamma.txt]]
cd $tree

# a long folder: the file list follows the caret and scrolls by its bar
set many [file join $env(HOME) many]
file mkdir $many
for {set i 10} {$i < 50} {incr i} { close [open [file join $many f$i.dat] w] }
cd $many
whenUp "Long" {
    set files [ctl files]
    check "starts at the top" [prop $files topindex] 0
    wsTest key $files End
    check "the last file selected" [prop $files selected] 39
    set top [prop $files topindex]
    check "scrolled to show it ($top)" [expr {$top > 0 && $top < 39}] 1
    lassign [prop $files rect] x y w h
    wsTest click $files [expr {$w - 9}] 8
    check "its up arrow: a row up" [prop $files topindex] [expr {$top - 1}]
    wsTest click $files [expr {$w - 9}] [expr {$h / 3}]
    check "the track above the thumb: a page up" [expr {[prop $files topindex] < $top - 2}] 1
    check "the selection stays" [prop $files selected] 39
    wsTest click [ctl cancel]
}
fileDialogCreate -title Long
cd $tree

# saving over a file asks first; "No" keeps the chooser up
whenUp "Save over" {
    check "the save button" [prop [ctl ok] text] Save
    wsTest answer msgbox no
    wsTest type [ctl name] alpha.txt
    wsTest key [ctl name] Return
    check "asked" [wsTest msgbox] "[file join $tree alpha.txt] already exists.\nDo you want to replace it?"
    check "not chosen on No" [wsTest titled "Save over"] $::dlg
    wsTest answer msgbox yes
    wsTest key [ctl name] Return
}
check "chosen on Yes" [fileDialogCreate -savefile -overwriteprompt -title "Save over"] [list [file join $tree alpha.txt]]
cd $tree

# a missing file is created only when the user agrees; a read-only one is
# refused where the script asks for writable files
whenUp "Create" {
    wsTest answer msgbox no
    wsTest type [ctl name] fresh.txt
    wsTest key [ctl name] Return
    check "asked to create" [wsTest msgbox] "[file join $tree fresh.txt]\nThis file does not exist.\nDo you want to create it?"
    check "not chosen on No" [wsTest titled Create] $::dlg
    wsTest answer msgbox yes
    wsTest key [ctl name] Return
}
check "chosen on Yes" [fileDialogCreate -createprompt -title Create] [list [file join $tree fresh.txt]]
cd $tree
set locked [file join $tree locked.txt]
close [open $locked w]
file attributes $locked -permissions 0444
whenUp "Writable" {
    wsTest answer msgbox ok
    wsTest type [ctl name] locked.txt
    wsTest key [ctl name] Return
    check "read-only refused" [wsTest msgbox] "$::locked\nThis file is read-only.\nUse a different name."
    check "kept" [prop [ctl name] text] locked.txt
    wsTest type [ctl name] gamma.txt
    wsTest key [ctl name] Return
}
check "a writable one taken" [fileDialogCreate -noreadonlyreturn -title Writable] [list [file join $tree gamma.txt]]
file delete -force $locked
cd $tree

# the read-only box where the script shows it
whenUp "Read only" {
    wsTest click [ctl readonly]
    clickRow files 0
    wsTest click [ctl ok]
}
fileDialogCreate -title "Read only" -showreadonly -readonlypref ro
check "read-only preference from the box" $ro 1

# cancelled: empty, whatever the timers left in the result meanwhile
whenUp "Cancel me" {
    clickRow files 1
    wsTest click [ctl cancel]
    set ::ran [expr {6 * 7}]
}
check "cancelled" [fileDialogCreate -title "Cancel me"] ""
check "the timer ran" $ran 42
check "gone" [wsTest titled "Cancel me"] ""

# folders: the list, a double click in, the parent, a folder selected and OK
whenUp "A folder" {
    check "the prompt" [prop [wsTest item $::dlg 1089] text] "Where to?"
    check "folders only" [items folders] {.. docs src}
    check "no file list" [catch {wsTest item $::dlg $::id(files)}] 1
    clickRow folders 1 2
    check "in docs" [prop [ctl folderText] text] [file join $tree docs]
    check "the field shows the folder" [prop [ctl name] text] [file join $tree docs]
    clickRow folders 0 2
    check "back up" [prop [ctl folderText] text] $tree
    clickRow folders 2
    check "a selected folder in the field" [prop [ctl name] text] [file join $tree src]
    wsTest click [ctl ok]
}
check "folder chosen" [dirBrowseDialogCreate -title "A folder" -initialdir $tree -displaymessage "Where to?"] \
    [file join $tree src]

# a typed folder: Return goes there, Return again chooses it; a bad one is refused
whenUp "Typed folder" {
    wsTest answer msgbox ok
    wsTest type [ctl name] [file join $tree nowhere]
    wsTest key [ctl name] Return
    check "refused" [wsTest msgbox] "The folder \"[file join $tree nowhere]\" does not exist.\nCheck the path and try again."
    check "kept" [prop [ctl name] text] [file join $tree nowhere]
    wsTest type [ctl name] [file join $tree docs]
    wsTest key [ctl name] Return
    check "went there" [prop [ctl folderText] text] [file join $tree docs]
    wsTest key [ctl name] Return
}
check "typed folder chosen" [dirBrowseDialogCreate -title "Typed folder" -initialdir $tree] [file join $tree docs]

# looking for a file: OK is not offered, and the chooser ends in the folder that holds it
whenUp "Find plan" {
    check "started in the home's tree" [prop [ctl folderText] text] $tree
    check "OK not offered" [prop [ctl ok] enabled] 0
    clickRow folders 1 2
}
check "folder that holds the file" [dirBrowseDialogCreate -title "Find plan" -file plan.txt -initialdir ~/tree] \
    [file join $tree docs]

# the chooser's controls take the scripts' variable font
whenUp "Small font" {
    set ::smallRows [prop [ctl files] itemheight]
    wsTest click [ctl cancel]
}
fileDialogCreate -title "Small font"
globalVariableFontInfoSet -height 24 Helvetica
whenUp "Large font" {
    set ::largeRows [prop [ctl files] itemheight]
    wsTest click [ctl cancel]
}
fileDialogCreate -title "Large font"
check "taller rows in a larger font ($smallRows, $largeRows)" [expr {$largeRows > $smallRows + 4}] 1

whenUp "Cancel folder" {
    wsTest click [ctl cancel]
    set ::ran [file join $tree src]
}
check "folder chooser cancelled" [dirBrowseDialogCreate -title "Cancel folder"] ""
finish
