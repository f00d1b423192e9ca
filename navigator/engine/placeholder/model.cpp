#include "runtime.h"

#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/strlist.h"

#include <cstdio>
#include <cstring>
#include <string>

Mon *Tmonitor = nullptr;
ProgramEvents *events = nullptr;
DataViews *dataviews = nullptr;
HiddenObjects *hidden_objects = nullptr;
HiddenClasses *hidden_classes = nullptr;
ClusterList *clusters = nullptr;
WizRules *wizrules = nullptr;
Loutdef *message_loutdef = nullptr;
Loutdef *expand_loutdef = nullptr;
MWDis *mwdis = nullptr;
BPset *bpset = nullptr;
SourceBreakPoints *source_breakpoints = nullptr;
Message_stack *messages = nullptr;
Inferior *inferior = nullptr;
int ProgramEvent::waiting_on_line_event = 0;
int ProgramEvent::step_type = 0;
int Mdesc::step_into_flag = 0;

int monitor_processing_interrupt() { return Tmonitor ? Tmonitor->processing_interrupt : 0; }

void runtime_reset_for_next_cycle()
{
    delete dataviews;
    dataviews = new DataViews;
    if (Tmonitor)
        Tmonitor->in_run = 0;
}
