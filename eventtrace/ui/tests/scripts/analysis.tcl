# The analysis dialog (jvAnalyze) on the generator's "packs" log: the CPU
# pack keeps every context chosen, runs and exports its idle periods
# through jvExportExcel to a CSV file (a file that cannot be written is an
# error and keeps the results); the memory pack refuses to run without
# contexts, then runs and exports its running total, which the frame
# charts under the timeline: a step graph at x from the value times and
# the timeline's interval, y from the values, checked on the canvas and
# once on the screen; the pointer over the chart tells its time and value.
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} { set ::interval $interval }
proc jvHelpFilePathGet {} { return /opt/help/jevron.hlp }

set log [file join $env(HOME) packs.jvr]
exec python3 $env(JV_GENERATOR) scenario packs -o $log
dllLoad jevron.dll
set frame [openedFrame $log]
set hwnd [dict get $frame hwnd]
wsTest idle

proc dialog {} {
    foreach top [wsTest dump] {
        if {[dict get $top text] eq "Analysis" && [dict get $top visible]} { return [dict get $top hwnd] }
    }
    return ""
}
proc item {id} { return [wsTest item [dialog] $id] }
proc button {id} { return [list [prop [item $id] text] [prop [item $id] enabled]] }
proc chosen {} { return [prop [item 1078] selected] }
proc press {id} { wsTest click [item $id] 5 5 }

set badFile [file join $env(HOME) missing idle.csv]
set csv [file join $env(HOME) idle.csv]
set chosenCsv [file join $env(HOME) chosen.csv]
# the text of a frame's message pane, as its status bar holds it
proc statusText {frame} {
    foreach top [wsTest dump] {
        if {[dict get $top hwnd] ne $frame} continue
        set bar [findWindow $top {expr {[dict get $w class] eq "msctls_statusbar32"}}]
        return [dict get $bar text]
    }
    return ""
}
set contexts [jvContextList]

proc inspect {} {
    if {[dialog] eq ""} { lappend ::seen "no dialog"; return }
    # the CPU pack first: every context chosen, none can be cleared, no results yet
    lappend ::seen [prop [item 1078] items] [chosen] [button 1097] [button 1094]
    # help: the Help button asks for the dialog's topic (its template 471
    # above 0x20000), F1 on a control for the control's; the title bar
    # offers help (the context-help style)
    press 57670
    lappend ::seen [lrange [lindex [wsTest help] end] 0 2]
    wsTest key [item 1078] F1
    lappend ::seen [lrange [lindex [wsTest help] end] 0 1] [expr {[lindex [prop [dialog] style] 1] & 0x400}]
    press 1094
    wsTest click [item 1078] 5 5
    lappend ::seen [chosen]
    press 1093
    lappend ::seen [button 1097]
    wsTest idle
    grabTop [dialog] analysis-dialog
    # an export that cannot write its file: the error, the results kept
    set ::jvGlobal(exportFile) $::badFile
    wsTest answer msgbox ok
    press 1097
    lappend ::seen [wsTest msgbox] [file exists $::badFile] [button 1097]
    set ::jvGlobal(exportFile) $::csv
    press 1097
    lappend ::seen [button 1097]
    # no file named by the scripts: the user is asked where (the working
    # folder's jevron.csv offered), and the frame's message pane says where
    # it went; a chooser cancelled writes nothing
    press 1093
    unset ::jvGlobal(exportFile)
    answerChooser "Export to Excel" ""
    press 1097
    set ::exportCancelled [list [file exists jevron.csv] [button 1097]]
    answerChooser "Export to Excel" $::chosenCsv
    press 1097
    set ::exportChosen [list [file exists $::chosenCsv] [file exists jevron.csv] [statusText $::hwnd]]
    # the memory pack: contexts may be cleared, and it runs on chosen ones only
    wsTest key [item 1076] Down
    lappend ::seen [button 1097] [button 1094]
    press 1094
    lappend ::seen [chosen]
    wsTest answer msgbox ok
    press 1093
    lappend ::seen [wsTest msgbox]
    press 1095
    press 1093
    lappend ::seen [button 1097]
    press 1097
    lappend ::seen [button 1097]
    press 1104
}
set ::seen {}
check "no chart before results" [chartViewOf $hwnd] ""
after 0 inspect
check "jvAnalyze" [jvAnalyze] ""
lassign $::seen items chosen export clear helpButton helpKey helpStyle chosenAfterClicks exportAfterRun \
    badBox badFileMade exportKept exportAfterExport memExport memClear memChosen noContexts memRun memExported
check "the contexts offered" $items $contexts
check "all chosen for the CPU pack" $chosen {0 1}
check "CPU pack exports to a spreadsheet, not before it ran" $export {{Export to Excel...} 0}
check "nothing to clear for a pack of every context" $clear {{C&lear All} 0}
check "help on the dialog" $helpButton [list /opt/help/jevron.hlp 1 [expr {0x20000 + 471}]]
check "help on a control" $helpKey {/opt/help/jevron.hlp 12}
check "a help button in the title bar" $helpStyle [expr {0x400}]
check "a click on one context keeps both" $chosenAfterClicks {0 1}
check "results to export" $exportAfterRun {{Export to Excel...} 1}
check "unwritable export file" $badBox "Error during export!"
check "no such file made" $badFileMade 0
check "results kept after a failed export" $exportKept {{Export to Excel...} 1}
check "exported once" $exportAfterExport {{Export to Excel...} 0}
check "a cancelled export chooser writes nothing" $::exportCancelled {0 {{Export to Excel...} 1}}
check "the chosen file written, and said" $::exportChosen [list 1 0 "Exported to $chosenCsv"]
# worded as every other chooser of the visualiser words its catch-all type
check "the export chooser's types" $::chooserTypes(Export\ to\ Excel) {{Spreadsheet files (*.csv)} {All files (*)}}
check "the memory pack exports to the chart" $memExport {{Export to Graph...} 0}
check "its contexts may be cleared" $memClear {{C&lear All} 1}
check "cleared" $memChosen ""
check "no contexts, no run" $noContexts "No contexts selected!"
check "memory results" $memRun {{Export to Graph...} 1}
check "memory exported" $memExported {{Export to Graph...} 0}
check "the dialog is gone" [dialog] ""

# the idle periods of the log: idle entered (event 56) at 1.0 s and left at
# 1.5 (52); entered at 2.0, again at 2.5, left at 3.0 (54); the 52 at 3.1
# comes while not idle
set f [open $csv]
set written [read $f]
close $f
check "the spreadsheet" $written "Time,Idle Period\n1.000000,0.500000\n2.500000,0.500000\n"

# the chart row: tA's memory, 100 bytes taken at 0.1 s, 50 more at 1.6, 30
# given back at 1.7 (100, 150, 120), over the whole log, drawn in 0.1 mm
# units as the timeline is
wsTest idle
set chartView [chartViewOf $hwnd]
check "the chart row opened: the splitter's second row" [expr {$chartView ne ""}] 1
zoomMax
wsTest idle
lassign $::interval v0 v1
# the splitter's rows, split at half the frame's height; the chart control
# and the timeline as wide, over the same 100 pixels of names
set view [viewOf $hwnd]
lassign [dict get $view rect] vx vy vw vh
lassign [dict get $chartView rect] cx cy cw ch
lassign [wsTest toppos $hwnd] - - - frameH
check "the view above the chart, the bar between" [list $vx [expr {$vy + $vh + 6}] $vw] [list $cx $cy $cw]
set chartCtrl [lindex [dict get $chartView children] 0]
lassign [dict get $chartCtrl rect] - - cw ch
set tw [lindex [dict get [timelineOf $hwnd] rect] 2]
check "the chart as wide as the timeline" $cw $tw
set spp [expr {($v1 - $v0) / double($cw - 100)}]
# the chart's rule in 0.1 mm (frames.tcl's units): x from the graph's left
# edge, 100 pixels in; the minimum (100) on the graph's last row of pixels
# (a pixel, 3 units, above its bottom edge), the maximum (150) on its top
set spu [expr {($v1 - $v0) / double([lp $cw] - [lp 100])}]
proc xOf {t} { return [dev [expr {[lp 100] + int(($t - $::v0) / $::spu)}]] }
proc yOf {v} { return [dev [expr {[lp $::ch] - [lp 1] - int(($v - 100) * ([lp $::ch] - [lp 1]) / 50)}]] }
# where the chart lies on the frame's canvas (under the menu bar)
lassign [wsTest screenpos [dict get $chartView hwnd]] ox oy
lassign [wsTest toppos $hwnd] fx fy
set ox [expr {$ox - $fx}]
set oy [expr {$oy - $fy}]
set file [artifact analysis-chart.ppm]
wsTest canvas $hwnd $file
exec convert $file [artifact analysis-chart.png]
set shot [readPpm $file]
proc px {x y} {
    lassign $::shot w h data
    set at [expr {(($y + $::oy) * $w + $x + $::ox) * 3}]
    binary scan [string range $data $at [expr {$at + 2}]] cu3 rgb
    return $rgb
}
set red {255 0 0}
set black {0 0 0}
set mid1 [expr {([xOf 0.1] + [xOf 1.6]) / 2}]
set mid2 [expr {([xOf 1.6] + [xOf 1.7]) / 2}]
set mid3 [expr {([xOf 1.7] + [xOf 3.1]) / 2}]
check "100 from 0.1 s" [px $mid1 [yOf 100]] $red
check "not 150 before 1.6 s" [px $mid1 [yOf 150]] $black
check "the step up at 1.6 s" [px [xOf 1.6] [expr {$ch / 2}]] $red
check "150 from 1.6 s" [px $mid2 [yOf 150]] $red
check "the step down at 1.7 s" [px [xOf 1.7] [expr {([yOf 150] + [yOf 120]) / 2}]] $red
check "120 from 1.7 s" [px $mid3 [yOf 120]] $red
check "not 100 after 1.7 s" [px $mid3 [yOf 100]] $black
check "nothing between the steps" [px [expr {$mid2 + 1}] [expr {$ch / 2}]] $black

# once on the screen
lassign [grabTop $hwnd analysis-frame] sw sh sdata sx sy
lassign [screenOf [dict get $chartView hwnd] $mid2 [yOf 150]] x y
check "150 on the screen" [countPixels $sdata $sw [expr {$x - $sx}] [expr {$y - $sy}] 1 1 {$r == 255 && $g == 0 && $b == 0}] 1

# the pointer over the chart, between the steps: its time and value
set px [expr {$mid2 + 1}]
lassign [screenOf [dict get $chartView hwnd] $px 20] x y
xpointer mousemove $x $y
xpointer mousemove $x [expr {$y + 1}]
waitFor "the cursor's value" {[string match "time * value 150" [status]]}
regexp {time (\S+) value} [status] -> t
check "the cursor's time" [expr {abs($t - ($v0 + ($px - 100) * $spp)) < $spp}] 1
# the pointer leaves the graph for the value scale: the chart lets the
# pointer go (the clicks below would otherwise end in the chart)
lassign [screenOf [dict get $chartView hwnd] 50 20] x y
xpointer mousemove $x $y

# jvExportExcel writes what the cells hold as data: texts with commas,
# quotes or brackets are quoted fields and nothing in them runs; cells
# place by their labels ("a10" after "a9"), other labels follow
lassign [jvEventBaseCommand] cmd handle
set odd [file join $env(HOME) odd.csv]
jvEventBaseEval $handle set jvGlobal(exportFile) $odd
foreach {label text} [list a1 Name b1 {Say "hi", [exit 3]} a2 {$env(HOME)} b2 "two\nlines" a10 ten c9 {} total 7] {
    jvEventBaseEval $handle set jvExportData($label) $text
}
check "the export names its file" [jvEventBaseEval $handle jvExportExcel 0] $odd
set f [open $odd]
set written [read $f]
close $f
check "cells as data" $written [join [list {Name,"Say ""hi"", [exit 3]",} {$env(HOME),"two} {lines",} ,, ,, ,, ,, ,, ,, ,, ten,, total,7 ""] \n]

# A second document whose script lists a pack that is not there: it is
# named and left out; the memory pack finds nothing to count in a log
# without memory events
set idle [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $idle
set hwnd [dict get [openedFrame $idle] hwnd]
lassign [jvEventBaseCommand] cmd handle
jvEventBaseEval $handle rename jvAnalysisPacksGet jvInstalledPacks
jvEventBaseEval $handle proc jvAnalysisPacksGet {} {list /nonexistent/none-jvap.so {*}[jvInstalledPacks]}
proc second {} {
    if {[dialog] eq ""} { lappend ::seen2 "no dialog"; return }
    lappend ::seen2 [prop [item 1076] text]
    wsTest key [item 1076] Down
    press 1095
    wsTest answer msgbox ok
    press 1093
    lappend ::seen2 [wsTest msgbox] [button 1097]
    press 1104
}
set ::seen2 {}
after 0 second
wsTest answer msgbox ok
jvAnalyze
lassign $::seen2 firstPack noResults memExport
check "the CPU pack still first" $firstPack "CPU Usage"
check "no memory events, no results" $noResults "No results produced!"
check "nothing to chart" $memExport {{Export to Graph...} 0}
check "the chart row stays shut" [chartViewOf $hwnd] ""

# a third whose script lists no packs at all: no dialog
openedFrame [file join $env(HOME) packs.jvr]
lassign [jvEventBaseCommand] cmd handle
jvEventBaseEval $handle proc jvAnalysisPacksGet {} {error "no packs here"}
wsTest answer msgbox ok
wsTest answer msgbox ok
jvAnalyze
check "no packs loaded" [wsTest msgbox] "No analysis packs loaded!"
check "and no dialog" [dialog] ""
finish
