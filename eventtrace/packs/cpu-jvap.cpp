// Analysis pack "CPU Usage": the periods the target spent idle, as a table
// of the time each began and how long it lasted.
#include "jvapi.h"

#include <cstdio>

namespace {
JVEventBase *eventBase;
double idleSince;
int inIdle;

enum : unsigned { EV_DISPATCH = 52, EV_DISPATCH_PENDED = 54, EV_IDLE = 56 };
}  // namespace

extern "C" {

const char *init(int *flags)
{
    *flags = JVAP_CELLS | JVAP_ALL_CONTEXTS;
    return "cpuUsage\nCPU Usage";
}

int begin(JVEventBase *eb)
{
    eventBase = eb;
    inIdle = 0;
    return 0;
}

int perform(JVAnalysisPack *pack)
{
    pack->cellAdd("a1", "Time");
    pack->cellAdd("b1", "Idle Period");
    int row = 2;
    JVEvent e;
    char label[32], value[64];
    while (pack->nextEvent(&e)) {
        if (e.type() == EV_IDLE) {
            idleSince = e.timeStamp();
            inIdle = 1;
        } else if ((e.type() == EV_DISPATCH || e.type() == EV_DISPATCH_PENDED) && inIdle) {
            inIdle = 0;
            snprintf(label, sizeof label, "a%d", row);
            snprintf(value, sizeof value, "%f", idleSince);
            pack->cellAdd(label, value);
            snprintf(label, sizeof label, "b%d", row);
            snprintf(value, sizeof value, "%f", e.timeStamp() - idleSince);
            pack->cellAdd(label, value);
            row++;
        }
    }
    return 1;
}

int end()
{
    return 0;
}
}
