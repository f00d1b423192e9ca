# The miscellaneous commands: status line and progress, message boxes,
# beeps, the wait cursor, processes, event pumping, sounds and queries;
# every interpreter has the whole group and the application commands.
source [file join $env(WS_SCRIPTS) check.tcl]

set miscCommands {statusMessageSet messageBox beginWaitCursor endWaitCursor messageBeep workingDirectoryGet
    appRegistryEntryRead appRegistryEntryWrite appRegistryEntryDelete sysRegistryValueRead sysRegistryValueWrite
    sysRegistryValueDelete sysRegistryKeyCreate nextMDIChildActivate previousMDIChildActivate
    winscriptHelpIdInfoSet winscriptHelpIdInfoGet dllLoad dllUnload processCreate uiEventProcess
    enumerateFontFamilies enumerateFontSizes globalFixedFontInfoSet globalVariableFontInfoSet winscriptinfo
    soundPlay serverVendorGet localeStringGet}
set appCommands {applicationTitleSet applicationReturnCodeSet applicationRegistryPathSet helpLaunch
    systemColorsEnumerate colorFromRGBGet controlExists controlDestroy windowExists fileDialogCreate
    dirBrowseDialogCreate averageCharSizeGet dialogUnitsToPixels pixelsToDialogUnits dumpWinScriptCommands
    dumpWinScriptCtl dumpWinScriptOptions}
check "group sizes" "[llength $miscCommands] [llength $appCommands]" "29 17"
set missing {}
foreach c [concat $miscCommands $appCommands] {
    if {[info commands $c] eq ""} { lappend missing $c }
}
check "main interpreter has them all" $missing {}
check "exit removed" [info commands exit] {}

mainWindowCreate -title Misc -statusbar -w 600 -h 300
# ---- status line
statusMessageSet "plain text"
check "plain" [lrange [wsTest status] 0 3] {text {plain text} mode 0}
statusMessageSet -error "bad thing"
check "error mode" [lrange [wsTest status] 0 3] {text {bad thing} mode 1}
statusMessageSet -w "careful"
check "warning mode" [lrange [wsTest status] 2 3] {mode 2}
statusMessageSet -p 5
check "-p with one word is the message" [lrange [wsTest status] 0 3] {text -p mode 0}
statusMessageSet -progress 0 0 "nothing yet"
set s [wsTest status]
check "max and done 0: plain message in mode 3" [list [dict get $s text] [dict get $s mode] [dict get $s progress]] {{nothing yet} 3 0}
statusMessageSet -progress 10 15 "Copying"
set s [wsTest status]
check "150%" [dict get $s percent] 150%
check "blocks stop at the maximum" [dict get $s blocks] 10
statusMessageSet -progress 1000 500 "Huge"
set s [wsTest status]
check "box clamped to the pane" [expr {[lindex [dict get $s box] 2] <= [dict get $s pane]}] 1
check "half" [dict get $s percent] 50%
statusMessageSet -progress -5 3 "negative"
check "a negative maximum is a plain message" [dict get [wsTest status] progress] 0
check "bad integer" [failure {statusMessageSet -progress x 1 m}] {expected integer but got "x"}
checkMatch "status usage" [failure {statusMessageSet}] {wrong # args: should be "statusMessageSet *}

# ---- message boxes
wsTest answer msgbox cancel
check "okc + -qu" [messageBox -okc -qu "Proceed?"] cancel
check "OK-Cancel with the question icon" [wsTest msgboxtype] 0x21
wsTest answer msgbox ok
check "-o is OK, the first match" [messageBox -o "Fine"] ok
check "OK type" [wsTest msgboxtype] 0x0
wsTest answer msgbox ok
check "message alone: empty result" [messageBox "Just so"] ""
check "its text" [wsTest msgbox] "Just so"
wsTest answer msgbox no
check "yes/no" [messageBox -yesno -stopicon "Remove?"] no
checkMatch "no message word" [failure {messageBox -ok}] {wrong # args: should be "messageBox -a\[bortretryignore\]*}

# ---- beeps and the wait cursor
set before [wsTest beeps]
messageBeep -exclamation
messageBeep
check "beeps reach the display" [expr {[wsTest beeps] - $before}] 2
checkMatch "beep usage" [failure {messageBeep a b}] {wrong # args: should be "messageBeep -s*}
beginWaitCursor
beginWaitCursor
check "calls do not nest" [wsTest waitcursor] 1
endWaitCursor
check "one end restores the cursor" [wsTest waitcursor] 0
check "wait cursor usage" [failure {beginWaitCursor x}] {wrong usage: should be "beginWaitCursor"}

# ---- working directory and processes
check "cwd" [workingDirectoryGet] [pwd]
set ids [processCreate -sync true]
check "pid and thread id" [regexp {^\d+ \d+$} $ids] 1
set tmp [file join $env(HOME) proc]
file mkdir $tmp
processCreate -sync "touch made-here" $tmp
check "working directory given" [file exists [file join $tmp made-here]] 1
processCreate -sync {sh -c "echo \"two words\" > quoted"} $tmp
set f [open [file join $tmp quoted]]; set q [string trim [read $f]]; close $f
check "quotes group words, no shell of ours" $q "two words"
set t0 [clock milliseconds]
check "timed out" [failure {processCreate -sync -timeout 200 "sleep 2"}] {"sleep 2": process timed out}
check "waited about the time-out" [expr {[clock milliseconds] - $t0 < 3000}] 1
checkMatch "-timeout before -sync" [failure {processCreate -timeout 10 -sync true}] {Invalid arg list: should be "processCreate *}
checkMatch "unknown option" [failure {processCreate -bogus true}] {Invalid arg list: should be "*}
check "too few words" [failure {processCreate}] ""
checkMatch "missing program" [failure {processCreate no-such-program-here}] {unable to create process 'no-such-program-here': *}
check "not -sync: returns at once" [regexp {^\d+ \d+$} [processCreate "sleep 0"]] 1

# ---- events, info, sound, vendor, locale
set ::ran 0
after 0 {set ::ran 1}
uiEventProcess -allowpaintonly
check "events pumped" [uiEventProcess] ""
check "unknown pump option" [failure {uiEventProcess -allow}] {unrecognized option "-allow"}
check "debugmode" [winscriptinfo ""] 0
check "exepath" [file tail [winscriptinfo exe]] winscripttest
check "unknown info" [failure {winscriptinfo zz}] ""

set wav [file join $env(HOME) beep.wav]
set f [open $wav wb]
# RIFF header, a 16-byte PCM format chunk (mono, 8000 Hz, 8 bits) and 800 samples
puts -nonewline $f [binary format a4ia4a4issiissa4i RIFF [expr {36 + 800}] WAVE "fmt " 16 1 1 8000 8000 1 8 data 800]
puts -nonewline $f [string repeat \x80\xA0 400]
close $f
set played [wsTest sounds]
check "a wave plays" [soundPlay $wav] ""
check "async prefix" [soundPlay -a $wav] ""
check "discarded without a device" [expr {[wsTest sounds] - $played}] 2
check "missing file" [failure {soundPlay [file join $env(HOME) none.wav]}] "unable to play sound"
set f [open [file join $env(HOME) text.wav] w]; puts $f "not a wave"; close $f
check "not a wave" [failure {soundPlay [file join $env(HOME) text.wav]}] "unable to play sound"
checkMatch "sound usage" [failure {soundPlay}] {wrong # args: should be "soundPlay?-async? <waveFilename>"}

regexp {vendor string:\s+([^\n]+)} [exec xdpyinfo] -> vendor
check "vendor as xdpyinfo says" [serverVendorGet] [string trim $vendor]
puts "xfrm:abc:[localeStringGet abc]"
check "locale usage" [failure {localeStringGet}] {wrong # args: should be "localeStringGet"}
check "order" [expr {[string compare [localeStringGet apple] [localeStringGet banana]] < 0}] 1

# ---- MDI navigation without a child, then in an MDI frame
check "no active child" [nextMDIChildActivate] "there is no active child window!"
check "previous: same" [previousMDIChildActivate] "there is no active child window!"
windowCreate -name one -w 80 -h 40 -nonewinterpreter
windowCreate -name two -w 80 -h 40 -nonewinterpreter
set first [windowActiveGet mainwindow]
check "next child" [nextMDIChildActivate] ""
check "another child is active" [expr {[windowActiveGet mainwindow] ne $first}] 1
previousMDIChildActivate
check "back again" [windowActiveGet mainwindow] $first
windowClose one
windowClose two

# ---- a child window's own interpreter has the groups too
set ::kidOut ""
windowCreate -name kid -w 100 -h 40 -init [list apply {{cmds} {
    set missing {}
    foreach c $cmds { if {[info commands $c] eq ""} { lappend missing $c } }
    puts "child interpreter missing: {$missing} exit: [llength [info commands exit]]"
}} [concat $miscCommands $appCommands]]
wsTest idle
finish
