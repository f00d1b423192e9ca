// elf2bin: the loadable segments of an ELF file as one raw image.
#include "elfbin.h"
int main(int argc, char** argv) { return elfBinMain(false, argc, argv); }
