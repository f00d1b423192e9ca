// Analysis pack "Memory Usage": a running total of memory taken and given
// back, as timed values that become a computed context.
#include "jvapi.h"

namespace {
JVEventBase *eventBase;
int total;

enum : unsigned { EV_MEM_TAKEN = 10030, EV_MEM_GIVEN = 10031 };
}  // namespace

extern "C" {

const char *init(int *flags)
{
    *flags = 0;
    return "memUsage\nMemory Usage";
}

int begin(JVEventBase *eb)
{
    eventBase = eb;
    total = 0;
    return 0;
}

int perform(JVAnalysisPack *pack)
{
    JVEvent e;
    while (pack->nextEvent(&e)) {
        if (e.type() == EV_MEM_TAKEN)
            total = (int)((unsigned)total + e.param(1));
        else if (e.type() == EV_MEM_GIVEN)
            total = (int)((unsigned)total - e.param(0));
        else
            continue;
        pack->eventValueAdd(e.timeStamp(), total);
    }
    return 1;
}

int end()
{
    return 0;
}
}
