// aout2bin: text and data of an a.out file with a big-endian header.
#include "elfbin.h"
#include "hutil.h"
int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: aout2bin < a.out > image\n  the text and data of an a.out file with a big-endian header, as one raw image");
    return aoutBinMain(false, argc, argv);
}
