# For the scripts of the controls library: the checks, the library
# attached, and the events of the dialog d's controls noted in order.
source [file join $env(WS_SCRIPTS) check.tcl]
dllLoad winscriptctl.dll _WinScriptCtl_Init

set ::events {}
# a control's callback: {name event}
proc note {name} { lappend ::events [list $name [controlEventGet d.$name]] }
# the events noted since the last call
proc events {} { set e $::events; set ::events {}; return $e }
