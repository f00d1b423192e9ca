// elf2binx: as elf2bin, with the segment at the entry address first.
#include "elfbin.h"
int main(int argc, char** argv) { return elfBinMain(true, argc, argv); }
