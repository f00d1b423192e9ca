// aout2srec ("hex"): little-endian a.out to Motorola S-records, optionally
// shaped as a PC BIOS extension ROM (signature, block count, filler and a
// checksum byte that makes the ROM sum to zero).
#include "hutil.h"
#include "srec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned char signatureBytes[2] = {0x55, 0xAA};
const uint64_t kRomMax = 0xFE00;

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: aout2srec [-a adrs] [-l] [-v] [-p PC] [-s SP] [-b] [file] > records\n"
             "  a little-endian a.out as Motorola S-records\n"
             SREC_OPTIONS_HELP "\n"
             "  -b        shaped as a PC BIOS extension ROM (signature, blocks, checksum)");
    SrecOptions o;
    if (srecParseArgs(argc, argv, true, &o, "hex") != 0)
        hutilFatal(255, "usage: hex [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] -b file");
    FILE* in = stdin;
    if (o.path && !(in = fopen(o.path, "rb")))
        hutilFatal(255, "hex: can't open file %s: %s", o.path, strerror(errno));
    if (!(in = hutilSeekable(in, 255, "aout2srec in.out > out.srec")))
        hutilFatal(255, "hex: error reading file header");
    hutilOutputHold(255);

    // The header has no magic number to check; an input that shows itself
    // to be something else is refused before its bytes become records.
    const char* kind = "a little-endian a.out file";
    unsigned char h[32];
    if (hutilOtherFormat(in, kind) || fread(h, 1, sizeof h, in) != sizeof h)
        hutilFatal(255, "hex: error reading file header: %s", hutilWhyNot(in, kind).c_str());
    uint32_t a_text = ldLe32(h + 4), a_data = ldLe32(h + 8), a_entry = ldLe32(h + 20);
    uint64_t m = (uint64_t)a_text + a_data;

    uint64_t rom = 0;
    if (o.bios) {
        if (m + 17 >= kRomMax)
            hutilFatal(255, "hex: too big to BIOS-ROM; max=0x%x size=0x%llx", (unsigned)kRomMax, (unsigned long long)m);
        rom = (m + 17 + 511) / 512 * 512;
    }
    uint64_t total = o.bios ? rom : m;
    uint32_t start = o.haveStart ? o.start : a_entry;
    if (!srecFits(o.longMode, start, total))
        hutilFatal(255, "hex: image of 0x%llx bytes at 0x%x does not fit the record addresses",
              (unsigned long long)total, start);

    if (o.vector)
        srecVector(stdout, o.longMode, o.haveSp ? o.sp : a_entry, o.havePc ? o.pc : a_entry);
    SrecWriter w;
    srecBegin(&w, stdout, o.longMode, start);
    unsigned sum = 0;
    if (o.bios) {
        unsigned char hdr[16];
        hdr[0] = signatureBytes[0];
        hdr[1] = signatureBytes[1];
        hdr[2] = (unsigned char)(rom / 512);
        for (int i = 3; i < 16; i++)
            hdr[i] = 0x90;
        for (unsigned char b : hdr)
            sum += b;
        srecPutBlock(&w, hdr, sizeof hdr);
    }
    if (srecCopy(&w, in, m, &sum) != 0)
        hutilFatal(255, "hex: premature end of file");
    if (o.bios) {
        uint64_t fill = rom - 16 - m;
        for (uint64_t i = 0; i + 1 < fill; i++) {
            srecPut(&w, 0xFF);
            sum += 0xFF;
        }
        srecPut(&w, (unsigned char)(-sum & 0xFF));
    }
    srecFlush(&w);
    srecEnd(&w);
    if (!hutilStdoutOk())
        hutilFatal(255, "hex: error writing output: %s", hutilWriteReason(errno).c_str());
    return 0;
}
