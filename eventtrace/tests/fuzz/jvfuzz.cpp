// Fuzz target: arbitrary bytes as a raw event stream, read with the shipped
// event database and the Rovuzi parser, in chunks whose sizes the input's
// first byte chooses. Every outcome but a clean load or a jv_error is a bug.
#include "jvapi.h"
#include "../memstream.h"

#include <algorithm>
#include <cstring>

// The library's own way to a new interpreter (it is built for Tcl stubs).
struct Tcl_Interp *jvTclInterpNew();

namespace {

Tcl_Interp *interp()
{
    static Tcl_Interp *i = jvTclInterpNew();
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const size_t chunks[] = {1, 2, 3, 7, 64, 4096};
    size_t chunk = chunks[data[0] % 6];
    data++;
    size--;
    try {
        JVEventBase eb(interp());
        CEventBase *b = eb.internal();
        // The high bit of the first byte merges the stream in a second time.
        for (int log = 0; log < ((data[-1] & 0x80) ? 2 : 1); log++) {
            b->beginCollection(1, smart_ptr<EventStream>(new MemoryStream(data, size, {chunk})), log, nullptr);
            try {
                while (b->collectEvents(1, 4096) >= 0) {
                }
            } catch (const jv_error &) {
            }
            eb.endCollection(1);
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
    } catch (const jv_error &) {
    }
    return 0;
}
