#include "progdb.h"
#include "runtime.h"

#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/strlist.h"

#include <cstdio>
#include <cstring>
#include <string>

EXEinfos *exeinfos = nullptr;
EXEinfo *exeinfo = nullptr;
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

EXEinfos::EXEinfos() : macros(new StrList) {}
EXEinfos::~EXEinfos() { delete macros; }

int EXEinfos::read(const char *names, const char *options, int cache_limit)
{
    std::string text;
    if (names[0] == '@') {
        FILE *f = fopen(names + 1, "r");
        if (!f) {
            report_fault("rdsym", __LINE__, "Unable to open %s", names + 1);
            return 0;
        }
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
    } else {
        report_fault("rdsym", __LINE__, "names not a filename - %s", names);
        text = names;
    }
    for (char &c : text)
        if (c == '\n')
            c = ';';
    StrList dirs(text.data(), ';', 1);
    EXEinfo *e = new EXEinfo;
    exeinfo = e;
    if (!e->read(&dirs, options, cache_limit))
        return 0;
    modules = 0;
    return 1;
}

int EXEinfo::read(StrList *directories, const char *, int)
{
    const char *first = directories->first_string();
    control->info(gstable_safe_seek(MM_Reading), first ? first : "");
    return 1;
}
