// coff2bin: text then data of an absolutely located i960 COFF executable.
#include "coffrec.h"
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: coff2bin < executable > image\n  the text then the data of an absolutely located i960 COFF executable");
    hutilStdinOnly(argc, argv, 255, "coff2bin", "coff2bin < in.coff > out.bin");
    hutilOutputHold(255);
    FILE* in = hutilSeekable(stdin, 255, "coff2bin < in.coff > out.bin");
    if (!in)
        hutilFatal(255, "Error reading header of input file");
    unsigned char raw[COFF_AOUTSZ > COFF_SCNHSZ ? COFF_AOUTSZ : COFF_SCNHSZ];
    CoffFileHdr fh;
    if (fread(raw, 1, COFF_FILHSZ, in) != COFF_FILHSZ)
        hutilFatal(255, "Error reading header of input file: %s", hutilWhyNot(in, "a COFF file").c_str());
    coffFileHdrLoad(raw, &fh);
    int swapped = coffMagicOrder(fh.f_magic);
    if (swapped < 0)
        hutilFatal(255, "Error: bad magic number = 0x%x in input file: %s", fh.f_magic,
                   hutilFound(in).c_str());
    if (swapped)
        swapFileHeader(&fh);
    if ((fh.f_flags & (COFF_F_RELFLG | COFF_F_EXEC)) != (COFF_F_RELFLG | COFF_F_EXEC))
        hutilFatal(255, "Error: file is not absolutely located");

    if (fh.f_opthdr > COFF_AOUTSZ)
        hutilFatal(255, "coff2bin: optional header of input file exceeds %d bytes", COFF_AOUTSZ);
    CoffOptHdr oh;
    if (fread(raw, 1, fh.f_opthdr, in) != fh.f_opthdr)
        hutilFatal(255, "Error reading optional header of input file");
    coffOptHdrLoad(raw, fh.f_opthdr, &oh);
    if (swapped)
        swapOptHeader(&oh);

    if (fh.f_nscns > COFF_MAXSCN)
        hutilFatal(255, "coff2bin: input file exceeds maximum section header count");
    bool haveText = false, haveData = false;
    uint32_t textAt = 0, dataAt = 0;
    for (unsigned i = 0; i < fh.f_nscns; i++) {
        CoffScnHdr sh;
        if (fread(raw, 1, COFF_SCNHSZ, in) != COFF_SCNHSZ)
            hutilFatal(255, "Error reading section headers of input file");
        coffScnHdrLoad(raw, &sh);
        if (swapped)
            swapScnHeader(&sh);
        if (sh.s_flags & COFF_STYP_TEXT) {
            textAt = sh.s_scnptr;
            haveText = true;
        } else if (sh.s_flags & COFF_STYP_DATA) {
            dataAt = sh.s_scnptr;
            haveData = true;
        }
    }
    if (oh.tsize && !haveText)
        hutilFatal(255, "coff2bin: input file has no text section");
    if (oh.dsize && !haveData)
        hutilFatal(255, "coff2bin: input file has no data section");

    if (fseek(in, textAt, SEEK_SET) != 0)
        hutilFatal(255, "Error seeking to text section.\n");
    int rc = hutilCopy(in, stdout, oh.tsize);
    if (rc == -1)
        hutilFatal(255, "error reading text section.\n");
    if (rc == 0 && fseek(in, dataAt, SEEK_SET) != 0)
        hutilFatal(255, "error seeking to data section.\n");
    if (rc == 0 && (rc = hutilCopy(in, stdout, oh.dsize)) == -1)
        hutilFatal(255, "error reading data section.\n");
    if (rc != 0 || !hutilStdoutOk())
        hutilFatal(255, "coff2bin: error writing output: %s", hutilWriteReason(errno).c_str());
    return 0;
}
