// Target-management calls that the COFF, a.out and SOM plug-ins use beyond
// those of the shared in-memory test target. Weak, so that the shared
// target's own definitions win once it has them.
#include "fmt_writer.h"

#include "fakeTarget.h"

#include <vector>

namespace fmtfix {
int thumbEnabled = 0;
}

extern "C" {

__attribute__((weak)) int tgtCpuThumbEnabled(void) { return fmtfix::thumbEnabled; }

__attribute__((weak)) int tgtMemMove(TGT_ADDR_T src, TGT_ADDR_T dst, uint32_t n)
{
    std::vector<unsigned char> b(n);
    if (tgtMemRead(src, b.data(), n) != 0)
        return -1;
    return tgtMemWrite(b.data(), dst, n);
}

__attribute__((weak)) TGT_ADDR_T tgtMemCalloc(uint32_t nElems, uint32_t elemSize)
{
    uint32_t n = nElems * elemSize;
    TGT_ADDR_T a = tgtMemAlign(8, n);
    if (a != 0)
        tgtMemSet(a, n, 0);
    return a;
}

}  // extern "C"
