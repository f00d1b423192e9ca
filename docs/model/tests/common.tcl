# Shared set-up of the document-library Tcl tests: tcltest, both schema
# plug-ins loaded from the build tree by file name, a private directory, and
# a child tclsh for what the library prints.
package require tcltest 2
namespace import ::tcltest::*
configure {*}$argv

if {![info exists env(ZORVAN_BASE)]} {
    puts stderr "ZORVAN_BASE must name the build tree"
    exit 2
}
set ::docLib [file join $env(ZORVAN_BASE) host lib]
load [file join $::docLib CompRefDoc.so]
load [file join $::docLib ModRefDoc.so]

set ::testRoot [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] \
                    doc-test-[pid]-[expr {int(rand() * 1e9)}]]
file mkdir $::testRoot
file attributes $::testRoot -permissions 0700
configure -tmpdir $::testRoot

proc writeFile {name data} {
    set path [file join $::testRoot $name]
    set f [open $path wb]
    puts -nonewline $f $data
    close $f
    return $path
}

# The first `n` bytes of a file, as bytes.
proc headBytes {path n} {
    set f [open $path rb]
    set t [read $f $n]
    close $f
    return $t
}

# Runs the script in a new tclsh that has loaded both plug-ins; returns the
# child's standard output and standard error.
proc child {script} {
    set errFile [file join $::testRoot stderr-[clock clicks]]
    set prelude "load [list [file join $::docLib CompRefDoc.so]]\n"
    append prelude "load [list [file join $::docLib ModRefDoc.so]]\n"
    append prelude "fconfigure stdout -buffering none\n"
    append prelude [list proc dumpDocument {d} [info body dumpDocument]]\n
    set out [exec [info nameofexecutable] << "$prelude$script" 2> $errFile]
    set f [open $errFile]
    set err [read $f]
    close $f
    file delete $errFile
    return [list $out $err]
}

# Every object of a document but "." with its type and the properties that
# have a value (NAME only when written), one line each; values in brackets.
proc dumpDocument {d} {
    set out {}
    set s [$d setCreate]
    foreach obj [lsort [$d instances]] {
        if {$obj eq "."} continue
        $s = [list $obj]
        set line "[$s types] $obj"
        foreach p [lsort [$s properties]] {
            set v [$s get $p]
            if {$v eq "" || ($p eq "NAME" && $v eq $obj)} continue
            append line " $p=\[$v\]"
        }
        lappend out $line
    }
    $s delete
    join $out \n
}

# Texts of values, taken before their document goes ("pbag" values read
# empty once their document has been deleted).
proc texts {args} {
    foreach a $args {
        string length $a   ;# makes the value's string now
    }
    return $args
}

proc finish {} {
    set failed $::tcltest::numTests(Failed)
    cleanupTests
    file delete -force $::testRoot
    exit [expr {$failed > 0}]
}
