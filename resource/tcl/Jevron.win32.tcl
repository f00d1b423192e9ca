# Start-up script of the event-trace visualiser's own interpreter, which
# carries the event bases of its documents. The visualiser reads from it
# the settings below, the state names and the list of analysis packs.

# settings the timeline reads: the factor of one zoom step
set jvGlobal(zoomFactor) 2.0

# The display name of a context's state (the event base's state number, and
# whether the context is an interrupt level). The parser sets 0x40 while the
# context runs and 0x10 while it holds the preemption lock; a task that does
# not run is ready (no bits) or suspended, pended, delayed or deleted (0x01,
# 0x02, 0x04, 0x08, as the kernel's task-state events set them). 0x20 marks
# a run begun by the other kind of switch: its value is shown, so that the
# state report's rows of the two runs can be told apart.
proc jvState {state isInterrupt} {
    set s [expr {$state & 0xff}]
    if {$s == 255} { return "<status unknown>" }
    if {$s & 0x40} {
        set name [expr {$s & 0x10 ? "locked" : "executing"}]
    } elseif {$isInterrupt} {
        set name "inactive"
    } else {
        set bits {}
        foreach {bit word} {0x01 suspended 0x02 pended 0x04 delayed 0x08 deleted} {
            if {$s & $bit} { lappend bits $word }
        }
        set name [expr {[llength $bits] ? [join $bits +] : "ready"}]
    }
    if {$s & 0x20} { append name [format " (0x%x)" $s] }
    return $name
}

# The analysis packs installed under the installation root (jvGlobal(root),
# set by the library before this script runs): their paths.
proc jvAnalysisPacksGet {} {
    global jvGlobal
    return [lsort [glob -nocomplain -directory [file join $jvGlobal(root) host lib jvap] *-jvap.so]]
}

# The states' bars: {colour on black, colour on white, stipple bitmap} by
# the state ("0x%2.2x"); colours as red:green:blue in decimal. States
# without an entry get no bar.
array set jvStippleInfo {
    0x40 {0:200:0 0:100:0 executing.bmp}
    0x50 {255:255:0 128:128:0 locked.bmp}
}

# The event classes (the dictionary's jvEventInfo(id,class) keys, "ud"
# the user events): the name the display control lists, the icons' colour
# on a black and on a white background, and, under a class's name,
# whether it is off until switched on.
array set jvClass {
    ud,name {User events} ud,bColor 255:255:0 ud,wColor 128:128:0
    kernel,name {Kernel} kernel,bColor 0:255:0 kernel,wColor 0:128:0
    interrupt,name {Interrupts} interrupt,bColor 255:0:0 interrupt,wColor 128:0:0
    object,name {Object events} object,bColor 0:255:255 object,wColor 0:128:128
    syscall,name {System calls} syscall,bColor 255:0:255 syscall,wColor 128:0:128
}

# The icons of user events that the user drew: the BMP files named
# "user<N>.bmp" (N the user event's number, 0 to 25535) in the folder
# jvGlobal(userIcons), by default .jevron/icons in the home folder, as
# pairs {N path}. The timeline draws user event 40000 + N with its own.
proc jvFindUserDefinedIcons {} {
    global jvGlobal env
    if {[info exists jvGlobal(userIcons)]} {
        set dir $jvGlobal(userIcons)
    } elseif {[info exists env(HOME)]} {
        set dir [file join $env(HOME) .jevron icons]
    } else {
        return {}
    }
    set icons {}
    foreach path [lsort [glob -nocomplain -directory $dir -types f user*.bmp]] {
        if {[regexp {^user([0-9]+)\.bmp$} [file tail $path] -> n] && $n <= 25535} {
            lappend icons [list [scan $n %d] $path]
        }
    }
    return $icons
}

# Called with an event base's command when a log has been loaded or a live
# collection has ended: the event names the event search offers, those of
# the event dictionary below the user events, in alphabetical order.
proc searchListUpdate {base} {
    global jvEventSearchList
    set jvEventSearchList [eventSearchNames]
}

# The names searchListUpdate gives, made from the event dictionary once and
# kept until an element of it is set or unset (every event base sources the
# dictionary again as it is made). Going through the whole dictionary takes
# milliseconds, and a load ends waiting for it: the visualiser asks for the
# names while the log loads, so that the load's end finds them made.
#
# A name with "%d" in it names a range of types, one an interrupt level
# (INT%d_ENTER for types 102 to 599): the timeline shows each with its
# level (INT5_ENTER), so each is offered, and found, by that name; the
# format itself names no event. Levels sort as numbers.
proc eventSearchNames {} {
    global jvEventInfo jvEventSearchNames jvEventSearchIds
    if {[info exists jvEventSearchNames]} { return $jvEventSearchNames }
    array unset jvEventSearchIds
    foreach key [array names jvEventInfo *,name] {
        set id [lindex [split $key ,] 0]
        if {![string is integer -strict $id] || $id >= 40000} { continue }
        set name $jvEventInfo($key)
        if {$id >= 102 && $id <= 599} { regsub {%d} $name [expr {$id - 102}] name }
        set jvEventSearchIds($name) $id
    }
    set jvEventSearchNames [lsort -dictionary [array names jvEventSearchIds]]
    if {[array exists jvEventInfo]} {
        trace add variable jvEventInfo {write unset} eventSearchNamesDrop
    }
    return $jvEventSearchNames
}
proc eventSearchNamesDrop {args} {
    global jvEventSearchNames jvEventSearchIds
    unset -nocomplain jvEventSearchNames
    array unset jvEventSearchIds
    catch { trace remove variable ::jvEventInfo {write unset} eventSearchNamesDrop }
}

# The event type of a name the search offers, or else of a name of the
# event dictionary; -1 when it has none.
proc eventNameToId {name} {
    global jvEventInfo jvEventSearchIds
    eventSearchNames
    if {[info exists jvEventSearchIds($name)]} { return $jvEventSearchIds($name) }
    foreach key [array names jvEventInfo *,name] {
        if {$jvEventInfo($key) eq $name} { return [lindex [split $key ,] 0] }
    }
    return -1
}

# The text of an event for help and status lines: the context, then the
# event as the event base writes it (name, time, parameters, state).
proc eventFormat2 {text context} {
    return "$context: $text"
}

# The export of a cell analysis pack's results (the array jvExportData:
# cell label such as "b3" -> text) as a spreadsheet file of comma-separated
# values, in jvGlobal(exportFile) ("jevron.csv" in the working directory
# when unset). Labels of a column's letters and a row's number place their
# cells; any other label goes, with its text, to a row of its own after
# them. Texts are written as data: a comma, quote or line break quotes
# the field (quotes doubled). The argument is the sheet, 0 for the first.
proc jvExportExcel {sheet} {
    global jvExportData jvGlobal
    set file jevron.csv
    if {[info exists jvGlobal(exportFile)] && $jvGlobal(exportFile) ne ""} { set file $jvGlobal(exportFile) }
    set cells {}
    set others {}
    set rows 0
    set columns 0
    foreach label [lsort -dictionary [array names jvExportData]] {
        if {[regexp {^([a-zA-Z]{1,3})([0-9]+)$} $label -> letters row] && $row > 0} {
            set column 0
            foreach c [split [string tolower $letters] ""] {
                set column [expr {$column * 26 + [scan $c %c] - 96}]
            }
            set row [scan $row %d]
            dict set cells $row $column $jvExportData($label)
            if {$row > $rows} { set rows $row }
            if {$column > $columns} { set columns $column }
        } else {
            lappend others [list $label $jvExportData($label)]
        }
    }
    set out [open $file w]
    for {set r 1} {$r <= $rows} {incr r} {
        set fields {}
        for {set c 1} {$c <= $columns} {incr c} {
            set text ""
            if {[dict exists $cells $r $c]} { set text [dict get $cells $r $c] }
            lappend fields [jvCsvField $text]
        }
        puts $out [join $fields ,]
    }
    foreach pair $others {
        puts $out [join [lmap text $pair {jvCsvField $text}] ,]
    }
    close $out
    return $file
}
proc jvCsvField {text} {
    if {[regexp {[,"\n\r]} $text]} {
        return "\"[string map {\" \"\"} $text]\""
    }
    return $text
}
