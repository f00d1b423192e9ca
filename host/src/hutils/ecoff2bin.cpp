// ecoff2bin: text and data of a big-endian MIPS ECOFF executable.
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fprintf(stderr, "%s\n", msg);
    exit(255);
}

const unsigned kOptHdrMax = 56;

struct EcoffHdr {
    uint16_t f_magic, f_nscns;
    uint32_t f_timdat, f_symptr, f_nsyms;
    uint16_t f_opthdr, f_flags;
};

struct EcoffOpthdr {
    int16_t magic, vstamp;
    uint32_t tsize, dsize;
};

int ecoffHdrRead(FILE* in, EcoffHdr* h)
{
    unsigned char b[20];
    if (fread(b, 1, sizeof b, in) != sizeof b)
        return -1;
    h->f_magic = ldBe16(b);
    h->f_nscns = ldBe16(b + 2);
    h->f_timdat = ldBe32(b + 4);
    h->f_symptr = ldBe32(b + 8);
    h->f_nsyms = ldBe32(b + 12);
    h->f_opthdr = ldBe16(b + 16);
    h->f_flags = ldBe16(b + 18);
    return 0;
}

int ecoffOpthdrRead(FILE* in, unsigned size, EcoffOpthdr* o)
{
    unsigned char b[kOptHdrMax];
    if (size < 12 || size > kOptHdrMax || fread(b, 1, size, in) != size)
        return -1;
    o->magic = (int16_t)ldBe16(b);
    o->vstamp = (int16_t)ldBe16(b + 2);
    o->tsize = ldBe32(b + 4);
    o->dsize = ldBe32(b + 8);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: ecoff2bin < executable > image\n  the text and data of a big-endian MIPS ECOFF executable");
    hutilStdinOnly(argc, argv, 255, "ecoff2bin", "ecoff2bin < in.ecoff > out.bin");
    hutilOutputHold(255);
    FILE* in = hutilSeekable(stdin, 255, "ecoff2bin < in.ecoff > out.bin");
    if (!in)
        fatal("ecoff2bin: error reading file header");
    const char* kind = "a COFF file";
    EcoffHdr h;
    if (ecoffHdrRead(in, &h) != 0)
        fatal(("ecoff2bin: error reading file header: " + hutilWhyNot(in, kind)).c_str());
    if (h.f_magic != 0x160) {
        // Said on standard error: standard output carries only the image.
        fprintf(stderr, "ecoff2bin: file with magic number %#x is unsupported\n", h.f_magic);
        fatal(("ecoff2bin: error reading file header: " + hutilFound(in)).c_str());
    }
    EcoffOpthdr o;
    if (ecoffOpthdrRead(in, h.f_opthdr, &o) != 0)
        fatal("ecoff2bin: error reading file optional header");
    uint32_t textAt;
    if (o.magic == 0x106 || o.magic == 0x123)
        textAt = 0;
    else if (o.vstamp >= 23)
        textAt = (76 + 40u * h.f_nscns + 15) & ~15u;
    else
        textAt = (76 + 40u * h.f_nscns + 7) & ~7u;
    if (fseek(in, textAt, SEEK_SET) != 0)
        fatal("ecoff2bin: error seeking to start of text");
    int rc = hutilCopy(in, stdout, (uint64_t)o.tsize + o.dsize);
    if (rc == -1)
        fatal("ecoff2bin: error reading text/data");
    if (rc != 0 || !hutilStdoutOk())
        fatal((std::string("ecoff2bin: error writing output: ") + hutilWriteReason(errno)).c_str());
    return 0;
}
