// elf2bin: the loadable segments of an ELF file as one raw image.
#include "elfbin.h"
int main() { return elfBinMain(false); }
