# Attaching the controls library: its control commands and 23 types, an
# unknown type refused by name, and a second attach adding nothing.
source [file join $env(WS_SCRIPTS) check.tcl]

checkMatch "attached by its plain name" [dllLoad winscriptctl.dll _WinScriptCtl_Init] "winscriptctl_lib_*"

set types {boolean group button choice text label frame rectangle bitmap toolbarbutton list checklist combo
    tree hierarchy tab table progressmeter meter treelist togglebutton colorpicker animation}
set known {}
foreach pair [dumpWinScriptCtl] { lappend known [lindex $pair 1] }
foreach t $types {
    check "type $t registered" [expr {$t in $known}] 1
}
# in the order of registration
set order {}
foreach pair [lsort -integer -index 0 [dumpWinScriptCtl]] {
    if {[lindex $pair 1] in $types} { lappend order [lindex $pair 1] }
}
check "registration order" $order [lrange $types 0 end]
set commands {}
foreach pair [dumpWinScriptCommands] { lappend commands [lindex $pair 1] }
foreach c {controlSelectionSet controlSelectionGet controlCheckSet controlChecked controlItemCheckSet
    controlItemChecked controlStructureSet controlItemInsert controlItemDelete controlItemPropertySet
    controlItemPropertyGet controlTextInsert} {
    check "command $c registered" [expr {$c in $commands}] 1
    check "command $c exists" [llength [info commands $c]] 1
}

dialogCreate -name d -modeless -title Controls -xpos 20 -ypos 20 -w 200 -h 120
# every type is built; a type that does not exist: a clear error, no control left
check "an unknown type refused by name" [failure {controlCreate d {nosuchtype -name x -x 5 -y 5 -w 50 -h 40}}] \
    "unknown control \"nosuchtype\""
check "it leaves no control" [controlExists d.x] 0
controlCreate d {button -name b -x 5 -y 5 -w 40 -h 14 -title Go}
check "a registered command that no type serves: empty success" [controlItemCheckSet d.b] ""
checkMatch "a value it does not take" [failure {controlItemCheckSet d.b 1}] "unused command argument(s):*"

# A second attach finds its types registered and adds nothing: in
# particular no option of a type turns up on every other type.
set before [dumpWinScriptOptions]
checkMatch "second attach" [dllLoad winscriptctl.dll _WinScriptCtl_Init] "winscriptctl_lib_*"
check "no option added" [dumpWinScriptOptions] $before
checkMatch "a list's option stays the list's" \
    [failure {controlCreate d {testedit -name e -x 5 -y 30 -w 50 -h 12 -multisel}}] "*-multisel*"
check "the list still takes it" [failure {controlCreate d {list -name l -x 5 -y 50 -w 80 -h 40 -multisel}}] \
    "<no error: >"
windowClose d
finish
