// The monitor's hooks in the process interface: thread interrupts and
// ad-hoc transits make their thread current; exceptions take the current
// thread's full stack, turned the right way round, and keep it as the
// thread's cached stack, so the navigator's full-stack request shows where
// the exception happened.
#include "monitor.h"

#include "control.h"
#include "inferior.h"
#include "mdesc.h"
#include "threads.h"

#include "navbase/fault.h"

#include <cstdio>

namespace {
void *current_frame = nullptr;
unsigned long monitor_count = 0;
char interrupt_text[32] = "";

bool makeCurrent(unsigned long thread)
{
    if (!threads) {
        report_fault("monitor", __LINE__, "thread %lx with no thread list", thread);
        return false;
    }
    threads->set_current(thread);
    return true;
}
}  // namespace

void *monitor_current_frame() { return current_frame; }

void Mon::process_exception(void *address, int code)
{
    ExceptionDesc d;
    current_frame = address;
    d.code = code;
    initialise_exception(&d);
    format_exception(&d);
    complete_exception();
}

void Mon::initialise_exception(ExceptionDesc *d)
{
    processing_interrupt = 1;
    processing_exception = 1;
    Thread *t = threads ? threads->current() : nullptr;
    if (!t) {
        report_fault("monitor", __LINE__, "exception with no current thread");
        return;
    }
    delete t->full_stack;
    t->full_stack = nullptr;
    auto *taken = new FullStack;
    taken->fill(t, 1);
    auto *kept = new FullStack;
    taken->reverse(kept);
    kept->stamp_messages = taken->stamp_messages;
    kept->stamp_third = taken->stamp_third;
    delete taken;
    kept->stamp_messages = unsigned(message_count);
    kept->stamp_run = control ? unsigned(control->run_count) : 0;
    t->full_stack = kept;
    d->stack = kept;
    Mdesc *m = kept->find_first_nonzero_function();
    d->function = m ? m->function : nullptr;
    d->value = inferior ? inferior->value() : 0;
}

void Mon::complete_exception()
{
    processing_interrupt = 0;
    processing_exception = 0;
}

void X_monitor(void *address, int code)
{
    if (Tmonitor)
        Tmonitor->process_exception(address, code);
}

void win32X_monitor(void *address, int code, unsigned long thread)
{
    if (makeCurrent(thread))
        X_monitor(address, code);
}

// ---- the process interface's hooks ----

void (*Inferior::interrupt_rtn)(Frame *, unsigned long) = nullptr;
void (*Inferior::ad_hoc_transit)(void (*)(void *), Frame *, unsigned long) = nullptr;
void (*Inferior::interruptX_rtn)(void *, int) = nullptr;

void Mon::setup_handlers()
{
    Inferior::interrupt_rtn = thread_monitor;
    Inferior::ad_hoc_transit = ::ad_hoc_transit;
    Inferior::interruptX_rtn = X_monitor;
}


unsigned long mmonitor_count() { return monitor_count; }
const char *monitor_interrupt_text() { return interrupt_text; }

void thread_monitor(Frame *, unsigned long thread)
{
    snprintf(interrupt_text, sizeof interrupt_text, "T%lx", monitor_count);
    monitor_count++;
    makeCurrent(thread);
    // The interrupt itself carries nothing the model records.
}

void ad_hoc_transit(void (*fn)(void *), Frame *frame, unsigned long thread)
{
    if (makeCurrent(thread) && fn)
        fn(frame);
}
