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
set brokdPid [celvane::brokd $server $udpPort -c $fix/image.elf]
zpxToolAttach $server@[info hostname]
celvane::waitFor $brokdPid "target attached" {expr {![catch zpxTsInfoGet]}}
set simPid [celvane::programPid $wrapperPid]
