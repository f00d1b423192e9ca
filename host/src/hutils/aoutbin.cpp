#include "elfbin.h"
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fputs(msg, stderr);
    exit(1);
}
} // namespace

int aoutBinMain(bool littleEndian, int argc, char** argv)
{
    const char* prog = littleEndian ? "aout2binle" : "aout2bin";
    const char* form = littleEndian ? "aout2binle < in.out > out.bin" : "aout2bin < in.out > out.bin";
    hutilStdinOnly(argc, argv, 1, prog, form);
    hutilOutputHold(1);
    FILE* in = hutilSeekable(stdin, 1, form);
    if (!in)
        fatal("error reading a.out header\n");
    // The header has no magic number to check; an input that shows itself
    // to be something else is refused before its bytes become an image.
    const char* kind = littleEndian ? "a little-endian a.out file" : "a big-endian a.out file";
    unsigned char h[32];
    if (hutilOtherFormat(in, kind) || fread(h, 1, sizeof h, in) != sizeof h)
        fatal(("error reading a.out header: " + hutilWhyNot(in, kind) + "\n").c_str());
    uint32_t a_text = littleEndian ? ldLe32(h + 4) : ldBe32(h + 4);
    uint32_t a_data = littleEndian ? ldLe32(h + 8) : ldBe32(h + 8);
    if (fseek(in, 32, SEEK_SET) != 0)
        fatal("error position to text segment.\n");
    int rc = hutilCopy(in, stdout, a_text);
    if (rc == -1)
        fatal("error reading text segment.\n");
    if (rc == 0 && fseek(in, 32 + (long)a_text, SEEK_SET) != 0)
        fatal("error position to data segment.\n");
    if (rc == 0 && (rc = hutilCopy(in, stdout, a_data)) == -1)
        fatal("error reading data segment.\n");
    if (rc != 0 || !hutilStdoutOk())
        fatal((std::string(prog) + ": error writing output: " + hutilWriteReason(errno) + "\n").c_str());
    return 0;
}
