// Fuzz target: arbitrary bytes as a raw event stream, read with the shipped
// event database and the Rovuzi parser, in chunks whose sizes the input's
// first byte chooses, on one thread and parsed in parallel (a chunk at nearly
// every switch). Every outcome but a clean load or a jv_error is a bug, and
// so is any difference between the two loads.
#include "jvapi.h"
#include "../memstream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The library's own way to a new interpreter (it is built for Tcl stubs).
struct Tcl_Interp *jvTclInterpNew();

namespace {

Tcl_Interp *interp()
{
    static Tcl_Interp *i = jvTclInterpNew();
    return i;
}

// What a load left: the error, the warning, the interval, every context with
// its events (a switch's peer by its place in the base) and every string;
// not where the store put them (a parallel load stores each run's first
// event whole, so its pages are laid out otherwise).
std::string outcome(const std::string &error, JVEventBase &eb)
{
    CEventBase *b = eb.internal();
    std::string out = error + "|" + eb.warning() + "|";
    char num[96];
    snprintf(num, sizeof num, "%a %a %lu|", b->startTime(), b->endTime(), b->numEvents());
    out += num;
    for (size_t i = 0; i < b->size(); i++) {
        const CContext &c = (*b)[(unsigned)i];
        snprintf(num, sizeof num, "|%u %d %lu:", c.taskId, c.priority, c.size());
        out += c.name + num;
        for (unsigned long k = 0; k < c.size(); k++) {
            CEvent e;
            c.eventGet(k, &e);
            if (e.nParams && b->isCtxSwitchEvent(e.type)) {
                const CContext *peer = b->contextFromUniqueId(e.params[0]);
                e.params[0] = peer ? (uint32_t)b->contextIndex(peer) : JV_NO_VALUE;
            }
            snprintf(num, sizeof num, " %u/%u/%a", e.type, e.state, e.time);
            out += num;
            for (int p = 0; p < e.nParams; p++)
                out += "," + std::to_string(e.params[p]);
        }
    }
    char text[JV_MAX_STRING];
    for (unsigned k = 0; k < b->eventDataCount(); k++)
        out += "|" + std::string(text, (size_t)b->eventDataGet(k, text, b->eventDataSize(k)));
    return out;
}

std::string load(const uint8_t *data, size_t size, size_t chunk, int logs, bool parallel)
{
    JVEventBase eb(interp());
    CEventBase *b = eb.internal();
    std::string error;
    // The high bit of the first byte merges the stream in a second time.
    for (int log = 0; log < logs; log++) {
        b->beginCollection(1, smart_ptr<EventStream>(new MemoryStream(data, size, {chunk})), log, nullptr);
        b->collector(1)->bulkAllow(parallel ? 2 : 0, 1);
        try {
            while (b->collectEvents(1, 4096) >= 0) {
            }
        } catch (const jv_error &e) {
            error += e.message();
        }
        try {
            eb.endCollection(1);
        } catch (const jv_error &e) {
            error += e.message();
        }
    }
    // Read everything back the way the tools do.
    for (size_t i = 0; i < eb.size(); i++) {
        JVContext c = eb[(unsigned)i];
        for (unsigned long k = 0; k < c.size(); k++)
            eb.eventAsString(c(k));
    }
    JVCoords cur(&eb, 0.0, JVContext(), 71, 0, 0);
    for (int n = 0; n < 64 && cur.move(1); n++) {
    }
    return outcome(error, eb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const size_t chunks[] = {1, 2, 3, 7, 64, 4096};
    const size_t chunk = chunks[data[0] % 6];
    const int logs = (data[0] & 0x80) ? 2 : 1;
    data++;
    size--;
    try {
        const std::string one = load(data, size, chunk, logs, false);
        const std::string parallel = load(data, size, chunk, logs, true);
        if (one != parallel) {
            fprintf(stderr, "jvfuzz: the parallel load differs\n  one thread: %.300s\n  parallel:   %.300s\n",
                    one.c_str(), parallel.c_str());
            abort();
        }
    } catch (const jv_error &) {
    }
    return 0;
}
