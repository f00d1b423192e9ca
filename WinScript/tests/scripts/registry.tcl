# The system registry and the application profile: values read back from
# the files under ~/.zorvan/, and a failed save that keeps the old file.
source [file join $env(WS_SCRIPTS) check.tcl]

proc fileText {name} {
    set f [open [file join $::env(HOME) .zorvan $name]]
    set t [read $f]
    close $f
    return $t
}

# ---- system registry
check "key made" [sysRegistryKeyCreate HKEY_CURRENT_USER "" Tools] ""
check "subkey made" [sysRegistryKeyCreate HKEY_CURRENT_USER Tools Editor] ""
check "string written" [sysRegistryValueWrite HKEY_CURRENT_USER Tools\\Editor Font "Dejavu Sans 10"] ""
check "number written" [sysRegistryValueWrite -int HKEY_CURRENT_USER Tools\\Editor Tabs 0x10] ""
check "read back" [sysRegistryValueRead HKEY_CURRENT_USER Tools\\Editor Font] "Dejavu Sans 10"
check "number in unsigned decimal" [sysRegistryValueRead HKEY_CURRENT_USER Tools\\Editor Tabs] 16
sysRegistryValueWrite -int HKEY_CURRENT_USER Tools\\Editor Minus -1
check "unsigned" [sysRegistryValueRead HKEY_CURRENT_USER Tools\\Editor Minus] 4294967295
check "five words, first not -int: a string" [sysRegistryValueWrite -xx HKEY_CURRENT_USER Tools Kind 12] ""
check "the string" [sysRegistryValueRead HKEY_CURRENT_USER Tools Kind] 12
check "a root that begins with the name" [sysRegistryValueRead HKEY_CURRENT_USER_EXTRA Tools Kind] 12
check "keys are found in any case" [sysRegistryValueRead hkey_current_user tools\\EDITOR font] "Dejavu Sans 10"
check "abbreviated root" [failure {sysRegistryValueRead HKEY_CURRENT Tools Kind}] {illegal root key "HKEY_CURRENT" specified}
checkMatch "missing key" [failure {sysRegistryValueRead HKEY_CURRENT_USER Nowhere Kind}] {unable to open key "HKEY_CURRENT_USER\\Nowhere": *}
checkMatch "missing value" [failure {sysRegistryValueRead HKEY_CURRENT_USER Tools Gone}] {unable to query for key value size: "HKEY_CURRENT_USER\\Tools\\Gone": *}
check "bad number" [failure {sysRegistryValueWrite -int HKEY_CURRENT_USER Tools N x}] {expected integer but got "x"}
check "deleted" [sysRegistryValueDelete HKEY_CURRENT_USER Tools Kind] ""
checkMatch "delete again" [failure {sysRegistryValueDelete HKEY_CURRENT_USER Tools Kind}] {unable to delete key value "HKEY_CURRENT_USER\\Tools\\Kind": *}
check "read usage" [failure {sysRegistryValueRead a b}] {wrong # args: should be "sysRegistryValueRead <root key> <subkey> <value>"}
check "create usage" [failure {sysRegistryKeyCreate a b}] {usage: sysRegistryKeyCreate <rootKey> <subKey> <newKey>}
check "another root has its own file" [sysRegistryKeyCreate HKEY_LOCAL_MACHINE "" Machine] ""

set t [fileText HKEY_CURRENT_USER.reg]
check "file holds the key" [expr {[string first "key Tools\\5cEditor\n" $t] >= 0}] 1
check "file holds the value" [expr {[string first "value Font 1 Dejavu\\20Sans\\2010\n" $t] >= 0}] 1
check "deleted value gone from the file" [string match "*Kind*" $t] 0
check "machine file" [string match "*key Machine*" [fileText HKEY_LOCAL_MACHINE.reg]] 1

# ---- application profile under the registry path
applicationRegistryPathSet "Celvane Tests"
check "string entry" [appRegistryEntryWrite Window Title "My title"] ""
check "read" [appRegistryEntryRead Window Title] "My title"
check "hexadecimal int stores 16" [appRegistryEntryWrite -int Window Width 0x10] ""
check "int read" [appRegistryEntryRead -int Window Width] 16
check "default string" [appRegistryEntryRead -default none Window Missing] none
check "no default: empty" [appRegistryEntryRead Window Missing] ""
check "int default with a base prefix" [appRegistryEntryRead -int -default 010 Window Missing] 8
check "int without default: 0" [appRegistryEntryRead -int Window Missing] 0
check "in the user's file" [regexp {key Software\\5cCelvane\\20Tests\\5c[^\n]*\\5cWindow\n} [fileText HKEY_CURRENT_USER.reg]] 1
check "deleted" [appRegistryEntryDelete Window Title] ""
check "gone" [appRegistryEntryRead -default gone Window Title] gone
check "no section" [failure {appRegistryEntryRead "" Title}] "No section or key specified."
check "no key" [failure {appRegistryEntryWrite Window "" v}] "No section or key specified."
checkMatch "read usage" [failure {appRegistryEntryRead a}] {wrong # args: should be "appRegistryEntryRead ?-int? ?-default <default value>? <section> <key>"}

# ---- a save that fails keeps the old file and says so
set machine [file join $env(HOME) .zorvan HKEY_LOCAL_MACHINE.reg]
set before [fileText HKEY_LOCAL_MACHINE.reg]
file delete $machine
file mkdir $machine
file mkdir [file join $machine keep]
checkMatch "save failure reported" [failure {sysRegistryKeyCreate HKEY_LOCAL_MACHINE "" Other}] {unable to save registry "*HKEY_LOCAL_MACHINE.reg": *}
check "what was there is kept" [file isdirectory [file join $machine keep]] 1
check "no temporary files left" [llength [glob -nocomplain -directory [file join $env(HOME) .zorvan] *.reg.*]] 0
finish
