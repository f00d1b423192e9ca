# For the scripts of the controls library: the checks, the library
# attached, and the events of the dialog d's controls noted in order.
source [file join $env(WS_SCRIPTS) check.tcl]
dllLoad winscriptctl.dll _WinScriptCtl_Init

set ::events {}
# a control's callback: {name event}; an event while the control is being
# made (not known to its window yet) is noted as {name ?}
proc note {name} {
    if {[catch {controlEventGet d.$name} event]} { set event ? }
    lappend ::events [list $name $event]
}
# the events noted since the last call
proc events {} { set e $::events; set ::events {}; return $e }
# the colour {r g b} at screen point (x, y) of the last grab, taken with
#     lassign [grabTop d name] gw gh data tx ty
# at the global level
proc pixel {x y} {
    set at [expr {(($y - $::ty) * $::gw + ($x - $::tx)) * 3}]
    binary scan [string range $::data $at [expr {$at + 2}]] cu3 rgb
    return $rgb
}
# A clip file of the form the animation control reads, written byte by
# byte: "RIFF" size "AVI " "LIST" size "hdrl" "avih" 56 and the main
# header (40000 microseconds a frame, ..., 7 frames in all, 32 x 32).
proc writeClip {file} {
    set avih [binary format iiiiiiiiiiiiii 40000 0 0 0 7 0 1 0 32 32 0 0 0 0]
    set hdrl [binary format a4ia4a4 LIST [expr {4 + 8 + 56}] hdrl avih][binary format i 56]$avih
    set f [open $file wb]
    puts -nonewline $f [binary format a4ia4 RIFF [expr {4 + [string length $hdrl]}] "AVI "]$hdrl
    close $f
}
# A playable clip: its main header, a video stream of 24-bit pictures of
# w x h pixels and one frame a colour of `colours` ({r g b} each), played
# at `us` microseconds a frame.
proc writePlayableClip {file w h colours us} {
    set n [llength $colours]
    set stride [expr {(($w * 24 + 31) / 32) * 4}]
    set avih [binary format iiiiiiiiiiiiii $us 0 0 0 $n 0 1 0 $w $h 0 0 0 0]
    # (the stream header: its type, the rest left 0)
    set strh [string range [binary format a4a4 vids "DIB "][string repeat \0 56] 0 55]
    set strf [binary format iiissiiiiii 40 $w $h 1 24 0 [expr {$stride * $h}] 0 0 0 0]
    set strl "strl[binary format a4i strh 56]$strh[binary format a4i strf 40]$strf"
    set hdrl "hdrl[binary format a4i avih 56]$avih[binary format a4i LIST [string length $strl]]$strl"
    set movi movi
    foreach c $colours {
        lassign $c r g b
        set row [string repeat [binary format ccc $b $g $r] $w][string repeat \0 [expr {$stride - 3 * $w}]]
        set bits [string repeat $row $h]
        append movi [binary format a4i 00db [string length $bits]]$bits
    }
    set body "AVI [binary format a4i LIST [string length $hdrl]]$hdrl[binary format a4i LIST [string length $movi]]$movi"
    set f [open $file wb]
    puts -nonewline $f [binary format a4i RIFF [string length $body]]$body
    close $f
}
