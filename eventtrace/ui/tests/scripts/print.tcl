# A generator log's timeline printed through the frame's print command to
# a PostScript file, which Ghostscript renders: the context names are in
# the text (txtwrite) and, on the page (png16m at 144 dpi), in the 30 mm
# column left of the graph, level with their rows; the state bars (black
# on paper, the stipples tiled), the icons and the switch line lie at x
# worked out from the event times over the graph's 160 mm (1 cm margins on
# A4, rows 8 mm apart under the header and ruler).
source [file join $env(WS_SCRIPTS) check.tcl]
source [file join $env(JV_SCRIPTS) frames.tcl]
proc intervalChanged {interval} {}

set log [file join $env(HOME) idle.jvr]
exec python3 $env(JV_GENERATOR) scenario idle_first -o $log
dllLoad jevron.dll
set hwnd [dict get [openedFrame $log] hwnd]
set ID_FILE_PRINT 57607

# a file that cannot be written: the reason, and no file
set jvGlobal(printFile) [file join $env(HOME) missing out.ps]
wsTest command $hwnd $ID_FILE_PRINT
checkMatch "unwritable file refused" $jvGlobal(printResult) "cannot open*out.ps*"

set ps [artifact timeline-print.ps]
file delete $ps
set jvGlobal(printFile) $ps
wsTest command $hwnd $ID_FILE_PRINT
check "printed" $jvGlobal(printResult) ""
check "file written" [file exists $ps] 1

set text [exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- $ps]
checkMatch "title in the header" $text "*Jevron graph - idle.jvr*"
checkMatch "view duration" $text "*View \\\[0.005 s - 0.03 s\\\] Duration (25 ms)*"
foreach name {tA idle} {
    check "context $name in the text" [regexp "(^|\\s)${name}(\\s|\$)" $text] 1
}

set png [artifact timeline-print.png]
exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r144 -sOutputFile=$png $ps
set ppm [artifact timeline-print.ppm]
exec convert $png -depth 8 ppm:$ppm
set shot [readPpm $ppm]
check "A4 at 144 dpi" [lrange $shot 0 1] {1190 1684}

# 0.1 mm to pixels at 144 dpi
proc dev {u} { return [expr {$u * 144.0 / 254.0}] }
proc px {x y} {
    lassign $::shot w h data
    set at [expr {(int($y) * $w + int($x)) * 3}]
    binary scan [string range $data $at [expr {$at + 2}]] cu3 rgb
    return $rgb
}
# the graph spans 400 .. 2000 (0.1 mm) for the visible interval [v0, v1]
set v0 0.005; set v1 0.030
proc xOf {t} { return [dev [expr {400 + ($t - $::v0) * 1600 / ($::v1 - $::v0)}]] }
# header: title 5 mm down, the duration, a rule, 5 mm, a 10 mm ruler; then
# one 8 mm pitch a row: tA's line 49 mm from the sheet's top, idle's 57 mm
set rowA [dev 490]; set rowIdle [dev 570]
set ink {0 0 0}; set line {0 0 0}; set paper {255 255 255}
check "tA executing after its dispatch" [px [xOf 0.021] $rowA] $ink
# the locked state's stripes: 2 of every 4 of its stipple's 8 pixels
# (2.1 mm, 12 at 144 dpi), from its start at 22 ms
set stripes {}
set x0 [xOf 0.022]
for {set i 0} {$i < 24} {incr i} { lappend stripes [expr {[px [expr {$x0 + $i}] $rowA] eq $ink}] }
check "tA locked: striped" [expr {[llength [lsearch -all $stripes 1]] >= 8 && [llength [lsearch -all $stripes 0]] >= 8}] 1
check "tA executing to the end" [px [xOf 0.028] $rowA] $ink
check "nothing before tA's first event" [px [xOf 0.015] $rowA] $paper
check "idle executing" [px [xOf 0.015] $rowIdle] $ink
# the dispatch's icon stands on tA's bar (1 mm above the line), its first column ink
set iconLeft [expr {[xOf 0.02] - [dev 10]}]
check "the dispatch's icon" [px [expr {$iconLeft + 1}] [expr {$rowA - [dev 15]}]] $ink
check "nothing above the icon" [px [expr {$iconLeft + 1}] [expr {$rowA - [dev 40]}]] $paper
check "idle's state 0 is not drawn" [px [xOf 0.025] $rowIdle] $paper
check "bar no taller than 2.1 mm" [px [xOf 0.015] [expr {$rowIdle + [dev 15]}]] $paper
# the switch at 0.02 from idle to tA: a line between the rows (a pixel's
# rounding either side)
set x [xOf 0.02]; set mid [expr {($rowA + $rowIdle) / 2}]
set seen {}
foreach dx {-1 0 1} { lappend seen [px [expr {$x + $dx}] $mid] }
check "switch line at the dispatch" [expr {$line in $seen}] 1
check "no line where no switch is" [px [xOf 0.015] $mid] $paper
# the names: ink in the name column (10 mm to 40 mm) level with each row,
# none in the graph's margin right of it
lassign $shot w h data
foreach {name row} [list tA $rowA idle $rowIdle] {
    set dark [countPixels $data $w [expr {int([dev 100])}] [expr {int($row - [dev 20])}] [expr {int([dev 300])}] [expr {int([dev 40])}] {$r < 100 && $g < 100 && $b < 100}]
    check "name $name in the left 30 mm" [expr {$dark > 10}] 1
}

# more rows than a page holds: they go on over a second page, every
# context's name once, none lost between the pages
set big [file join $env(HOME) big.jvr]
exec python3 $env(JV_GENERATOR) large --records 2000 -o $big
set bigFrame [dict get [openedFrame $big] hwnd]
set names [jvContextList]
check "more contexts than a page's 30 rows" [expr {[llength $names] > 31}] 1
set jvGlobal(printFile) [artifact timeline-pages.ps]
wsTest command $bigFrame $ID_FILE_PRINT
check "printed on pages" $jvGlobal(printResult) ""
set f [open $jvGlobal(printFile)]; set doc [read $f]; close $f
check "more than one page" [expr {[regexp {%%Pages: (\d+)\n%%EOF} $doc -> pages] && $pages > 1}] 1
check "each page begun" [regexp -all {%%Page: \d+ \d+\n} $doc] $pages
set text [exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- $jvGlobal(printFile)]
set words [regexp -all -inline {\S+} $text]
set missing {}; set twice {}
foreach name $names {
    set n [llength [lsearch -all -exact $words $name]]
    if {$n == 0} { lappend missing $name }
    if {$n > 1} { lappend twice $name }
}
check "every name printed" $missing {}
check "no name on two pages" $twice {}

# the frame's menu bar (its top 20 pixels): File's Print... (the pointer through X on "File",
# the popup's choice answered) prints to jvGlobal(printFile) too
set bar [wsTest menubar $bigFrame]
set file [lindex [lsearch -inline -index 0 $bar "&File"] 4]
check "File holds Open..., Merge..., Save, Save As..., Print... and Close" [lmap i $file {lrange $i 0 1}] \
    [list {&Open... 57601} {&Merge... 32960} {&Save 57603} {{Save &As...} 57604} [list &Print... $ID_FILE_PRINT] {- 0} {&Close 57602}]
set fromMenu [artifact timeline-menu.ps]
file delete $fromMenu
set jvGlobal(printFile) $fromMenu
waitFor "the frame on the screen" {[catch {xTopPos $bigFrame}] == 0}
waitPlaced $bigFrame
wsTest answer popup $ID_FILE_PRINT
xclick {*}[topScreenOf $bigFrame 12 8]
waitFor "the file printed from the menu" {[file exists $fromMenu]}
set text [exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- $fromMenu]
checkMatch "the menu's print: the header" $text "*Jevron graph - big.jvr*"

# jvPrint: the active view's timeline into the file named, or an error
# with the reason
set byCommand [artifact timeline-command.ps]
file delete $byCommand
check "jvPrint" [jvPrint $byCommand] ""
set text [exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- $byCommand]
checkMatch "jvPrint's header" $text "*Jevron graph - big.jvr*"
check "its first context's name" [regexp "(^|\\s)[lindex [jvContextList] 0](\\s|\$)" $text] 1
catch {jvPrint [file join $env(HOME) missing out.ps]} msg opts
checkMatch "an unwritable file: the reason" $msg "cannot open*out.ps*"
check "and the error code" [lrange [dict get $opts -errorcode] 0 1] {JEVRON PRINT}

# a row's pictures print on the page of its name, level with it: of 46
# rows only the last two (row44 running after 20 ms, idle before) hold
# anything, and on the second page, where their names are, the graph's ink
# lies on their lines and nowhere else
set many [file join $env(HOME) many.jvr]
exec python3 $env(JV_GENERATOR) scenario many_rows -o $many
set manyFrame [dict get [openedFrame $many] hwnd]
set jvGlobal(printFile) [artifact timeline-rows.ps]
wsTest command $manyFrame $ID_FILE_PRINT
check "printed the rows" $jvGlobal(printResult) ""
set png [artifact timeline-rows-2.png]
exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dFirstPage=2 -dLastPage=2 -sOutputFile=$png $jvGlobal(printFile)
set ppm [artifact timeline-rows-2.ppm]
exec convert $png -depth 8 ppm:$ppm
lassign [readPpm $ppm] w h data
proc at72 {u} { return [expr {int($u * 72.0 / 254.0)}] }
# the bands of rows with ink between x0 and x1, as {first last}
proc inkBands {data w h x0 x1} {
    set bands {}
    for {set y 0} {$y < $h} {incr y} {
        if {[countPixels $data $w $x0 $y [expr {$x1 - $x0}] 1 {$r < 100 && $g < 100 && $b < 100}] == 0} continue
        if {[llength $bands] && $y - [lindex $bands end 1] <= 1} {
            lset bands end 1 $y
        } else {
            lappend bands [list $y $y]
        }
    }
    return $bands
}
set labels [inkBands $data $w $h [at72 100] [at72 390]]
set graph [inkBands $data $w $h [at72 410] [at72 1990]]
check "names on the second page" [expr {[llength $labels] > 2}] 1
lassign [lindex $labels end-1] row44Top row44Bottom
lassign [lindex $labels end] idleTop idleBottom
check "the graph's ink on the second page" [expr {[llength $graph] > 0}] 1
set off {}
foreach band $graph {
    lassign $band a b
    if {$a < $row44Top - [at72 40] || $b > $idleBottom + [at72 40]} { lappend off $band }
}
check "no ink off the two rows that hold something (names at $labels)" $off {}
# the graph spans 400 .. 2000 (0.1 mm) for the whole log, 10 .. 30 ms
proc x72 {t} { return [at72 [expr {400 + ($t - 0.010) * 1600 / 0.020}]] }
proc inkNear {data w x y0 y1} {
    return [countPixels $data $w [expr {$x - 1}] $y0 3 [expr {$y1 - $y0 + 1}] {$r < 100 && $g < 100 && $b < 100}]
}
check "row44 running beside its name" [expr {[inkNear $data $w [x72 0.025] [expr {$row44Top - 3}] [expr {$row44Bottom + 3}]] > 0}] 1
check "idle running beside its name" [expr {[inkNear $data $w [x72 0.015] [expr {$idleTop - 3}] [expr {$idleBottom + 3}]] > 0}] 1
check "row44 not running before its dispatch" [inkNear $data $w [x72 0.015] [expr {$row44Top - 3}] [expr {$row44Bottom + 3}]] 0
wsTest command $manyFrame 57602
waitFor "the rows' frame closed" {[lsearch [lmap t [wsTest dump] {dict get $t text}] "Jevron - many.jvr"] < 0}

# File's Close closes the document: its frame goes, the other stays
wsTest answer popup 57602
xclick {*}[topScreenOf $bigFrame 12 8]
set titles {}
waitFor "the frame closed" {[lsearch [set titles [lmap t [wsTest dump] {dict get $t text}]] "Jevron - big.jvr"] < 0}
check "the other document remains" [expr {"Jevron - idle.jvr" in $titles}] 1
finish
