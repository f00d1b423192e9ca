# Shared set-up of the Tcl test files: tcltest, and the Zpxtcl package found
# the way a user finds it (TCLLIBPATH or auto_path pointing at host/lib).
package require tcltest 2
namespace import ::tcltest::*
configure {*}$argv

if {![info exists env(ZORVAN_BASE)]} {
    puts stderr "ZORVAN_BASE must name the build tree"
    exit 2
}
if {[lsearch -exact $auto_path $env(ZORVAN_BASE)/host/lib] < 0} {
    lappend auto_path $env(ZORVAN_BASE)/host/lib
}
package require Zpxtcl

# A private directory for files a test writes.
proc privateDir {} {
    set d [file join [temporaryDirectory] zpxtcl-[pid]-[clock clicks]]
    file mkdir $d
    file attributes $d -permissions 0700
    return $d
}

proc readBinary {path} {
    set f [open $path rb]
    set data [read $f]
    close $f
    return $data
}

# Runs a test file's tests and exits non-zero when one failed, so that
# ctest sees the failure.
proc finish {} {
    set failed $::tcltest::numTests(Failed)
    cleanupTests
    exit [expr {$failed > 0}]
}
