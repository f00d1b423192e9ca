// The target-management call that the COFF loader uses beyond those of the
// shared in-memory test target. Weak, so that the shared target's own
// definition wins once it has one.
#include "fmt_writer.h"

namespace fmtfix {
int thumbEnabled = 0;
}

extern "C" __attribute__((weak)) int tgtCpuThumbEnabled(void)
{
    return fmtfix::thumbEnabled;
}
