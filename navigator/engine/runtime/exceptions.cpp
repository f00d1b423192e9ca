// Exceptions of the traced program reach the monitor through the process
// interface's exception hooks: the current thread's full stack is taken,
// turned the right way round and kept as the thread's cached stack, so the
// navigator's full-stack request shows where the exception happened.
#include "monitor.h"

#include "control.h"
#include "inferior.h"
#include "mdesc.h"
#include "threads.h"

#include "navbase/fault.h"

namespace {
void *current_frame = nullptr;
}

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
    if (!threads) {
        report_fault("monitor", __LINE__, "exception on thread %lx with no thread list", thread);
        return;
    }
    threads->set_current(thread);
    X_monitor(address, code);
}

void (*Inferior::interruptX_rtn)(void *, int) = nullptr;

void Mon::setup_handlers() { Inferior::interruptX_rtn = X_monitor; }
