// coffsymtab: an i960 COFF module reduced to its headers, symbols and
// string table; section contents, relocations and line numbers are left out.
#include "coffrec.h"
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char mangledStr[] = "._";
const char LFCstr[] = "LFC";

bool readAll(FILE* in, void* p, size_t n) { return n == 0 || fread(p, 1, n, in) == n; }
bool writeAll(const void* p, size_t n) { return n == 0 || fwrite(p, 1, n, stdout) == n; }

} // namespace

// Cuts every name at its first "._" (names beginning with "LFC" excepted);
// the bytes become NULs so every string keeps its offset.
void demangleSyms(char* strings, size_t length)
{
    size_t at = 0;
    while (at < length) {
        char* s = strings + at;
        size_t len = strnlen(s, length - at);
        // The last string may lack its NUL: compare within its length.
        if (len < 3 || memcmp(s, LFCstr, 3) != 0) {
            for (size_t i = 0; i + 1 < len; i++) {
                if (s[i] == mangledStr[0] && s[i + 1] == mangledStr[1]) {
                    memset(s + i, 0, len - i);
                    break;
                }
            }
        }
        at += len + 1;
    }
}

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: coffsymtab < module > symbols\n  an i960 COFF module reduced to its headers, symbols and strings");
    if (argc > 1)
        hutilFatal(255, "usage: coffsymtab <objMod >symTbl");
    hutilOutputHold(255);
    FILE* in = hutilSeekable(stdin, 255, "coffsymtab < in.o > out.sym");
    if (!in)
        hutilFatal(255, "Error reading header of input file");
    long long fileSize = hutilFileSize(in);

    unsigned char raw[COFF_SCNHSZ];
    CoffFileHdr fh;
    if (!readAll(in, raw, COFF_FILHSZ))
        hutilFatal(255, "Error reading header of input file: %s", hutilWhyNot(in, "a COFF file").c_str());
    coffFileHdrLoad(raw, &fh);
    int swapped = coffMagicOrder(fh.f_magic);
    if (swapped < 0)
        hutilFatal(255, "Error: bad magic number = 0x%x in input file: %s", fh.f_magic,
                   hutilFound(in).c_str());
    if (swapped)
        swapFileHeader(&fh);

    if (fh.f_opthdr > COFF_AOUTSZ)
        hutilFatal(255, "coffsymtab: optional header of input file exceeds %u bytes", COFF_AOUTSZ);
    CoffOptHdr oh;
    if (!readAll(in, raw, fh.f_opthdr))
        hutilFatal(255, "Error reading optional header of input file");
    coffOptHdrLoad(raw, fh.f_opthdr, &oh);
    if (swapped)
        swapOptHeader(&oh);

    if (fh.f_nsyms == 0)
        hutilFatal(255, "Error no symbol table present");
    if (fh.f_nscns > COFF_MAXSCN)
        hutilFatal(255, "Error: input file exceeds maximum section header count");
    std::vector<CoffScnHdr> sh(fh.f_nscns);
    for (auto& s : sh) {
        if (!readAll(in, raw, COFF_SCNHSZ))
            hutilFatal(255, "Error reading section headers");
        coffScnHdrLoad(raw, &s);
        if (swapped)
            swapScnHeader(&s);
    }

    if (fseek(in, fh.f_symptr, SEEK_SET) != 0)
        hutilFatal(255, "Error seeking to symbols");
    uint64_t symBytes = (uint64_t)fh.f_nsyms * COFF_SYMESZ;
    if (fileSize >= 0 && fh.f_symptr + symBytes > (uint64_t)fileSize)
        hutilFatal(255, "Error reading symbol table");
    std::vector<unsigned char> syms;
    try {
        syms.resize(symBytes);
    } catch (...) {
        hutilFatal(255, "Error allocating symbol table");
    }
    if (!readAll(in, syms.data(), syms.size()))
        hutilFatal(255, "Error reading symbol table");

    unsigned char lenRaw[4];
    if (!readAll(in, lenRaw, 4))
        hutilFatal(255, "Error reading string table of input file");
    uint32_t strLen = swapped ? ldLe32(lenRaw) : ldBe32(lenRaw);
    std::vector<char> strings;
    if (strLen > 4) {
        if (fileSize >= 0 && fh.f_symptr + symBytes + strLen > (uint64_t)fileSize)
            hutilFatal(255, "Error reading string table of input file");
        try {
            strings.resize(strLen - 4);
        } catch (...) {
            hutilFatal(255, "Error allocating string table");
        }
        if (!readAll(in, strings.data(), strings.size()))
            hutilFatal(255, "Error reading string table of input file");
        demangleSyms(strings.data(), strings.size());
    }

    // The symbols now follow the section headers directly.
    fh.f_symptr = fh.f_opthdr + (uint32_t)COFF_SCNHSZ * fh.f_nscns + COFF_FILHSZ;
    fh.f_flags &= ~COFF_F_0800;
    const unsigned optSize = fh.f_opthdr;
    if (swapped)
        swapFileHeader(&fh);
    coffFileHdrStore(raw, &fh);
    if (!writeAll(raw, COFF_FILHSZ))
        hutilFatal(255, "Error writing output header: %s", hutilWriteReason(errno).c_str());

    oh.tsize = oh.dsize = oh.bsize = oh.entry = 0;
    if (swapped)
        swapOptHeader(&oh);
    unsigned char ohRaw[COFF_AOUTSZ];
    coffOptHdrStore(ohRaw, &oh);
    // The optional header keeps the size the file header declares for it.
    if (!writeAll(ohRaw, optSize))
        hutilFatal(255, "Error writing output optional header: %s", hutilWriteReason(errno).c_str());

    for (auto& s : sh) {
        s.s_size = s.s_scnptr = s.s_relptr = s.s_lnnoptr = 0;
        s.s_nreloc = s.s_nlnno = 0;
        if (swapped)
            swapScnHeader(&s);
        coffScnHdrStore(raw, &s);
        if (!writeAll(raw, COFF_SCNHSZ))
            hutilFatal(255, "Error writing section headers: %s", hutilWriteReason(errno).c_str());
    }
    if (!writeAll(syms.data(), syms.size()))
        hutilFatal(255, "Error writing symbol data to output: %s", hutilWriteReason(errno).c_str());
    if (!writeAll(lenRaw, 4) || !writeAll(strings.data(), strings.size()) || !hutilStdoutOk())
        hutilFatal(255, "Error writing string table of output file: %s", hutilWriteReason(errno).c_str());
    return 0;
}
