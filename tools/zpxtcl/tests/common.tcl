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

# Files that tests make (makeFile) go to a private directory of this run,
# never to the working directory that parallel runs share.
set ::testRoot [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] \
                    zpxtcl-test-[pid]-[expr {int(rand() * 1e9)}]]
file mkdir $::testRoot
file attributes $::testRoot -permissions 0700
configure -tmpdir $::testRoot

# A private directory for files a test writes.
proc privateDir {} {
    set d [file join $::testRoot dir-[clock clicks]]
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

# Stops the test file with a failure when a program it needs is not on PATH.
# Setup installs every such program, so its absence is a broken machine, not
# a reason to report the file's tests as passed.
proc requireProgram {program} {
    if {[auto_execok $program] eq ""} {
        puts stderr "$program is missing: [file tail [info script]] needs it (run the setup script)"
        file delete -force $::testRoot
        exit 1
    }
}

# Runs a test file's tests and exits non-zero when one failed, so that
# ctest sees the failure.
proc finish {} {
    set failed $::tcltest::numTests(Failed)
    cleanupTests
    file delete -force $::testRoot
    exit [expr {$failed > 0}]
}
