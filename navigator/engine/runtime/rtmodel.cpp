#include "rtmodel.h"

#include "engine.h"
#include "progrecords.h"

SelfTests *selftests = nullptr;

namespace {
Class *globalClass = nullptr;
Class *ownGlobalClass = nullptr;
}  // namespace

Class *runtime_global_class()
{
    if (globalClass)
        return globalClass;
    // The program database's "[Global]" once its class table exists.
    if (classes && classes->global_class)
        return classes->global_class;
    if (!ownGlobalClass) {
        ownGlobalClass = new Class("[Global]", 0);
        ownGlobalClass->flags |= CL_GLOBAL;
    }
    return ownGlobalClass;
}

void set_runtime_global_class(Class *c) { globalClass = c; }

GString *rt_text(const char *key) { return gstable_safe_seek(key); }

void runtime_reset_for_next_cycle()
{
    delete dataviews;
    dataviews = new DataViews;
    delete threads;
    threads = nullptr;
    // Between runs the current stack is an empty one of its own: the run
    // requests read its top (none) without a thread list.
    static Message_stack idle;
    messages = &idle;
    delete observers;
    observers = nullptr;
    delete zobservers;
    zobservers = nullptr;
    global_observer = nullptr;
    delete objpages;
    objpages = nullptr;
    delete observers_index;
    observers_index = nullptr;
    if (Tmonitor) {
        Tmonitor->in_run = 0;
        Tmonitor->current = nullptr;
    }
}

#define RTKEY(k) const char k[] = #k;
#include "rtkeys.def"
#undef RTKEY
