# Sourced by the test tool: a registry, the simulator running a PowerPC
# image and a target server, with the tool attached to it. Sets simPid
# (the simulator program itself) and tableAddr.
source [file join $env(CELVANE_SOURCE) tests support tcl celvane.tcl]
set celvane::maxLife 180
set fix [celvane::tempDir]
set f [open $fix/image.c w]
puts $f {
int table[4] = {1, 2, 3, 4};
int add3(int a, int b, int c) { return a + b + c; }
}
close $f
exec powerpc-linux-gnu-gcc -O1 -ffreestanding -nostdlib -fno-pic \
    -c $fix/image.c -o $fix/image.o
exec powerpc-linux-gnu-ld -N -Ttext=0x100000 -e add3 --no-warn-rwx-segments \
    -o $fix/image.elf $fix/image.o
foreach line [split [exec powerpc-linux-gnu-nm $fix/image.elf] \n] {
    lassign $line value type name
    set sym($name) [format %#x 0x$value]
}
set tableAddr $sym(table)
set server uitest[pid]
celvane::registry
lassign [celvane::simulator -c $fix/image.elf] wrapperPid udpPort
# The server runs in $fix and gets the core file by its relative name: it
# takes a core file name of at most 255 characters, and $fix may lie deep
# below a long TMPDIR.
set brokdPid [celvane::start brokd [list [celvane::program brokd] -n $server -p $udpPort \
    -c image.elf 127.0.0.1] -dir $fix]
celvane::waitFor $brokdPid "brokd $server registered" \
    [list celvane::registered $server@[info hostname]]
zpxToolAttach $server@[info hostname]
celvane::waitFor $brokdPid "target attached" {expr {![catch zpxTsInfoGet]}}
set simPid [celvane::programPid $wrapperPid]
