// Motorola S-record output and the command line shared by the three
// S-record converters.
#ifndef SREC_H
#define SREC_H

#include <cstdint>
#include <cstdio>

struct SrecOptions {
    uint32_t start = 0, sp = 0, pc = 0;
    bool haveStart = false, haveSp = false, havePc = false;
    bool longMode = false, vector = false, bios = false;
    const char* path = nullptr;
};

// The options the three converters share, as their usage prints them.
#define SREC_OPTIONS_HELP                                                    \
    "  -a adrs   start address of the image (hexadecimal)\n"                   \
    "  -l        S2 records (24-bit addresses) instead of S1 (16-bit)\n"      \
    "  -v        a vector record of the initial -p PC and -s SP\n"            \
    "  file      the input (standard input when none is named)"

// 0 when the arguments are good, -1 for a usage error after a line on
// standard error, headed by `name`, that tells which argument was wrong.
int srecParseArgs(int argc, char** argv, bool allowBios, SrecOptions* o, const char* name);

// Prints a 32-bit value as four bytes, most significant first, adding each
// to the running checksum.
void writeBytes(FILE* out, uint32_t value, unsigned* sum);

// Data records cut at 16 bytes and at the 0x10000 / 0x1000000 borders of
// the S1 / S2 address ranges.
struct SrecWriter {
    FILE* out;
    bool longMode;
    uint32_t addr;      // address of the pending record's first byte
    unsigned char rec[16];
    unsigned n;         // bytes pending
    unsigned limit;     // bytes the pending record may hold
    char widest;        // type digit of the widest record written ('1' to '3', 0: none)
};

void srecBegin(SrecWriter* w, FILE* out, bool longMode, uint32_t start);
void srecPut(SrecWriter* w, unsigned char byte);
void srecPutBlock(SrecWriter* w, const unsigned char* p, size_t n);
void srecFlush(SrecWriter* w);
// Writes n bytes read from in, adding each to *sum when sum is given.
// Returns 0, or -1 when the input ends early (what was read is written).
int srecCopy(SrecWriter* w, FILE* in, uint64_t n, unsigned* sum);
void srecVector(FILE* out, bool longMode, uint32_t sp, uint32_t pc);
// The termination record that matches the data records written (S9 after
// S1 records or none, S8 after S2, S7 after S3), at address 0.
void srecEnd(const SrecWriter* w);

// True when an image of size bytes from start fits the record types the
// mode allows (long mode has 24-bit addresses only).
bool srecFits(bool longMode, uint32_t start, uint64_t size);

#endif
