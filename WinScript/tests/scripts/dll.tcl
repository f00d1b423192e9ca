# Loading libraries: the ".dll" name rule finds lib<stem>.so, the init name
# comes from the stem, and the slots run out after 256 loads.
source [file join $env(WS_SCRIPTS) check.tcl]
set dir $env(WS_DLLDIR)
set ::jevronInits 0

check "jevron.dll finds libjevron.so" [dllLoad [file join $dir jevron.dll]] "jevron ready jevron_lib_0"
check "init ran" $::jevronInits 1
check "upper case name" [dllLoad [file join $dir JEVRON.DLL]] "jevron ready JEVRON_lib_1"
check "several dots: stem before the first" [failure {dllLoad [file join $dir jevron.beta.dll]}] \
    "unable to load library '[file join $dir jevron.beta.dll]': [file join $dir jevron.beta.dll]: cannot open shared object file: No such file or directory"
check "a .so by its own name" [dllLoad [file join $dir libjevron.so] _Jevron_Init] "jevron ready libjevron_lib_2"
check "empty init name: derived" [failure {dllLoad [file join $dir libjevron.so] ""}] "'_Libjevron_Init' function not found"
check "four words: derived name" [dllLoad [file join $dir jevron.dll] x y] "jevron ready jevron_lib_3"
check "refusing init passes its code and result" [failure {dllLoad [file join $dir jevron.dll] _Refuse_Init}] \
    "refused by library jevron_lib_4"
check "missing init" [failure {dllLoad [file join $dir jevron.dll] _Nothing_Init}] "'_Nothing_Init' function not found"
check "empty stem" [failure {dllLoad [file join $dir .hidden.dll]}] "bad library name"
check "stem too long for the init name" [failure {dllLoad [file join $dir [string repeat a 300].dll]}] "bad library name"
checkMatch "missing library" [failure {dllLoad /no/such/place/gone.dll}] {unable to load library '/no/such/place/gone.dll': *}
check "usage" [failure {dllLoad}] {wrong # args: should be "dllLoad file [<initProcName>]"}
check "dllUnload does nothing" [dllUnload anything at all] "this command is not supported anymore."
# on the plug-in path by its stem
set env(ZORVAN_PLUGIN_PATH) $dir
check "found on the plug-in path" [dllLoad jevron.dll] "jevron ready jevron_lib_5"
check "init ran each time" $::jevronInits 5

# fill the remaining slots; the 257th load fails before its words are read
for {set i 6} {$i < 256} {incr i} {
    if {[catch {dllLoad [file join $dir jevron.dll]} msg]} {
        check "load $i" $msg ok
        break
    }
}
check "last slot" [lindex $msg end] jevron_lib_255
check "257th" [failure {dllLoad [file join $dir jevron.dll]}] "dllLoad: Error: too many shared libraries open"
check "checked before the word count" [failure {dllLoad}] "dllLoad: Error: too many shared libraries open"
finish
