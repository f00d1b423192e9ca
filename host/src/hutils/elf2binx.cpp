// elf2binx: as elf2bin, with the segment at the entry address first.
#include "elfbin.h"
#include "hutil.h"
int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elf2binx < executable > image\n  as elf2bin, the segment at the entry address first");
    return elfBinMain(true, argc, argv);
}
