// lesymtab: a little-endian a.out module reduced to its header, symbols
// and string table.
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>

namespace {
[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fprintf(stderr, "%s\n", msg);
    exit(1);
}

// The output could not be written: the message keeps its old text and
// adds the system's reason (a full disk, a closed pipe).
[[noreturn]] void writeFailed(const char* msg)
{
    fatal((std::string(msg) + ": " + hutilWriteReason(errno)).c_str());
}
} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: lesymtab < module > symbols\n  a little-endian a.out module reduced to its header, symbols and strings");
    if (argc > 1)
        fatal("usage: lesymtab <objMod >symTbl");
    hutilOutputHold(1);
    FILE* in = hutilSeekable(stdin, 1, "lesymtab < in.o > out.sym");
    if (!in)
        fatal("Error reading header of input file");
    const char* kind = "a little-endian a.out file";
    unsigned char h[32];
    if (hutilOtherFormat(in, kind) || fread(h, 1, sizeof h, in) != sizeof h)
        fatal(("Error reading header of input file: " + hutilWhyNot(in, kind)).c_str());
    uint32_t a_syms = ldLe32(h + 16);
    uint64_t symAt = 32ull + ldLe32(h + 4) + ldLe32(h + 8) + ldLe32(h + 24) + ldLe32(h + 28);
    // Sizes that point past the end leave nothing to read there, which the
    // copy below reports.
    if (fseeko(in, (off_t)symAt, SEEK_SET) != 0)
        fatal("lesymtab: error seeking to symbol table");

    // Keep a_magic and a_syms; the sizes of what is left out become zero.
    for (int field : {4, 8, 12, 20, 24, 28})
        stLe32(h + field, 0);
    if (fwrite(h, 1, sizeof h, stdout) != sizeof h)
        writeFailed("Error writing output header");

    unsigned char buf[512];
    for (uint32_t left = a_syms; left > 0;) {
        size_t want = left < sizeof buf ? left : sizeof buf;
        size_t got = fread(buf, 1, want, in);
        if (got == 0)
            fatal("Error reading symbol table");
        if (fwrite(buf, 1, got, stdout) != got)
            writeFailed("Error writing data to output");
        left -= (uint32_t)got;
    }
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, got, stdout) != got)
            writeFailed("Error writing data to output");
    if (ferror(in))
        fatal("lesymtab: error reading string table");
    if (!hutilStdoutOk())
        writeFailed("Error writing data to output");
    return 0;
}
