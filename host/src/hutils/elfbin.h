#ifndef ELFBIN_H
#define ELFBIN_H
// Raw memory image of an ELF file's loadable segments on standard output.
// entryFirst: write the segment at the entry address first and report the
// segments (elf2binx); otherwise in program-header order (elf2bin).
int elfBinMain(bool entryFirst, int argc, char** argv);
// a.out text and data on standard output; littleEndian picks the header order.
int aoutBinMain(bool littleEndian, int argc, char** argv);
#endif
