# The controls library's combo boxes: entries set in every form of
# controlValuesSet, the selection (told or quiet), and through X typing
# with completion and Enter adding the text, and the drop-down list
# chosen from by the mouse and by the keyboard.
source [file join $env(WS_SCRIPTS) ctl.tcl]

dialogCreate -name d -modeless -title Combos -xpos 20 -ypos 20 -w 260 -h 160 -controls {
    {combo -name l -x 5 -y 5 -w 70 -h 80 -callback {note l}}
    {combo -name e -x 85 -y 5 -w 70 -h 80 -editable -autocompletion -callback {note e}}
    {combo -name s -x 165 -y 5 -w 70 -h 60 -droppeddowneditable -callback {note s} -linkvar v}
    {combo -name f -x 5 -y 100 -w 70 -h 40 -editable -noautoadd -sort -callback {note f}}
    {combo -name n -x 85 -y 100 -w 70 -h 40 -autocompletion}
}
wsTest idle
check "the forms" [list [prop d.l form] [prop d.e form] [prop d.s form]] {3 2 1}
check "completion only with an edit field" [list [prop d.e autocomplete] [prop d.n autocomplete]] {1 0}
check "-noautoadd" [list [prop d.e autoadd] [prop d.f autoadd]] {1 0}
check "an empty combo counts 0" [controlValuesGet d.s -itemcount] 0
check "nothing chosen" [controlSelectionGet d.s] ""

# ---- values
controlValuesSet d.l {a x}
controlValuesSet d.l {b c}
check "replaced" [controlValuesGet d.l] {b c}
controlValuesSet d.l -append {d}
check "appended" [controlValuesGet d.l] {b c d}
controlValuesSet d.l -insert c -string {y z}
check "inserted before c in order" [controlValuesGet d.l] {b y z c d}
check "not found" [controlValuesSet d.l -insert q -string {w}] "search item(s) not found."
check "nothing inserted" [controlValuesGet d.l -itemcount] 5
controlValuesSet d.l -delete {0 0}
check "deleted one after the other" [controlValuesGet d.l] {z c d}
controlValuesSet d.l -delete -string {C nothere}
check "deleted by text" [controlValuesGet d.l] {z d}
foreach flags {{-insert 0 -delete} {-string} {-append -delete}} {
    check "$flags refused" [controlValuesSet d.l {*}$flags {x}] "invalid combination of flags used.  operation failed."
}
check "nothing changed" [controlValuesGet d.l] {z d}
check "the widest entry's extent" [expr {[prop d.l extent] > 0}] 1
controlValuesSet d.f {b a C}
check "sorted, case aside" [controlValuesGet d.f] {a b C}
controlValuesSet d.e -edit hello
check "the edit text" [controlValuesGet d.e -edit] hello
check "the entries untouched" [controlValuesGet d.e -itemcount] 0

# ---- selection
events
controlSelectionSet d.l -string Z
check "by text, case aside" [controlSelectionGet d.l -string] z
check "told" [events] {{l selchange}}
controlSelectionSet d.l -noevent 1
check "quietly" [list [controlSelectionGet d.l] [events]] {1 {}}
controlSelectionSet d.l -string nothere
controlSelectionSet d.l x
check "unknown texts and no numbers change nothing" [controlSelectionGet d.l] 1
controlSelectionSet d.l -noevent -1
check "-1 clears" [controlSelectionGet d.l] ""

# ---- typing with completion
controlValuesSet d.e {Abc abd}
controlValuesSet d.e -edit ""
lassign [wsTest screenpos d.e] x y w h
xclick [expr {$x + 10}] [expr {$y + 8}]
events
exec xdotool type --delay 30 ab
xpointer getmouselocation
check "completed with the case typed" [prop d.e edittext] abd
check "the completed tail selected" [prop d.e editsel] {2 3}
xpointer key BackSpace
check "deleting does not complete again" [prop d.e edittext] ab
events
xpointer key Return
check "Enter adds the text" [controlValuesGet d.e] {Abc abd ab}
check "and chooses it" [controlSelectionGet d.e -string] ab
xpointer key Return
check "a second Enter adds nothing" [controlValuesGet d.e] {Abc abd ab}
check "addstring both times" [lsearch -all -inline [events] {e addstring}] {{e addstring} {e addstring}}

# ---- the drop-down list by the mouse
controlSelectionSet d.l -noevent 0
lassign [wsTest screenpos d.l] x y w h
xclick [expr {$x + 10}] [expr {$y + 8}]
check "open" [prop d.l dropped] 1
lassign [lindex [prop d.l entryrects] 1] ex ey ew eh
lassign [wsTest screenpos d.l] x y
wsTest idle
lassign [grabTop d ctlcombo] gw gh data tx ty
xclick [expr {$x + $ex + 10}] [expr {$y + $ey + $eh / 2}]
check "chosen by a click" [controlSelectionGet d.l -string] d
check "closed" [prop d.l dropped] 0
check "opening and choice told" [events] {{l dropdown} {l selchange}}

# ---- and by the keyboard (the field has the focus from the click)
xpointer key F4
check "F4 opens" [prop d.l dropped] 1
xpointer key Up
check "Up chooses the entry above" [controlSelectionGet d.l -string] z
xpointer key Return
check "Return closes" [prop d.l dropped] 0
check "told" [events] {{l dropdown} {l selchange}}
xpointer key alt+Down
check "Alt+Down opens" [list [prop d.l dropped] [events]] {1 {{l dropdown}}}
xpointer key alt+Up
check "Alt+Up closes, the choice kept" [list [prop d.l dropped] [controlSelectionGet d.l -string]] {0 z}

# ---- the open form: a double click on an entry
controlValuesSet d.s {one two}
lassign [wsTest screenpos d.s] x y
lassign [lindex [prop d.s entryrects] 1] ex ey ew eh
xpointer mousemove [expr {$x + $ex + 10}] [expr {$y + $ey + $eh / 2}] click --repeat 2 --delay 80 1
check "chosen" [controlSelectionGet d.s -string] two
check "double click" [lsearch -inline [events] {s dblclk}] {s dblclk}

# ---- a file listing of the current folder, and letter case forced
set dir [file join [pwd] ctlcombo.[pid]]
file mkdir $dir [file join $dir sub]
foreach f {b.txt a.c} { close [open [file join $dir $f] w] }
set home [pwd]
cd $dir
# (the folder goes also when the creation fails)
set made [catch {controlCreate d {combo -name files -x 165 -y 100 -w 70 -h 60 -filelist}} msg]
cd $home
file delete -force $dir
check "made with -filelist" [list $made $msg] {0 {}}
check "files and folders" [controlValuesGet d.files] {{[..]} {[sub]} a.c b.txt}
controlCreate d {combo -name up -x 165 -y 130 -w 70 -h 60 -uppercase}
controlValuesSet d.up {abc Def}
check "-uppercase" [controlValuesGet d.up] {ABC DEF}

windowClose d
finish
