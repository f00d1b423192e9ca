// aout2bin: text and data of an a.out file with a big-endian header.
#include "elfbin.h"
int main() { return aoutBinMain(false); }
