# Loading libraries: the ".dll" name rule finds lib<stem>.so, the init name
# comes from the stem, and the slots run out after 256 loads.
source [file join $env(WS_SCRIPTS) check.tcl]
set dir $env(WS_DLLDIR)
set ::probeInits 0

check "wsprobe.dll finds libwsprobe.so" [dllLoad [file join $dir wsprobe.dll]] "probe ready wsprobe_lib_0"
check "init ran" $::probeInits 1
check "upper case name" [dllLoad [file join $dir WSPROBE.DLL]] "probe ready WSPROBE_lib_1"
check "several dots: stem before the first" [failure {dllLoad [file join $dir wsprobe.beta.dll]}] \
    "unable to load library '[file join $dir wsprobe.beta.dll]': [file join $dir wsprobe.beta.dll]: cannot open shared object file: No such file or directory"
check "a .so by its own name" [dllLoad [file join $dir libwsprobe.so] _Wsprobe_Init] "probe ready libwsprobe_lib_2"
check "empty init name: derived" [failure {dllLoad [file join $dir libwsprobe.so] ""}] "'_Libwsprobe_Init' function not found"
check "four words: derived name" [dllLoad [file join $dir wsprobe.dll] x y] "probe ready wsprobe_lib_3"
check "refusing init passes its code and result" [failure {dllLoad [file join $dir wsprobe.dll] _Refuse_Init}] \
    "refused by library wsprobe_lib_4"
check "missing init" [failure {dllLoad [file join $dir wsprobe.dll] _Nothing_Init}] "'_Nothing_Init' function not found"
check "empty stem" [failure {dllLoad [file join $dir .hidden.dll]}] "bad library name"
check "stem too long for the init name" [failure {dllLoad [file join $dir [string repeat a 300].dll]}] "bad library name"
checkMatch "missing library" [failure {dllLoad /no/such/place/gone.dll}] {unable to load library '/no/such/place/gone.dll': *}
check "usage" [failure {dllLoad}] {wrong # args: should be "dllLoad file [<initProcName>]"}
check "dllUnload does nothing" [dllUnload anything at all] "this command is not supported anymore."
# on the plug-in path by its stem
set env(ZORVAN_PLUGIN_PATH) $dir
check "found on the plug-in path" [dllLoad wsprobe.dll] "probe ready wsprobe_lib_5"
check "init ran each time" $::probeInits 5

# fill the remaining slots; the 257th load fails before its words are read
for {set i 6} {$i < 256} {incr i} {
    if {[catch {dllLoad [file join $dir wsprobe.dll]} msg]} {
        check "load $i" $msg ok
        break
    }
}
check "last slot" [lindex $msg end] wsprobe_lib_255
check "257th" [failure {dllLoad [file join $dir wsprobe.dll]}] "dllLoad: Error: too many shared libraries open"
check "checked before the word count" [failure {dllLoad}] "dllLoad: Error: too many shared libraries open"
finish
