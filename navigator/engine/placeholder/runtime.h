// Interim stand-ins for the parts of the run-time model that are not built
// yet (clusters of the monitor, the disassembler); the
// run-time model itself is in runtime/.
#pragma once

#include "hidden.h"
#include "rtmodel.h"
#include "srcstops.h"

struct ClusterList {};
struct MWDis {};

extern ClusterList *clusters;
extern MWDis *mwdis;
extern SourceBreakPoints *source_breakpoints;
