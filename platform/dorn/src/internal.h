// Shared between the source files of libdorn; not part of its interface.
#pragma once

#include "dorn.h"

// Ends a line that was left open by text without a newline (a message
// followed later by a raw "succeeded.\n"), so that nothing else is glued to
// it; used before the process exits.
void dornLogCloseLine();
// Full path of the running executable ("" when it cannot be read).
const char *dornExePath();
// The last component of argv0 heads every log line from now on.
void dornProgNameSet(const char *argv0);
// The library's own account of what it does (plug-ins bound, signals,
// terminal windows): shown in verbose or debug mode.
void dornTrace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
