#include "threads.h"

#include "mdesc.h"
#include "observers.h"

#include "navbase/fault.h"
#include "navbase/strlist.h"

#include <cstdio>
#include <cstdlib>

Threads *threads = nullptr;
int Thread::tcount = 0;

Thread::Thread(unsigned long id) : id_(id), local_id(tcount++), stack(new Message_stack) {}

Thread::~Thread()
{
    delete stack;
    delete full_stack;
}

bool Thread::contains(const Mdesc *m) const
{
    return stack->position(m) != -1 || (full_stack && full_stack->position(m) != -1);
}

void Thread::set_bp_info(const Frame *, int info, unsigned char flag)
{
    last_bp = 0;
    last_fp = 0;
    bp_info = info;
    bp_flag = flag;
}

int Thread::succ_bp_check(const Frame *) const
{
    if (last_bp == 0 && last_fp == 0) {
        report_fault("threads", __LINE__, "LIP %lx LFP %lx IP %lx FP %lx", last_bp, last_fp, 0UL, 0UL);
        return 1;
    }
    return 0;
}

void Thread::print()
{
    printf("\n________________________________");
    printf("\nTHREAD id %lx l_id %x", id_, unsigned(local_id));
    printf("\nstack:");
    stack->print();
    printf("\n________________________________");
}

Threads::~Threads() {}

void Threads::remove(Thread *t) { dll_remove(t); }

Thread *Threads::thread(unsigned long id)
{
    Thread *found = nullptr;
    each([&](Thread *t) {
        if (!found && t->matches(id))
            found = t;
    });
    return found;
}

Thread *Threads::add(unsigned long id)
{
    Thread *t = new Thread(id);
    add(t);
    t->stack->push(new Mdesc(global_observer, "main", MT_MAIN));
    return t;
}

void Threads::set_current(unsigned long id)
{
    Thread *t = thread(id);
    if (!t)
        t = add(id);
    current_ = t;
    messages = t->stack;
}

Thread *Threads::find(const Mdesc *m)
{
    Thread *found = nullptr;
    each([&](Thread *t) {
        if (!found && t->contains(m))
            found = t;
    });
    return found;
}

Mdesc *Threads::find_return_address(unsigned long address)
{
    Mdesc *found = nullptr;
    each([&](Thread *t) {
        if (!found)
            found = t->stack->find_return_address(address);
    });
    return found;
}

Mdesc *Threads::find_target(const Observer *o)
{
    Mdesc *found = nullptr;
    each([&](Thread *t) {
        if (!found)
            found = t->stack->find_target(t == current_ ? 1 : 0, o);
    });
    return found;
}

void Threads::set_included(StrList *ids, int included)
{
    for (const char *s = ids->first_string(); s; s = ids->next_string()) {
        unsigned long id = strtoul(s, nullptr, 16);
        if (Thread *t = thread(id))
            t->included = included;
        else
            report_fault("threads", __LINE__, "thread %ld not found", long(id));
    }
}

void Threads::format(char *out, size_t room)
{
    size_t used = 0;
    out[0] = 0;
    bool full = false;
    each([&](Thread *t) {
        if (full || t->id() == DefaultThread)
            return;
        int n = snprintf(out + used, room - used, "%lx;%d;", t->id(), t->included);
        if (n < 0 || size_t(n) + 2 > room - used) {
            out[used] = 0;
            full = true;
            report_fault("threads", __LINE__, "thread list cut at %zu bytes", used);
            return;
        }
        used += size_t(n);
    });
    snprintf(out + used, room - used, "0");
}

void Threads::format_current(char *out, size_t room)
{
    snprintf(out, room, "%lx;1;0", current_ ? current_->id() : 0UL);
}
