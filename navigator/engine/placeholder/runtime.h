// Interim stand-ins for the parts of the run-time model that are not built
// yet (clusters of the monitor); the
// run-time model itself is in runtime/.
#pragma once

#include "hidden.h"
#include "rtmodel.h"
#include "sourcestep.h"
#include "srcstops.h"

struct ClusterList {};

extern ClusterList *clusters;
extern SourceBreakPoints *source_breakpoints;
