# Checks for the window scripts: each failed check prints a line, and
# finish hands the count to the shell as the process's exit code.
set ::failures 0
proc check {what got want} {
    if {$got ne $want} {
        puts "FAIL: $what: got {$got} want {$want}"
        incr ::failures
    }
}
proc checkMatch {what got pattern} {
    if {![string match $pattern $got]} {
        puts "FAIL: $what: {$got} does not match {$pattern}"
        incr ::failures
    }
}
# the error text of a script that must fail
proc failure {script} {
    if {![catch {uplevel 1 $script} msg]} {
        return "<no error: $msg>"
    }
    return $msg
}
# the value of one key of a window's dump
proc prop {target key} {
    return [dict get [wsTest dump $target] $key]
}
proc finish {} {
    applicationReturnCodeSet $::failures
    if {$::failures} { puts "$::failures check(s) failed" }
    foreach w [list mainwindow] {
        if {[windowExists $w]} { windowClose $w }
    }
}
# an artifact of the run (canvas images) beside the other test output
proc artifact {name} {
    if {[info exists ::env(WS_ARTIFACTS)]} { return [file join $::env(WS_ARTIFACTS) $name] }
    return [file join [pwd] $name]
}
# the dump of the first window below `tree` (a dump) that satisfies `test`,
# a script over the variable w
proc findWindow {tree test} {
    set w $tree
    if {[eval $test]} { return $tree }
    foreach k [dict get $tree children] {
        set r [findWindow $k $test]
        if {$r ne ""} { return $r }
    }
    return ""
}
# the frame around a view: the window whose child is the named view
proc frameOf {view {tree ""}} {
    if {$tree eq ""} { set tree [wsTest dump mainwindow] }
    foreach k [dict get $tree children] {
        if {[dict get $k name] eq $view} { return $tree }
        set r [frameOf $view $k]
        if {$r ne ""} { return $r }
    }
    return ""
}
