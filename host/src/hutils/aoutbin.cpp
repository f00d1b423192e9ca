#include "elfbin.h"
#include "hutil.h"

#include <cstdlib>

namespace {
[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fputs(msg, stderr);
    exit(1);
}
} // namespace

int aoutBinMain(bool littleEndian)
{
    FILE* in = hutilSeekable(stdin);
    if (!in)
        fatal("error reading a.out header\n");
    unsigned char h[32];
    if (fread(h, 1, sizeof h, in) != sizeof h)
        fatal("error reading a.out header\n");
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
        fatal("error writing output.\n");
    return 0;
}
