# Start-up: the command groups of an interpreter, no "exit", commands
# registered late, one interpreter per child window, errors of scripts.
source [file join $env(WS_SCRIPTS) check.tcl]

check "exit is gone" [failure {exit 1}] {invalid command name "exit"}
foreach c {applicationTitleSet applicationReturnCodeSet applicationRegistryPathSet helpLaunch
           systemColorsEnumerate colorFromRGBGet controlExists controlDestroy windowExists
           fileDialogCreate dirBrowseDialogCreate averageCharSizeGet dialogUnitsToPixels
           pixelsToDialogUnits dumpWinScriptCommands dumpWinScriptCtl dumpWinScriptOptions
           winscriptHelpIdInfoSet winscriptHelpIdInfoGet enumerateFontFamilies enumerateFontSizes
           globalFixedFontInfoSet globalVariableFontInfoSet
           menuCreate menuItemAppend menuItemInsert menuItemDelete menuCleanSeparators menuStructureGet
           menuExists menuItemEnable menuItemCheck menuDelete menuItemEnabled menuItemChecked
           mainWindowCreate windowCreate dialogCreate controlCreate windowTitleSet controlTextSet} {
    check "command $c" [info commands $c] $c
}
checkMatch "control types" [dumpWinScriptCtl -byname] "*{testedit *"
check "log line" [wsTest log 1 "careful"] ""

mainWindowCreate -title Main
set button {testbutton -name b -x 5 -y 5 -w 40 -h 12 -title Go -callback {
    windowTitleSet mainwindow "[info exists ::mine] [lateTitleGet $::me]"
}}
set bad {testbutton -name bad -x 50 -y 5 -w 40 -h 12 -title Bad -callback {noSuchCommand}}
windowCreate -name c1 -title One -w 100 -h 40 -controls [list $button $bad] -init {set ::mine 1; set ::me c1}
windowCreate -name c2 -title Two -w 100 -h 40 -x 140 -y 0 -controls [list $button] -init {set ::me c2}
check "two interpreters and the main one" [wsTest interps] 3

# a window command registered now reaches every live interpreter
set n [wsTest registerCommand lateTitleGet 0]
check "late command number" [expr {$n > 0}] 1
wsTest bindTitleGet c1 lateTitleGet
wsTest bindTitleGet c2 lateTitleGet
wsTest click c1.b
check "late command in c1's interpreter" [windowTitleGet mainwindow] "1 One"
wsTest click c2.b
check "late command in c2's interpreter, whose globals are its own" [windowTitleGet mainwindow] "0 Two"
check "c1 is not seen from the main interpreter" [windowExists c1] 0
check "main window seen from here" [windowExists mainwindow] 1
windowCreate -name c3 -title Three -w 100 -h 40 -x 0 -y 90 -controls [list $button] -init {set ::me c3}
wsTest bindTitleGet c3 lateTitleGet
wsTest click c3.b
check "late command in an interpreter made afterwards" [windowTitleGet mainwindow] "0 Three"
check "the main interpreter has it too" [info commands lateTitleGet] lateTitleGet
check "an unbound window answers the not-implemented text" [failure {lateTitleGet mainwindow}] \
    {"lateTitleGet" command is not implemented for "mainwindow" }

# closing a child deletes its interpreter
wsTest close c3
wsTest idle
check "child interpreter deleted with its window" [wsTest interps] 3

# a script error is printed and the shell goes on
wsTest click c1.bad
check "still running after a script error" [windowExists mainwindow] 1

# while the windows wait, Tcl's own event sources run: a timer writes to a
# pipe and a file event on its other end finishes the script
lassign [chan pipe] rd wr
fileevent $rd readable {
    gets $rd line
    check "file event while the loop waits" $line hello
    finish
}
after 50 {puts $wr hello; flush $wr}
