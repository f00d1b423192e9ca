// coff2srec: AMD 29000 COFF executable to Motorola S-records. The text and
// data that follow the section headers are written as they are read.
#include "hutil.h"
#include "srec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
const unsigned kOptHdrSize = 28;
} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: coff2srec [-a adrs] [-l] [-v] [-p PC] [-s SP] [file] > records\n"
             "  an AMD 29000 COFF executable as Motorola S-records\n"
             SREC_OPTIONS_HELP);
    SrecOptions o;
    if (srecParseArgs(argc, argv, false, &o, "coff2srec") != 0)
        hutilFatal(255, "usage: coff2srec [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] file");
    FILE* in = stdin;
    if (o.path && !(in = fopen(o.path, "rb")))
        hutilFatal(255, "coff2srec: can't open file %s: %s", o.path, strerror(errno));
    if (!(in = hutilSeekable(in, 255, "coff2srec in.coff > out.srec")))
        hutilFatal(255, "coff2srec: error seeking to start of text");
    hutilOutputHold(255);

    const char* kind = "a COFF file";
    unsigned char fh[20];
    if (fread(fh, 1, sizeof fh, in) != sizeof fh)
        hutilFatal(255, "coff2srec: error reading file header: %s", hutilWhyNot(in, kind).c_str());
    uint16_t magic = ldBe16(fh);
    uint16_t nscns = ldBe16(fh + 2);
    uint16_t opthdr = ldBe16(fh + 16);
    if (magic != 0x17A && magic != 0x17B) {
        // Said on standard error: standard output carries only the records.
        fprintf(stderr, "coff2srec: file with magic number %#x is unsupported\n", magic);
        hutilFatal(255, "coff2srec: error reading file header: %s", hutilFound(in).c_str());
    }
    // The optional header must at least hold the fields used here.
    std::vector<unsigned char> oh(opthdr);
    if (opthdr < kOptHdrSize || fread(oh.data(), 1, opthdr, in) != opthdr)
        hutilFatal(255, "coff2srec: error reading file optional header");
    uint32_t tsize = ldBe32(oh.data() + 4);
    uint32_t dsize = ldBe32(oh.data() + 8);
    uint32_t entry = ldBe32(oh.data() + 16);
    uint64_t size = (uint64_t)tsize + dsize;

    // The image follows the file header, the optional header (as large as
    // the file declares it) and the 40-byte section headers.
    long textAt = 20 + (long)opthdr + 40L * nscns;
    if (fseek(in, textAt, SEEK_SET) != 0)
        hutilFatal(255, "coff2srec: error seeking to start of text");

    uint32_t start = o.haveStart ? o.start : entry;
    if (!srecFits(o.longMode, start, size))
        hutilFatal(255, "coff2srec: image of 0x%llx bytes at 0x%x does not fit the record addresses",
              (unsigned long long)size, start);
    if (o.vector)
        srecVector(stdout, o.longMode, o.haveSp ? o.sp : entry, o.havePc ? o.pc : entry);
    SrecWriter w;
    srecBegin(&w, stdout, o.longMode, start);
    if (srecCopy(&w, in, size, nullptr) != 0)
        hutilFatal(255, "coff2srec: premature end of file");
    srecFlush(&w);
    srecEnd(&w);
    if (!hutilStdoutOk())
        hutilFatal(255, "coff2srec: error writing output: %s", hutilWriteReason(errno).c_str());
    return 0;
}
