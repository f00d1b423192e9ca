/*
 * Keeps a two-way graph of which observed object points to which, and picks each object's
 * reference parent from it. A memory write enters at monitor_memory_write, which finds the object
 * written to; the address is then resolved to a member, and the new value to a target. A link is a
 * pair of items, one on the source's "from" list and one on the target's "to" list, and both must
 * come and go together. The target's parent_ref names the link that gave it its parent. Member
 * types have to be registered beforehand, since an untyped member is never taken for a pointer.
 */
#include "activerefs.h"

#include "control.h"
#include "engine.h"
#include "events.h"
#include "observers.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "navbase/fault.h"

#include <map>

namespace {
const char kSource[] = "observer";

bool notified(const Observer *o) { return o && (o->residual->flags & RO_NOTIFIED); }
bool zombie(const Observer *o) { return o && (o->residual->flags & RO_ZOMBIE); }
// Unlike the two tests above, this one needs a non-null o. Callers replace an object of these
// creation types by its real_object() before they link or reparent it.
bool isPart(const Observer *o)
{
    int t = o->residual->creation_type;
    return t == 4 || t == 6;
}

// Keyed by the member's address and built on first use. Map nodes do not move, so a pointer from
// member_type stays good until forget_member_types clears the table.
std::map<const MemberVariable *, rtm::DType> &memberTypes()
{
    static std::map<const MemberVariable *, rtm::DType> types;
    return types;
}

bool isPointer(rtm::DType *t)
{
    int c = t ? t->ptype() : rtm::T_NONE;
    return c == rtm::T_FARPTR || c == rtm::T_PTR;
}

// The type of the word that d names: the member's, or its element's.
rtm::DType *wordType(const DataMDesc &d)
{
    rtm::DType *t = member_type(d.member);
    if (t && t->ptype() == rtm::T_ARRAY)
        return t->next_type();
    return t;
}

// A member with no known type, or with size 0, counts as one byte, so it still matches at its own
// offset.
long typeSize(const MemberVariable *m)
{
    rtm::DType *t = member_type(m);
    long s = t ? t->size() : 0;
    return s > 0 ? s : 1;
}

// The link of a freed "from" item is no parent reference any longer: a new
// item made at the same place must not pass for it.
void forgetParentRef(ActiveReferenceFrom *f)
{
    if (f->target && f->target->references_to_list->parent_ref == f)
        f->target->references_to_list->parent_ref = nullptr;
}
}  // namespace

// The bit is a mask, not a position; every setting reads as off until control and its settings
// exist.
bool reference_setting(unsigned bit) { return control && control->settings && (*control->settings & bit); }

rtm::DType *member_type(const MemberVariable *m)
{
    auto &types = memberTypes();
    auto it = types.find(m);
    return it == types.end() ? nullptr : &it->second;
}

void set_member_type(const MemberVariable *m, const rtm::DType &type) { memberTypes()[m] = type; }
void forget_member_types() { memberTypes().clear(); }

Class *class_pointed_to(rtm::DType *t)
{
    if (!isPointer(t))
        return nullptr;
    rtm::DType *n = t->next_type();
    return n && n->ptype() == rtm::T_CLASS ? n->classp() : nullptr;
}

// Turns a byte offset into a member and a byte offset within it: a 24-byte array at offset 16
// covers 16 to 39, so offset 32 gives element 16. The class's own members are tried before its
// bases, and d is left untouched when nothing matches.
bool find_member_variable(Class *c, DataMDesc &d, long offset)
{
    if (!c || offset < 0)
        return false;
    MemberVariable *found = nullptr;
    c->members.walk([&](MemberVariable *m) {
        // The walk is not stopped at a match, so the test of found keeps the first one.
        if (!found && m->offset >= 0 && offset >= m->offset && offset < m->offset + typeSize(m))
            found = m;
    });
    if (found) {
        d.member = found;
        d.element = offset - found->offset;
        return true;
    }
    // The offset is rebased for each base: offset 32 with a base at 8 is looked up as 24 there.
    // Virtual bases are passed over.
    for (const BaseClass &b : c->bases)
        if (!b.is_virtual && b.cls && b.offset >= 0 && offset >= b.offset &&
            find_member_variable(b.cls, d, offset - b.offset))
            return true;
    return false;
}

// ---- the pair of items ----

void ActiveReferenceFrom::create_link()
{
    auto *to = new ActiveReferenceTo(this);
    source->references_from_list->add(this);
    target->references_to_list->add(to);
    // Comes after both items are listed, so the parent is chosen with the link complete.
    make_possible_parent_ref();
}

// Takes the pair off both lists but frees neither item; the caller owns them afterwards, and the
// result is null if the target had no matching item.
ActiveReferenceTo *ActiveReferenceFrom::unlink()
{
    ActiveReferenceTo *to = target->references_to_list->find(this);
    source->references_from_list->remove(this);
    if (to)
        target->references_to_list->remove(to);
    return to;
}

void ActiveReferenceFrom::delete_link()
{
    // Unlinking comes first so that the search for a new parent cannot pick this link again.
    // parent_ref still names it at that point, which is how the next call knows a new parent is
    // needed.
    ActiveReferenceTo *to = unlink();
    break_possible_parent_ref();
    forgetParentRef(this);
    delete to;
    delete this;
}

void ActiveReferenceFrom::make_possible_parent_ref()
{
    // Without REF_LREF the first link to become parent keeps its place; with it, each later link
    // may take over.
    if (!reference_setting(REF_LREF) && target->references_to_list->parent_ref)
        return;
    if (source->graphically_ok_to_parent(target))
        make_parent_ref();
}

void ActiveReferenceFrom::make_parent_ref()
{
    target->references_to_list->parent_ref = this;
    target->reparent_to(source);
}

void ActiveReferenceFrom::break_possible_parent_ref()
{
    // Without REF_LREF the target stays under its present parent even though the link goes.
    if (!zombie(target) && reference_setting(REF_LREF) && target->references_to_list->parent_ref == this)
        target->set_new_parent();
}

// ---- the lists ----

ActiveReferenceFrom *ActiveReferencesFrom::find(const DataMDesc &d)
{
    return first_that<ActiveReferenceFrom>([&](ActiveReferenceFrom *f) { return f->member == d; });
}

ActiveReferenceFrom *ActiveReferencesFrom::find(const Observer *o)
{
    return first_that<ActiveReferenceFrom>([&](ActiveReferenceFrom *f) { return f->target == o; });
}

std::vector<ActiveReferenceFrom *> ActiveReferencesFrom::items()
{
    std::vector<ActiveReferenceFrom *> all;
    first_that<ActiveReferenceFrom>([&](ActiveReferenceFrom *f) {
        all.push_back(f);
        return false;
    });
    return all;
}

void ActiveReferencesFrom::unlink_all()
{
    bool move = reference_setting(REF_MOVE_ON_DELETE);
    // Works on a copy of the list, because the loop removes and frees its items.
    for (ActiveReferenceFrom *f : items()) {
        ActiveReferenceTo *to = f->target->references_to_list->find(f);
        if (to) {
            f->target->references_to_list->remove(to);
            if (move)
                f->break_possible_parent_ref();
            delete to;
        } else {
            report_fault(kSource, __LINE__, "art == 0");
        }
        // The deleted object keeps no item that names a target which may be
        // freed before it.
        forgetParentRef(f);
        remove(f);
        delete f;
    }
}

ActiveReferenceTo *ActiveReferencesTo::find(const ActiveReferenceFrom *f)
{
    return first_that<ActiveReferenceTo>([&](ActiveReferenceTo *t) { return t->from == f; });
}

Observer *ActiveReferencesTo::set_new_parent()
{
    ActiveReferenceTo *t = first_that<ActiveReferenceTo>(
        [](ActiveReferenceTo *t) { return t->from->source->graphically_ok_to_parent(t->from->target); });
    if (!t)
        return nullptr;
    t->from->make_parent_ref();
    return t->from->source;
}

// For a target that loses all its incoming links: each source's item is freed too, and no new
// parent is sought.
void ActiveReferencesTo::unlink_all()
{
    std::vector<ActiveReferenceTo *> all;
    first_that<ActiveReferenceTo>([&](ActiveReferenceTo *t) {
        all.push_back(t);
        return false;
    });
    for (ActiveReferenceTo *t : all) {
        ActiveReferenceFrom *f = t->from;
        f->source->references_from_list->remove(f);
        delete f;
        remove(t);
        delete t;
    }
    parent_ref = nullptr;
}

// ---- reference parents ----

bool Observer::process_possible_reference_change(uintptr_t address, uintptr_t value)
{
    DataMDesc d;
    // An address below the object wraps round to a negative offset, which find_member_variable
    // refuses.
    if (!find_member_variable(residual->cls, d, long(address - object())))
        return false;
    rtm::DType *t = member_type(d.member);
    if (isPointer(t)) {
        process_reference_change(d, value);
        return true;
    }
    if (t && t->ptype() == rtm::T_ARRAY) {
        if (isPointer(t->next_type())) {
            process_reference_change(d, value);
            return true;
        }
        return reference_setting(REF_LEVEL_ONE);
    }
    return false;
}

void Observer::process_reference_change(const DataMDesc &d, uintptr_t value)
{
    Class *pointed = class_pointed_to(wordType(d));
    rtm::GPtr p;
    p.set_rm_ptr(value);
    // A value that is no valid pointer, such as one overwriting an old reference, ends the
    // member's link.
    if (!p.valid()) {
        if (ActiveReferenceFrom *f = references_from_list->find(d))
            f->delete_link();
        return;
    }
    // The lookup prefers an object of the declared class, then accepts one of any class at that
    // address, as when the member's type names no class.
    Observer *target = observers_index ? observers_index->lookup(value, pointed) : nullptr;
    if (!target && observers_index)
        target = observers_index->lookup(value, nullptr);
    if (!target)
        return;
    if (isPart(target)) {
        if (!target->reference_parent)
            target->set_reference_parent(target->creation_parent);
        target = target->real_object();
    }
    // The old link must go before the new one is added, as both carry the same descriptor and find
    // would not tell them apart.
    if (ActiveReferenceFrom *f = references_from_list->find(d))
        f->delete_link();
    (new ActiveReferenceFrom(this, d, target))->create_link();
}

void Observer::set_new_parent()
{
    // Candidates in order: the source of a remaining reference, the creation parent, and last the
    // global observer, which is taken without a check.
    if (references_to_list->set_new_parent())
        return;
    Observer *cp = creation_parent;
    if (cp && !zombie(cp) && cp->graphically_ok_to_parent(this))
        reparent_to(cp);
    else
        reparent_to(global_observer);
}

// Here this is the would-be parent and c the child. Both, and the child's present parent if it has
// one, must have been notified.
bool Observer::graphically_ok_to_parent(Observer *c)
{
    if (!c || c == this)
        return false;
    if (has_reference_ancestor(c))
        return false;   // the reference tree would close into a cycle
    if (!notified(c) || !notified(this) || (c->reference_parent && !notified(c->reference_parent)))
        return false;
    // With REF_MAINTAIN_FIRST_VALID, a child that has already left its creation parent is not
    // moved again.
    return c->reference_parent == c->creation_parent || !reference_setting(REF_MAINTAIN_FIRST_VALID);
}

void Observer::reparent_to(Observer *p)
{
    Observer *old = reference_parent;
    if (set_reference_parent(p))
        ReparentEvent::create(old, p, this);
}

// Moves the child between the parents' child lists without creating an event; reparent_to adds
// that. Only self-parenting is refused here, so longer cycles are for the caller to rule out.
bool Observer::set_reference_parent(Observer *p)
{
    if (p == this) {
        report_fault(kSource, __LINE__, "ref == this");
        return false;
    }
    if (reference_parent)
        reference_parent->remove_ref_child(this);
    reference_parent = p;
    if (p)
        p->add_ref_child(this);
    return true;
}

// ---- the references an object holds, as the object requests list them ----

namespace {
// Prefers the index entry of the object's own class, then the first one present; null when it has
// none.
rtm::ObserversIndex::Entry *entryOf(Observer *o)
{
    rtm::ObserversIndex::Entry *first = nullptr;
    for (auto *e : o->object_index)
        if (e) {
            if (e->cls == o->residual->cls)
                return e;
            if (!first)
                first = e;
        }
    return first;
}

void addRefsTo(ObjectRefs *refs, Observer *holder, const Observer *target)
{
    for (ActiveReferenceFrom *f : holder->references_from_list->items())
        if (!target || f->target == target)
            if (rtm::ObserversIndex::Entry *e = entryOf(f->target))
                refs->add(new MvObjectRef(holder, e, f->member.member));
}
}  // namespace

void Observer::references_from(ObjectRefs *refs) { addRefsTo(refs, this, nullptr); }
void Observer::references_to(Observer *target, ObjectRefs *refs)
{
    // A null target would make addRefsTo list every reference, so it is stopped here.
    if (target)
        addRefsTo(refs, this, target);
}

void Observers::references_to(Observer *target, ObjectRefs *refs)
{
    // The list is circular, ending back at its head. The target itself is skipped, so its
    // references to itself are not listed.
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
        if (auto *o = static_cast<Observer *>(i); o != target)
            o->references_to(target, refs);
}

void AutoObjectRefs::check_reparent(rtm::ObserversIndex::Entry *e)
{
    Observer *r = e ? e->observer : nullptr;
    if (!r)
        return;
    // Only the references the object really holds count.
    ObjectRefs held;
    r->references_from(&held);
    for (auto &[address, cls] : items) {
        rtm::ObserversIndex::Entry *entry = observers_index ? observers_index->lookup_oi(address, cls) : nullptr;
        Observer *t = entry ? entry->observer : nullptr;
        if (!t)
            continue;
        if (isPart(t)) {
            if (!t->reference_parent)
                t->set_reference_parent(t->creation_parent);
            t = t->real_object();
        }
        // The held references name the target's own entry.
        bool held_here = held.include(entry) || held.include(entryOf(t));
        // Adopts only an object that has no reference parent yet, was not created by r and is not
        // above r in the tree.
        if (!t->reference_parent && t != r && t->creation_parent != r && !r->has_reference_ancestor(t) && held_here)
            t->reparent_to(r);
    }
}

bool monitor_memory_write(uintptr_t address, uintptr_t value)
{
    Observer *o = objpages ? objpages->lookup(address, 1) : nullptr;
    if (!o && observers)
        o = observers->object_which_contains(address);
    // True means the write was taken as a reference change, or hit an array of non-pointers while
    // REF_LEVEL_ONE is set.
    return o && o->process_possible_reference_change(address, value);
}
