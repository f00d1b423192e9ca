#include "monitor.h"

#include <cstring>

#include "control.h"
#include "engine.h"
#include "eventstore.h"
#include "mdesc.h"
#include "observers.h"
#include "rtmodel.h"
#include "threads.h"

#include "navbase/fault.h"

Mon *Tmonitor = nullptr;

int monitor_processing_interrupt() { return Tmonitor ? Tmonitor->processing_interrupt : 0; }

void Mon::start_run()
{
    // The observers go before the indexes that their entries live in.
    delete observers;
    observers = nullptr;
    delete zobservers;
    zobservers = nullptr;
    delete objpages;
    objpages = new ObjPages;
    delete observers_index;
    observers_index = new rtm::ObserversIndex;
    observers = new Observers;
    zobservers = new Observers;
    global_observer = new Observer(runtime_global_class());
    global_observer->residual->set_name("[Global]");
    observers->add(global_observer);
    delete threads;
    threads = new Threads;
    threads->set_current(DefaultThread);
    // The navigator is told of "[Global]" once, before the run's events.
    if (Mdesc *base = messages->value(0); base && xdp && xdp->out)
        base->send_as_global_message();
    Mdesc::step_into_flag = 0;
    in_run = 1;
    if (events)
        events->start_run();
}

void Mon::end_run()
{
    in_run = 0;
    if (events)
        events->end_run();
}

void Mon::create_full_stack(Thread *thread, int, Obuff *out)
{
    unsigned run = control ? unsigned(control->run_count) : 0;
    FullStack *cache = thread->full_stack;
    if (cache && ((cache->stamp_messages == message_count && cache->stamp_run == run) || processing_exception)) {
        FullStack temp;
        cache->reverse(&temp);
        temp.format_full_stack(out);
        temp.reverse(cache);
        return;
    }
    delete cache;
    thread->full_stack = nullptr;
    FullStack fresh;
    fresh.fill(thread, 1);
    fresh.format_full_stack(out);
    auto *kept = new FullStack;
    fresh.reverse(kept);
    kept->stamp_messages = message_count;
    kept->stamp_run = run;
    thread->full_stack = kept;
}

// ---- filter sets ----

#include "filters.h"
#include "stoppoints.h"

namespace {
BreakPoint *current_breakpoint = nullptr;
}

Mon::~Mon()
{
    delete active;
    delete pending;
}

bool Mon::install_filter(const char *path)
{
    auto *set = new Filterset(path);
    delete pending;
    pending = nullptr;
    if (!set->ok()) {
        delete set;
        return false;
    }
    pending = set;
    flags |= MON_FILTER_CHANGE;
    return true;
}

const char *Mon::unload_filter()
{
    if (active) {
        flags |= MON_FILTER_CHANGE;
        return active->name();
    }
    if (pending) {
        flags &= ~unsigned(MON_FILTER_CHANGE);
        return pending->name();
    }
    memset(xdp->payload, 0, 4096);
    control->error(rt_text(MM_NoFilterInstalled));
    return nullptr;
}

void Mon::check_filter_change()
{
    if (!(flags & MON_FILTER_CHANGE))
        return;
    delete active;
    active = pending;
    pending = nullptr;
    flags &= ~unsigned(MON_FILTER_CHANGE);
}

BreakPoint *Mon::static_breakpoint() { return current_breakpoint; }

int Mon::check_new_bp(void *address, int kind)
{
    BreakPoint *bp = current_breakpoint;
    return bp && bp->kind == 18 && kind == 18 && bp->addr == address ? 0 : 1;
}

// ---- stop points by address ----

namespace {
Function *bp_function = nullptr;
}

int mmonitor_determine_bp(unsigned short cs, unsigned long ip)
{
    BreakPoint *bp = bpset ? bpset->find(reinterpret_cast<void *>(uintptr_t(ip))) : nullptr;
    if (!bp) {
        report_fault("monitor", __LINE__, "Failed to find breakpoint at cs:ip %04x:%04x", unsigned(cs), unsigned(ip));
        current_breakpoint = nullptr;
        return 0;
    }
    current_breakpoint = bp;
    bp_function = bp->func;
    return 1;
}

int mmonitor_bp_at_fstart() { return current_breakpoint && current_breakpoint->kind == BP_FUNCTION_START ? 1 : 0; }
Function *mmonitor_function() { return bp_function; }
unsigned long mmonitor_current_old_byte() { return current_breakpoint ? current_breakpoint->oldthing : 0; }

void mmonitor_set_breakpoint_active(int on)
{
    if (!current_breakpoint) {
        report_fault("monitor", __LINE__, "breakpoint == 0");
        return;
    }
    if (on)
        current_breakpoint->flags |= BPF_ACTIVE;
    else
        current_breakpoint->flags &= ~unsigned(BPF_ACTIVE);
}
