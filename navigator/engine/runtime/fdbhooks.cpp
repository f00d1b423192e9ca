// The run-time model's part of the filter database and of "configure":
// its sections (source stop points, hidden classes, hidden objects) are
// installed into the controller's file handlers, the wizard's usage report
// into the reports, and the monitor's exclusions are the word "configure"
// sets.
#include "hidden.h"
#include "reports.h"
#include "srcstops.h"
#include "wizrules.h"

#include "dbrequests.h"

unsigned &monitor_exclusions() { return monitor_exclusion_flags; }

namespace {
HiddenClasses &classSet()
{
    if (!hidden_classes)
        hidden_classes = new HiddenClasses;
    return *hidden_classes;
}
HiddenObjects &objectSet()
{
    if (!hidden_objects)
        hidden_objects = new HiddenObjects;
    return *hidden_objects;
}
}  // namespace

// Called by the run-time model's registration (register.cpp).
void install_runtime_fdb_hooks()
{
    Reports::set_wiz_usage_formatter([](Obuff *out) { wizactions().format(out); });
    FdbRuntimeSection &stops = fdb_runtime_section(0);
    stops.store = [](FILE *f) { sl_bps().store(f); };
    stops.retrieve = [](FILE *f) { sl_bps().retrieve(f); };
    stops.clean = [] {
        sl_bps().reset_all();
        sl_bps().clean();
    };
    FdbRuntimeSection &classes = fdb_runtime_section(1);
    classes.store = [](FILE *f) { classSet().store(f); };
    classes.retrieve = [](FILE *f) { classSet().retrieve(f); };
    classes.clean = [] { classSet().clean(); };
    FdbRuntimeSection &objects = fdb_runtime_section(2);
    objects.store = [](FILE *f) { objectSet().store(f); };
    objects.retrieve = [](FILE *f) { objectSet().retrieve(f); };
    objects.clean = [] { objectSet().clean(); };
}
