#include "mdesc.h"

#include "deletion.h"
#include "engine.h"
#include "events.h"
#include "filters.h"
#include "inferior.h"
#include "rtmodel.h"
#include "loutdef.h"
#include "monitor.h"
#include "obuff.h"
#include "observers.h"
#include "progrecords.h"
#include "sparse.h"
#include "threads.h"

#include "navbase/fault.h"

#include <cstdio>
#include <cstring>

Message_stack *messages = nullptr;
int Mdesc::step_into_flag = 0;

namespace {
unsigned long current_thread_id() { return threads && threads->current() ? threads->current()->id() : DefaultThread; }
}  // namespace

Mdesc::Mdesc() : RtRecord(RtKind::Mdesc) {}

Mdesc::Mdesc(Observer *obs, const char *, Mtype) : RtRecord(RtKind::Mdesc), target(obs)
{
    object = obs ? obs->object() : 0;
    thread = current_thread_id();
    if (obs)
        obs->residual->set_name("[Global]");
}

Mdesc::Mdesc(Observer *obs, Function *f, BreakPoint *bp, void *a_, uintptr_t addr, uintptr_t ra, uintptr_t bp_,
             uintptr_t sp_)
    : RtRecord(RtKind::Mdesc)
{
    if (!obs) {
        report_fault("mdesc", __LINE__, "obs == 0");
        return;
    }
    target = obs;
    object = obs->object();
    thread = current_thread_id();
    function = f;
    breakpoint = bp;
    a = a_;
    address = addr;
    return_address = ra;
    bp_ptr = bp_;
    sp_ptr = sp_;
    previous_fp = Inferior::previous_fp(bp_);
    stack_depth = messages ? messages->depth() : 0;
    Mdesc *top = messages ? messages->value(0) : nullptr;
    if (top && !top->target && top->gone_target) {
        // Called from the code of an object that has been freed.
        WarnEvent::create(0, rt_text(MM_FunctionCalledAfterObjectDestroyed), f ? f->um_name().c_str() : "",
                          top->function ? top->function->um_name().c_str() : "", top->gone_target->name);
        source = global_observer;
    } else if (!top || !top->target || top->target == global_observer) {
        source = global_observer;
    } else {
        Observer *found = observers_index ? observers_index->lookup(top->target->object(), nullptr) : nullptr;
        if (!found) {
            WarnEvent::create(0, rt_text(MM_FunctionCalledAfterObjectDestroyed), f ? f->um_name().c_str() : "",
                              top->function ? top->function->um_name().c_str() : "", top->target->residual->name);
            source = global_observer;
        } else {
            source = found != top->target ? top->target : found;
        }
    }
    if (messages)
        messages->push(this);
}

Mdesc::~Mdesc()
{
    delete outfiltersets;
    release_scope(this);
}

void Mdesc::add_parameter_reference(const rtm::ObserversIndex::Entry *e)
{
    if (e)
        parameter_refs.emplace_back(e->address, e->cls);
}

int Mdesc::set_source_mode_on(SourceFile **, Line **, GString *) { return 1; }

void Mdesc::send_as_global_message()
{
    if (!target || !xdp)
        return;
    target->residual->flags |= RO_NOTIFIED;
    Opbuff out(xdp->payload);
    target->format(&out);
    xdp->code = R_PASS_THROUGH;
    xdata_app_send_synch(xdp, "create", 0);
    if (Tmonitor) {
        Tmonitor->check_filter_change();
        Tmonitor->state_word = 0;
    }
}

void Mdesc::print()
{
    if (function)
        printf("\nfunction %s", function->um_name().c_str());
    printf("\naddress %p bp_ptr %p sp_ptr %p", reinterpret_cast<void *>(address), reinterpret_cast<void *>(bp_ptr),
           reinterpret_cast<void *>(sp_ptr));
    printf("\n\tfunction %p", static_cast<void *>(function));
    printf("\n\tlogged %d", logged);
    printf("\n\tsourceD %p targetD %p", static_cast<void *>(source), static_cast<void *>(target));
}

Message_stack::Message_stack() : stack_(new OStack(100)) {}

Message_stack::~Message_stack()
{
    if (owns)
        while (Mdesc *m = pop())
            delete m;
    delete stack_;
}

int Message_stack::push(Mdesc *m)
{
    stack_->push(m);
    return 1;
}

Mdesc *Message_stack::pop()
{
    if (stack_->empty())
        return nullptr;
    Mdesc *m = value(0);
    stack_->pop();
    return m;
}

Mdesc *Message_stack::value(int i) const
{
    if (i < 0 || i >= stack_->depth())
        return nullptr;
    return static_cast<Mdesc *>(stack_->value(i));
}

int Message_stack::depth() const { return stack_->depth(); }

int Message_stack::position(const Mdesc *m) const
{
    for (int i = 0; i < depth(); i++)
        if (value(i) == m)
            return i;
    return -1;
}

namespace {
template <class P> Mdesc *firstFrom(const Message_stack *s, int start, P pred)
{
    for (int i = start; i < s->depth(); i++)
        if (Mdesc *m = s->value(i); pred(m))
            return m;
    return nullptr;
}
bool sameName(const Function *a, const Function *b) { return a && b && a->name == b->name; }
}  // namespace

Mdesc *Message_stack::find_return_address(uintptr_t ra) const
{
    return firstFrom(this, 0, [ra](Mdesc *m) { return m->return_address == ra; });
}
Mdesc *Message_stack::find_target(int start, const Observer *o) const
{
    return firstFrom(this, start, [o](Mdesc *m) { return m->target == o; });
}
Mdesc *Message_stack::find_first_nonzero_function() const
{
    return firstFrom(this, 0, [](Mdesc *m) { return m->function != nullptr; });
}
Mdesc *Message_stack::find_bp(uintptr_t fp) const
{
    return firstFrom(this, 0, [fp](Mdesc *m) { return rtm::farptrs_equal(m->bp_ptr, fp); });
}
Mdesc *Message_stack::find_gte_bp(uintptr_t fp) const
{
    return firstFrom(this, 0, [fp](Mdesc *m) { return rtm::farptr_lte(fp, m->bp_ptr); });
}
Mdesc *Message_stack::find_call(const Function *f, uintptr_t fp) const
{
    return firstFrom(this, 0, [f, fp](Mdesc *m) { return sameName(m->function, f) && m->bp_ptr == fp; });
}
Mdesc *Message_stack::find_function(const Function *f) const
{
    return firstFrom(this, 0, [f](Mdesc *m) { return sameName(m->function, f); });
}
Mdesc *Message_stack::find_last_function(const Function *f) const
{
    for (int i = depth() - 1; i >= 0; i--)
        if (sameName(value(i)->function, f))
            return value(i);
    return nullptr;
}

void Message_stack::reverse(Message_stack *other)
{
    while (Mdesc *m = pop())
        other->push(m);
}

void Message_stack::delete_outfiltersets()
{
    for (int i = 0; i < depth(); i++) {
        delete value(i)->outfiltersets;
        value(i)->outfiltersets = nullptr;
    }
}

void Message_stack::set_source_mode_off()
{
    for (int i = 0; i < depth(); i++)
        if (value(i)->source_mode)
            value(i)->set_source_mode_off();
    Mdesc::step_into_flag = 0;
}

// A descriptor's full-stack text is empty in this system: both replies
// are their closing "0".
void Message_stack::format(Obuff *out) { out->store("0"); }
void Message_stack::format_full_stack(Obuff *out) { out->store("0"); }

char *Message_stack::traceback(int max, char *buffer, size_t room)
{
    char *p = buffer;
    char *end = buffer + room;
    if (room)
        *p = 0;
    for (int i = 0; i < depth() && i < max; i++) {
        Mdesc *m = value(i);
        if (!m->source || !m->target)
            continue;
        ResidualObserver *s = m->source->residual, *t = m->target->residual;
        int n = snprintf(p, size_t(end - p), "{%s_%d;%s->;%s_%d;%s;%s;()}\n", s->class_name(), s->instance, s->name,
                         t->class_name(), t->instance, t->name,
                         m->function ? m->function->um_name().c_str() : "");
        if (n < 0 || n >= end - p) {
            *p = 0;   // an entry that does not fit is left out whole
            break;
        }
        p += n;
    }
    return p;
}

void Message_stack::print()
{
    printf("\n___________________________\n");
    for (int i = 0; i < depth(); i++)
        value(i)->print();
    printf("\n___________________________\n");
}

void FullStack::fill(Thread *, int)
{
    // The process interface gives no frames: nothing to add.
}
