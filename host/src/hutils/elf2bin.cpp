// elf2bin: the loadable segments of an ELF file as one raw image.
#include "elfbin.h"
#include "hutil.h"
int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elf2bin < executable > image\n  the loadable segments of an ELF file, as one raw image");
    return elfBinMain(false, argc, argv);
}
