// aout2bin: text and data of an a.out file with a big-endian header.
#include "elfbin.h"
int main(int argc, char** argv) { return aoutBinMain(false, argc, argv); }
