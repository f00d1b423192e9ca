// aout2binle: text and data of an a.out file with a little-endian header.
#include "elfbin.h"
int main(int argc, char** argv) { return aoutBinMain(true, argc, argv); }
