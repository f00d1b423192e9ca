// The engine's run-time model: everything the controller and the request
// handlers reach of it.
#pragma once

#include "dataviews.h"
#include "eventstore.h"
#include "events.h"
#include "inferior.h"
#include "loutdef.h"
#include "mdesc.h"
#include "monitor.h"
#include "observers.h"
#include "replay.h"
#include "rttypes.h"
#include "selftests.h"
#include "stoppoints.h"
#include "threads.h"
#include "wizrules.h"

class Class;

// Discards the observers, object pages, threads and data views of a run
// cycle and makes the next cycle's empty ones.
void runtime_reset_for_next_cycle();
// The class the global pseudo-object belongs to: the program database's
// "[Global]" when one was made, else the model's own.
Class *runtime_global_class();
void set_runtime_global_class(Class *c);
// The run-time model's own message keys' texts go through this lookup.
class GString;
GString *rt_text(const char *key);
// Set by the stand-alone front end's log mode: events go to the log only.
extern int runtime_log_mode;
// The model's own message keys, each held in a global of its name.
#define RTKEY(k) extern const char k[];
#include "rtkeys.def"
#undef RTKEY
