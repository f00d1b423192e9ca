// Interim stand-ins for the parts of the run-time model that are not built
// yet (hidden items, clusters of the monitor, stop-point sets, the
// disassembler); the run-time model itself is in runtime/.
#pragma once

#include "rtmodel.h"

struct HiddenObjects {};
struct HiddenClasses {};
struct ClusterList {};
struct MWDis {};
struct BPset {};
struct SourceBreakPoints {};

extern HiddenObjects *hidden_objects;
extern HiddenClasses *hidden_classes;
extern ClusterList *clusters;
extern MWDis *mwdis;
extern BPset *bpset;
extern SourceBreakPoints *source_breakpoints;
