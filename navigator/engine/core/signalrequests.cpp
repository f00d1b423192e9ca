// The signal settings and the program-details question. No program runs
// under this engine, so signal groups are read and checked but not kept,
// and no program details are ever known.
#include "control.h"
#include "engine.h"
#include "replytable.h"

#include "navbase/fault.h"

#include <cstring>

namespace {
constexpr int kSignalsSet = reply_number("signals_set");
constexpr int kSignalsList = reply_number("signals_list");
constexpr int kSignalsInitialised = reply_number("signals_initialised");
constexpr int kProgramDetailsAre = reply_number("program_details_are");
}  // namespace

// Groups of "<signal>;<f><sep><f><sep><f><sep>": the number up to its ";",
// then three one-digit flags, each followed by one separator. The walk
// never reads past the payload: a last group cut short simply ends it.
void Control::signals_set()
{
    const char *p = xdp->request;
    const char *end = p + strnlen(p, xdp->request_length);
    while (p < end) {
        const char *semi = static_cast<const char *>(memchr(p, ';', size_t(end - p)));
        if (!semi) {
            report_fault("command", __LINE__, "ptr == 0 str %s", p);
            error(gstable_safe_seek(MM_InternalProcessingError));
            return;
        }
        // The flags at the first, third and fifth characters after the ";"
        // are read and dropped: there is no program to hand them to.
        const char *group_end = semi + 7;
        if (group_end > end)
            break;
        p = group_end;
    }
    xdp->code = kSignalsSet;
}

void Control::signals_list() { xdp->code = kSignalsList; }

void Control::signals_initialise() { xdp->code = kSignalsInitialised; }

void Control::list_program_details()
{
    xdata_build_app_message(xdp, "0");
    xdp->code = kProgramDetailsAre;
}
