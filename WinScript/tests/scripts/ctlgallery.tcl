# One dialog holding a control of every type the library builds in a
# dialog (tool-bar buttons live in a main window's tool bar: see
# ctltoolbarbutton.tcl), filled with values, on the screen together: each
# control's window is shown where it was placed and draws something of its
# own inside its rectangle (the animation control excepted: it checks its
# clip and shows no frames). The grab is the gallery screenshot.
source [file join $env(WS_SCRIPTS) ctl.tcl]
source [file join $env(WS_SCRIPTS) ctlpixels.tcl]

set dir [file join $env(HOME) gallery]
file mkdir $dir
set bmp [file join $dir stripes.bmp]
writeBmp $bmp [picture 24 24 {apply {{x y} {expr {$x % 8 < 4 ? {200 30 30} : {30 30 200}}}}}]
set clip [file join $dir clip.avi]
writeClip $clip

dialogCreate -name d -modeless -title Gallery -xpos 10 -ypos 10 -w 400 -h 300 -controls [list \
    {button -name button -x 5 -y 5 -w 50 -h 14 -title Push} \
    {boolean -name boolean -x 60 -y 5 -w 50 -h 12 -title Check -auto} \
    {choice -name choice -x 115 -y 5 -w 50 -h 12 -title Radio -auto} \
    {group -name group -x 170 -y 3 -w 60 -h 30 -title Group} \
    {label -name label -x 235 -y 5 -w 50 -h 12 -title Label} \
    {text -name text -x 290 -y 5 -w 100 -h 14 -initial Text} \
    {frame -name frame -x 5 -y 25 -w 30 -h 20 -black} \
    {rectangle -name rectangle -x 40 -y 25 -w 30 -h 20 -black} \
    [list bitmap -name bitmap -x 75 -y 22 -w 24 -h 24 -bitmap $bmp] \
    {list -name list -x 5 -y 50 -w 60 -h 50} \
    {checklist -name checklist -x 70 -y 50 -w 60 -h 50} \
    {combo -name combo -x 135 -y 50 -w 60 -h 60} \
    {tree -name tree -x 200 -y 50 -w 90 -h 70} \
    {hierarchy -name hierarchy -x 295 -y 50 -w 100 -h 70} \
    {tab -name tab -x 5 -y 125 -w 120 -h 40} \
    {table -name table -x 130 -y 125 -w 130 -h 60 -columns 2 -columnheader} \
    {progressmeter -name progressmeter -x 265 -y 125 -w 130 -h 12} \
    {meter -name meter -x 265 -y 140 -w 130 -h 20 -title {a b}} \
    {treelist -name treelist -x 5 -y 190 -w 200 -h 70 -columns 2} \
    {togglebutton -name togglebutton -x 210 -y 190 -w 50 -h 16 -title Toggle -backgroundcolor Blue} \
    {colorpicker -name colorpicker -x 265 -y 190 -w 20 -h 14} \
    [list animation -name animation -x 290 -y 190 -w 32 -h 32 -avifile $clip]]

controlValuesSet d.list {alpha beta gamma}
controlValuesSet d.checklist {one two}
controlValuesSet d.combo {Debug Release}
controlSelectionSet d.combo 0
controlValuesSet d.tree {{Fruit {{Apple} {Pear}}} Vegetables}
controlStructureSet d.hierarchy {a {b {c d}}}
controlTabsAdd d.tab {One Two}
controlPropertySet d.table -columnheaders {Name Size}
controlValuesSet d.table {{main.c 1200} {util.c 300}}
controlValuesSet d.progressmeter 60
controlItemPropertySet d.treelist -columnindex 0 -width 60 -headertext Name {}
controlItemPropertySet d.treelist -columnindex 1 -width 40 -headertext Size {}
controlItemInsert d.treelist [list "report.txt\n12"]

set types {button boolean choice group label text frame rectangle bitmap list checklist combo tree hierarchy
    tab table progressmeter meter treelist togglebutton colorpicker animation}
wsTest idle
lassign [grabTop d ctlgallery] gw gh data tx ty
# the dialog's own face, in the gap between the frame and the list below it
lassign [wsTest screenpos d.list] lx ly
lassign [pixel [expr {$lx + 2}] [expr {$ly - 3}]] fr fg fb
foreach t $types {
    check "$t made" [controlExists d.$t] 1
    lassign [wsTest screenpos d.$t] x y w h
    check "$t has a size" [expr {$w > 0 && $h > 0}] 1
    set ink [countPixels $data $gw [expr {$x - $tx}] [expr {$y - $ty}] $w $h \
                 "\$r != $fr || \$g != $fg || \$b != $fb"]
    if {$t eq "animation"} {
        check "the animation shows no frames" $ink 0
    } else {
        check "$t draws inside its rectangle" [expr {$ink > 0}] 1
    }
}
windowClose d
finish
