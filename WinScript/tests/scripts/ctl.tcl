# For the scripts of the controls library: the checks, the library
# attached, and the events of the dialog d's controls noted in order.
source [file join $env(WS_SCRIPTS) check.tcl]
dllLoad winscriptctl.dll _WinScriptCtl_Init

set ::events {}
# a control's callback: {name event}; an event while the control is being
# made (not known to its window yet) is noted as {name ?}
proc note {name} {
    if {[catch {controlEventGet d.$name} event]} { set event ? }
    lappend ::events [list $name $event]
}
# the events noted since the last call
proc events {} { set e $::events; set ::events {}; return $e }
# the colour {r g b} at screen point (x, y) of the last grab, taken with
#     lassign [grabTop d name] gw gh data tx ty
# at the global level
proc pixel {x y} {
    set at [expr {(($y - $::ty) * $::gw + ($x - $::tx)) * 3}]
    binary scan [string range $::data $at [expr {$at + 2}]] cu3 rgb
    return $rgb
}
