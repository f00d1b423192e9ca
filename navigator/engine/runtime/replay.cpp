#include "replay.h"

#include "events.h"
#include "mdesc.h"
#include "obuff.h"
#include "observers.h"
#include "sparse.h"
#include "threads.h"

#include "navbase/fault.h"

#include <algorithm>

namespace {
const char kSource[] = "replobs";

int sameResidual(void *a, void *b)
{
    return static_cast<ReplayObserver *>(a)->residual != static_cast<ReplayObserver *>(b)->residual;
}
// Keyed by the residual record's id, which is stable for the engine's life.
unsigned byResidual(void *e, unsigned size)
{
    return unsigned(static_cast<ReplayObserver *>(e)->residual->id() % size);
}
void nothing(void *) {}

bool removeFirst(std::vector<ReplayObserver *> &v, ReplayObserver *e)
{
    auto it = std::find(v.begin(), v.end(), e);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}
const char *rname(const ResidualObserver *r) { return r && r->name ? r->name : ""; }
}  // namespace

void ReplayObserver::add_cchild(ReplayObserver *e)
{
    cchildren.push_back(e);
    cchildren_count++;
}
void ReplayObserver::add_rchild(ReplayObserver *e)
{
    rchildren.push_back(e);
    rchildren_count++;
}
void ReplayObserver::remove_cchild(ReplayObserver *e)
{
    if (removeFirst(cchildren, e))
        cchildren_count--;
}
void ReplayObserver::remove_rchild(ReplayObserver *e)
{
    if (removeFirst(rchildren, e))
        rchildren_count--;
}

namespace {
// Links `child` under the entry of residual `r`: as a creation child or a
// reference child.
void linkUnder(ReplayObservers *set, ResidualObserver *r, ReplayObserver *child, bool creation)
{
    ReplayObserver *p = set->find(r);
    if (!p) {
        report_fault(kSource, __LINE__, "ro %s not found", rname(r));
        return;
    }
    if (creation) {
        p->add_cchild(child);
        child->cparent = p;
    } else {
        p->add_rchild(child);
        child->rparent = p;
    }
}
}  // namespace

void ReplayObserver::set_cparent(ReplayObservers *set, ResidualObserver *r) { linkUnder(set, r, this, true); }
void ReplayObserver::set_rparent(ReplayObservers *set, ResidualObserver *r) { linkUnder(set, r, this, false); }

void ReplayObserver::parent(ReplayObservers *set)
{
    Observer *o = residual->observer;
    if (!o || o == global_observer)
        return;
    if (o->creation_parent) {
        if ((cparent = set->find(o->creation_parent->residual)))
            cparent->add_cchild(this);
        else
            report_fault(kSource, __LINE__, "creation parent of %s not found", rname(residual));
    }
    if (o->reference_parent) {
        if ((rparent = set->find(o->reference_parent->residual)))
            rparent->add_rchild(this);
        else
            report_fault(kSource, __LINE__, "reference parent of %s not found", rname(residual));
    }
}

void ReplayObserver::format(Obuff *out)
{
    ResidualObserver *r = residual;
    auto parentId = [](ReplayObserver *p) {
        return p && p->residual->observer != global_observer ? p->residual->id() : 0UL;
    };
    out->store("%lx;%s;%lx;%ld;%ld;%ld;%lx;%ld;%lx;%ld;", r->id(), rname(r), r->class_id(), long(r->instance),
               long(r->creation_type), long((r->flags & RO_NOTIFIED) ? 1 : 0), parentId(cparent), 1L,
               parentId(rparent), 1L);
    out->store("%d;[", deleted == 0 ? 0 : (zombie ? 3 : 1));
    for (ReplayObserver *c : cchildren)
        out->store("%lx;", c->residual->id());
    out->store("];[");
    for (ReplayObserver *c : rchildren)
        out->store("%lx;", c->residual->id());
    out->store("];");
}

ReplayObservers::ReplayObservers() : table_(sameResidual, Buckets, byResidual, nothing) {}

ReplayObservers::~ReplayObservers()
{
    table_.scan([](void *e) { delete static_cast<ReplayObserver *>(e); });
}

void ReplayObservers::initialise_to_current_objects()
{
    if (observers)
        observers->copy_for_replay(this);
    if (zobservers)
        zobservers->copy_for_replay(this);
    scan_order([this](ReplayObserver *e) { e->parent(this); });
}

ReplayObserver *ReplayObservers::add(ReplayObserver *e)
{
    if (ReplayObserver *old = find(e->residual))
        return old;
    table_.insert(e);
    return e;
}

ReplayObserver *ReplayObservers::find(ResidualObserver *r)
{
    if (!r)
        return nullptr;
    ReplayObserver probe(r);
    return static_cast<ReplayObserver *>(table_.seek(&probe));
}

void ReplayObservers::remove(ResidualObserver *r)
{
    ReplayObserver *e = find(r);
    if (!e) {
        report_fault(kSource, __LINE__, "repo == 0, ro %s", rname(r));
        return;
    }
    if (e->cparent)
        e->cparent->remove_cchild(e);
    if (e->rparent)
        e->rparent->remove_rchild(e);
    // Children that outlive the entry must not keep a link to it.
    for (ReplayObserver *c : e->cchildren)
        if (c->cparent == e)
            c->cparent = nullptr;
    for (ReplayObserver *c : e->rchildren)
        if (c->rparent == e)
            c->rparent = nullptr;
    table_.remove(e);
    delete e;
}

void ReplayObservers::reparent(ResidualObserver *moved, ResidualObserver *from, ResidualObserver *to)
{
    ReplayObserver *m = find(moved), *f = find(from), *t = find(to);
    if (!m) {
        report_fault(kSource, __LINE__, "mrepo == 0, moved %s", rname(moved));
        return;
    }
    if (!f) {
        report_fault(kSource, __LINE__, "frepo == 0, from %s", rname(from));
        return;
    }
    if (!t) {
        report_fault(kSource, __LINE__, "trepo == 0, to %s", rname(to));
        return;
    }
    f->remove_rchild(m);
    t->add_rchild(m);
    m->rparent = t;
}

void ReplayObservers::format(Obuff *out)
{
    scan_order([out](ReplayObserver *e) { e->format(out); });
    out->store("0");
}

ReplayMStack::ReplayMStack() : stack_(new OStack(100)) {}
ReplayMStack::~ReplayMStack() { delete stack_; }
void ReplayMStack::push(CallEvent *e) { stack_->push(e); }
void ReplayMStack::pop()
{
    if (!stack_->empty())
        stack_->pop();
}
CallEvent *ReplayMStack::value(int i) const
{
    return i >= 0 && i < stack_->depth() ? static_cast<CallEvent *>(stack_->value(i)) : nullptr;
}
int ReplayMStack::depth() const { return stack_->depth(); }
void ReplayMStack::format(Obuff *out)
{
    for (int i = depth() - 1; i >= 0; i--)
        value(i)->format_replay_stack(out);
}

ReplayThread::ReplayThread(unsigned long id) : stack(new ReplayMStack), thread_id(id) {}
ReplayThread::~ReplayThread() { delete stack; }
void ReplayThread::format(Obuff *out) { out->store("%lx;1;", thread_id); }

ReplayThread *ReplayThreads::find(unsigned long id)
{
    ReplayThread *found = nullptr;
    each([&](ReplayThread *t) {
        if (!found && t->thread_id == id)
            found = t;
    });
    return found;
}

ReplayThread *ReplayThreads::thread(unsigned long id)
{
    if (ReplayThread *t = find(id))
        return t;
    auto *t = new ReplayThread(id);
    append(t);
    return t;
}

void ReplayThreads::initialise_to_current_messages()
{
    if (!threads)
        return;
    threads->each([this](Thread *t) {
        auto *r = new ReplayThread(t->id());
        for (int i = t->stack->depth() - 1; i >= 0; i--)
            if (CallEvent *c = t->stack->value(i)->recorded_call)
                r->stack->push(c);
        append(r);
    });
}
