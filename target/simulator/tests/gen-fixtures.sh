#!/bin/sh
# Regenerates the target-code fixtures of the simulator tests from
# fixtures/routines.c with the Debian cross compilers:
#   <cpu>.bin   raw text of the object (objcopy -O binary -j .text)
#   <cpu>.syms  "name offset" of each routine in that text
#   <cpu>.elf   the object linked at 0x100000, with eventRaise at 0x100800:
#               an image for tgtsim -c
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/fixtures"
build() {  # cpu compiler-prefix ld-emulation extra-flags
    cpu=$1; pfx=$2; emul=$3; shift 3
    "$pfx-gcc" -O2 -ffreestanding -nostdlib -fno-pic -fno-asynchronous-unwind-tables "$@" \
        -c routines.c -o "$cpu.o"
    "$pfx-objcopy" -O binary -j .text "$cpu.o" "$cpu.bin"
    "$pfx-nm" "$cpu.o" | awk '$2 == "T" { printf "%s 0x%s\n", $3, $1 }' > "$cpu.syms"
    # eventRaise: a routine the target OS provides; the simulator serves it
    # at the image's address of that name.
    "$pfx-ld" ${emul:+-m $emul} --no-warn-rwx-segments -N -Ttext=0x100000 -e mulAdd \
        --defsym=eventRaise=0x100800 -o "$cpu.elf" "$cpu.o"
    "$pfx-strip" --strip-debug "$cpu.elf"
    rm -f "$cpu.o"
}
build ppc powerpc-linux-gnu "" -msoft-float
build arm arm-linux-gnueabi "" -marm -mfloat-abi=soft
build thumb arm-linux-gnueabi "" -mthumb -mfloat-abi=soft
build mips mips-linux-gnu "" -mno-abicalls -G0 -msoft-float
build sparc sparc64-linux-gnu elf32_sparc -m32 -mcpu=v8 -msoft-float
build m68k m68k-linux-gnu "" -mcpu=68020 -msoft-float
build x86 x86_64-linux-gnu elf_i386 -m32 -mno-sse -mno-80387
