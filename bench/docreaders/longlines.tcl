# See run.sh. Argument: the largest size in MiB.
load [file join $env(ZORVAN_BASE) host lib CompRefDoc.so]
load [file join $env(ZORVAN_BASE) host lib ModRefDoc.so]

# A size listing names modules that a new document lacks: its import reads
# the whole text and then fails as having read nothing, which is timed too.
proc best {schema method text} {
    set t {}
    for {set i 0} {$i < 3} {incr i} {
        set d [docCreate $schema]
        lappend t [lindex [time {
            if {[catch {$d $method $text} msg] && ![string match "*nothing could be read*" $msg]} {
                error $msg
            }
        }] 0]
        $d delete
    }
    expr {[tcl::mathfunc::min {*}$t] / 1e6}
}

proc shortLines {size head line} {
    set out $head
    for {set i 0} {[string length $out] < $size} {incr i} {
        append out [string map [list # $i] $line]
    }
    return $out
}

puts [format "%-6s %5s %12s %12s %7s" reader MiB "long line s" "short lines s" ratio]
for {set mb 1} {$mb <= [lindex $argv 0]} {set mb [expr {$mb * 2}]} {
    set size [expr {$mb << 20}]
    set long [string repeat a $size]
    foreach {name schema method longText shortText} [list \
        nm ModRefDoc importRawNm "m.o:\n00000010 T $long\n" \
            [shortLines $size "m.o:\n" "00000010 T symbol#_[string repeat a 40]\n"] \
        size ModRefDoc importRawSize \
            "   text    data     bss     dec     hex filename\n $long 1 2 3 4 m.o\n" \
            [shortLines $size "   text    data     bss     dec     hex filename\n" \
                 "     10      20      30      60      3c module#_[string repeat a 20].o\n"] \
        block CompRefDoc importRaw "Component C {\n    SYNOPSIS $long\n}\n" \
            [shortLines $size "" "Component C# {\n    SYNOPSIS [string repeat a 40]\n}\n"]] {
        set l [best $schema $method $longText]
        set s [best $schema $method $shortText]
        puts [format "%-6s %5d %12.3f %12.3f %7.2f" $name $mb $l $s [expr {$l / $s}]]
    }
}
