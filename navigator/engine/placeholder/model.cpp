#include "runtime.h"

#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/strlist.h"

#include <cstdio>
#include <cstring>
#include <string>

// The run-time model's own records are in runtime/; these stay interim.
HiddenObjects *hidden_objects = nullptr;
HiddenClasses *hidden_classes = nullptr;
ClusterList *clusters = nullptr;
MWDis *mwdis = nullptr;
BPset *bpset = nullptr;
SourceBreakPoints *source_breakpoints = nullptr;
