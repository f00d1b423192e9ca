#include "deletion.h"

#include "activerefs.h"
#include "engine.h"
#include "events.h"
#include "mdesc.h"
#include "observers.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "threads.h"
#include "wizrules.h"

#include "navbase/fault.h"

namespace {
bool isZombie(const Observer *o) { return o && (o->residual->flags & RO_ZOMBIE); }
bool isAutomatic(const Observer *o)
{
    int t = o->residual->creation_type;
    return t == 2 || t == 5;
}
bool isPart(const Observer *o)
{
    int t = o->residual->creation_type;
    return t == 4 || t == 6;
}

// Frees every zombie of the work list that has no children left, and then
// its parents that this leaves childless. The list holds residual records,
// which outlive their observers, so a record whose observer an earlier step
// freed is simply passed over; the walk is a loop, so a long chain of
// zombies cannot exhaust the stack.
void freeChildlessZombies(std::vector<ResidualObserver *> work)
{
    while (!work.empty()) {
        ResidualObserver *r = work.back();
        work.pop_back();
        Observer *z = r->observer;
        if (!z || !(r->flags & RO_ZOMBIE) || !z->creation_children.empty() || !z->reference_children.empty())
            continue;
        dll_remove(z);   // out of the zombie list
        ZombieDeleteEvent::create(z);
        Observer *cp = z->creation_parent, *rp = z->reference_parent;
        if (cp)
            cp->remove_child(z);
        if (rp)
            rp->remove_ref_child(z);
        // The creation parent is checked first, as far as it leads.
        if (rp && rp != cp && isZombie(rp))
            work.push_back(rp->residual);
        if (isZombie(cp))
            work.push_back(cp->residual);
        r->flags &= ~unsigned(RO_ON_STACK | RO_CREATION_CHILDREN | RO_REFERENCE_CHILDREN);
        delete z;
    }
}

// The first notified child of creation type 1 (heap), or null.
Observer *firstNotifiedHeapChild(const std::vector<Observer *> &children)
{
    for (Observer *c : children)
        if (c->residual->creation_type == 1 && (c->residual->flags & RO_NOTIFIED))
            return c;
    return nullptr;
}

void warnChildren(Observer *o, const std::vector<Observer *> &children, const char *key)
{
    Observer *c = firstNotifiedHeapChild(children);
    if (c && (o->residual->flags & RO_NOTIFIED))
        DWCEvent::create(0, rt_text(key), o->residual->name, c->residual->name);
}

// Whether any frame of any thread runs on o.
bool runningAnywhere(const Observer *o)
{
    bool found = false;
    if (threads)
        threads->each([&](Thread *t) {
            if (!found && t->stack->find_target(0, o))
                found = true;
        });
    return found;
}
}  // namespace

void Observer::destroy1()
{
    residual->flags |= RO_DESTROYED;
    zombie_destroy1();
}

void Observer::destroy2() { zombie_destroy2(); }

void Observer::zombie_destroy1()
{
    // Parts: member and base parts go with the object, before it.
    std::vector<Observer *> parts;
    for (Observer *c : creation_children)
        if (isPart(c) && !isZombie(c) && parts.size() < kDeletionBatch)
            parts.push_back(c);
    for (Observer *p : parts) {
        p->destroy1();
        p->destroy2();
    }
    // The object can no longer be found by its address.
    for (auto &e : object_index)
        if (e) {
            if (observers_index)
                observers_index->remove(e);
            e = nullptr;
        }
    // Automatic objects and temporaries shown under this object go back
    // under the objects that made them.
    bool moveOnDelete = reference_setting(REF_MOVE_ON_DELETE);
    std::vector<Observer *> handBack;
    for (Observer *c : reference_children) {
        Observer *cp = c->creation_parent;
        if (!cp || cp == this || isZombie(cp) || !isAutomatic(c) || !cp->graphically_ok_to_parent(c))
            continue;
        if (moveOnDelete && references_from_list->find(c))
            continue;   // unlink_all below moves it
        if (handBack.size() < kDeletionBatch)
            handBack.push_back(c);
    }
    for (Observer *c : handBack)
        c->reparent_to(c->creation_parent);
    dll_remove(this);   // out of its list
    references_to_list->unlink_all();
    references_from_list->unlink_all();
    // Still running: a frame of this object on a stack, the current
    // thread's top frame (the deleting call itself) left out.
    if (Mdesc *m = threads ? threads->find_target(this) : nullptr) {
        DWAEvent::create(0, rt_text(MM_ObjectDeletedWhilstStillOnStack), residual->name,
                         m->function ? m->function->um_name().c_str() : "");
        residual->flags |= RO_ON_STACK | RO_ZOMBIE;
    }
    if (!creation_children.empty() || !reference_children.empty()) {
        residual->flags |= RO_ZOMBIE;
        if (!creation_children.empty()) {
            residual->flags |= RO_CREATION_CHILDREN;
            warnChildren(this, creation_children, MM_ObjectDeletedWithCreationChildren);
        }
        if (!reference_children.empty()) {
            residual->flags |= RO_REFERENCE_CHILDREN;
            warnChildren(this, reference_children, MM_ObjectDeletedWithReferenceChildren);
        }
    }
    if ((residual->flags & RO_ZOMBIE) && zobservers)
        zobservers->add(this);
    if (scope) {
        scope->remove(this);
        scope = nullptr;
    }
    if (object() && objpages)
        objpages->remove(this);
}

void Observer::zombie_destroy2()
{
    DeleteEvent::create(this);
    if (residual->flags & RO_ZOMBIE)
        return;   // kept, linked to its parents and children
    Observer *cp = creation_parent, *rp = reference_parent;
    if (cp)
        cp->remove_child(this);
    if (rp)
        rp->remove_ref_child(this);
    std::vector<ResidualObserver *> work;
    if (rp && rp != cp && isZombie(rp))
        work.push_back(rp->residual);
    if (isZombie(cp))
        work.push_back(cp->residual);
    freeChildlessZombies(std::move(work));
    delete this;
}

void Observer::zombie_delete_check() { freeChildlessZombies({residual}); }

void Observer::set_scope(int depth)
{
    if (Mdesc *m = messages ? messages->value(depth) : nullptr)
        set_scope(m);
}

void Observer::set_scope(Mdesc *m)
{
    if (!m->scope)
        m->scope = new AutoObservers;
    m->scope->add(this);
    scope = m->scope;
}

// The scope of one frame.
void AutoObservers::add(Observer *o)
{
    observers.push_back(o);
    count++;
}

void AutoObservers::remove(Observer *o)
{
    for (Observer *&slot : observers)
        if (slot == o)
            slot = nullptr;
}

void AutoObservers::detach()
{
    for (Observer *o : observers)
        if (o && o->scope == this)
            o->scope = nullptr;
    detached_ = true;
}

AutoObservers::~AutoObservers()
{
    if (detached_)
        return;
    // Slots are read afresh each time: a deletion may clear later ones.
    for (size_t i = 0; i < observers.size() && int(i) < count; i++) {
        Observer *o = observers[i];
        if (!o)
            continue;
        if (!isAutomatic(o)) {
            // It outlives the scope: it must not keep a pointer to it.
            if (o->scope == this)
                o->scope = nullptr;
            continue;
        }
        observers[i] = nullptr;
        o->scope = nullptr;
        o->destroy1();
        o->destroy2();
    }
}

void frame_ended(Mdesc *m)
{
    if (!m)
        return;
    if (AutoObservers *s = m->scope) {
        m->scope = nullptr;
        delete s;
    }
    Observer *o = m->target;
    if (o && (o->residual->flags & RO_ON_STACK) && isZombie(o) && !runningAnywhere(o))
        o->zombie_delete_check();
}

void release_scope(Mdesc *m)
{
    if (AutoObservers *s = m->scope) {
        m->scope = nullptr;
        s->detach();
        delete s;
    }
}

namespace {
void forgetInStack(Message_stack *s, Observer *o)
{
    if (!s)
        return;
    for (int i = 0; i < s->depth(); i++) {
        Mdesc *m = s->value(i);
        if (m->target == o) {
            m->target = nullptr;
            m->gone_target = o->residual;
        }
        if (m->source == o)
            m->source = nullptr;
    }
}
}  // namespace

void observer_forget(Observer *o)
{
    if (o->scope) {
        o->scope->remove(o);
        o->scope = nullptr;
    }
    // A thread's stack holds every live frame; its cached full stack only
    // borrows frames, which may be gone, so it is not read here.
    if (threads)
        threads->each([o](Thread *t) { forgetInStack(t->stack, o); });
    if (wizrules)
        wizrules->forget(o);
}

// ---- the run-time source's deletion event ----

bool monitor_object_deleted(uintptr_t address, Class *c, uint16_t segment, uintptr_t call_address)
{
    Observer *o = nullptr;
    if (observers_index) {
        o = observers_index->lookup(address, c);
        if (!o)
            o = observers_index->lookup(address, nullptr);
    }
    if (!o) {
        report_fault("observer", __LINE__, "deleted object %p not observed", reinterpret_cast<void *>(address));
        return false;
    }
    o = o->real_object();
    if (o->deletion_address == 0) {
        o->deletion_segment = segment;
        o->deletion_address = call_address;
    } else {
        o->deletion2_segment = segment;
        o->deletion2_address = call_address;
    }
    o->destroy1();
    o->destroy2();
    return true;
}

// ---- where an object was made and deleted ----

bool Observer::find_call_posn(uint16_t segment, uintptr_t address, const char *label, SourceFile **file, Line **line,
                              GString *why)
{
    Class *c = residual->cls;
    switch (residual->creation_type) {
    case 0:
        if (c && (c == runtime_global_class() || (c->flags & CL_GLOBAL)))
            why->gsprintf(rt_text(MM_NotApplicableToGlobal), "[Global]");
        else
            why->gsprintf(rt_text(MM_NotApplicableToTemporaries));
        return false;
    case 1:
    case 2:
    case 3: {
        SourceFile *f = nullptr;
        Line *l = nullptr;
        if (!module_lookup || !module_lookup->find_line(segment, int(address), &f, &l) || !f || !l) {
            why->gsprintf(rt_text(MM_PointNotFound), label);
            return false;
        }
        if (!f->open_check()) {
            why->gsprintf(rt_text(MM_UnableToOpen), f->name.c_str());
            return false;
        }
        *file = f;
        *line = l;
        return true;
    }
    case 4:
        why->gsprintf(rt_text(MM_NotAvailableForAggregates));
        return false;
    case 5:
        why->gsprintf(rt_text(MM_NotApplicableToTemporaries));
        return false;
    case 6:
        why->gsprintf(rt_text(MM_NotAvailableForBases));
        return false;
    default:
        report_fault("observer", __LINE__, "object type %d", residual->creation_type);
        why->gsprintf(rt_text(MM_InternalError));
        return false;
    }
}
