// aout2binle: text and data of an a.out file with a little-endian header.
#include "elfbin.h"
#include "hutil.h"
int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: aout2binle < a.out > image\n  the text and data of an a.out file with a little-endian header, as one raw image");
    return aoutBinMain(true, argc, argv);
}
