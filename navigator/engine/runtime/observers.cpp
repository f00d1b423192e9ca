/*
 * Keeps a node for each known object, linked into a creation tree and a reference tree, and finds
 * the object that covers an address. A new node hangs under the target of the top message or under
 * the global root, and its address goes into the shared index. Destroying it takes those entries
 * out but leaves the residual record, which can still be formatted from fixed fields. Address
 * searches either walk the observer list or use a table of 256-byte pages. That table's callbacks
 * reach the running lookup through one static pointer, so lookups must not nest.
 */
#include "observers.h"

#include "activerefs.h"
#include "deletion.h"
#include "mdesc.h"
#include "obuff.h"
#include "progrecords.h"
#include "replay.h"

#include "navbase/fault.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Observers *observers = nullptr;
Observers *zobservers = nullptr;
Observer *global_observer = nullptr;
ObjPages *objpages = nullptr;

// A missing class and a size that is not positive both give 0. Such an observer contains no
// address and gets no page entries.
long observer_class_size(const Observer *o)
{
    Class *c = o->residual->cls;
    return c && c->size > 0 ? c->size : 0;
}

void ResidualObserver::set_name(const char *text)
{
    // The text is copied because callers may pass a short-lived buffer, as set_default_name does.
    // The name points into this string, so changing the string without resetting the name would
    // leave the pointer stale.
    owned_name = text ? text : "";
    name = owned_name.c_str();
}

unsigned long ResidualObserver::class_id() const { return cls ? cls->id : 0; }
const char *ResidualObserver::class_name() const { return cls ? cls->name.c_str() : ""; }

// Condenses the flags to one digit: 0 while the object lives, 1 once it is destroyed with nothing
// holding it, and 2 to 5 for what still does. Flags 0x48, destroyed with creation children, pass
// the first two tests and give 4.
int ResidualObserver::state() const
{
    if (!(flags & RO_DESTROYED))
        return 0;
    if (!(flags & (RO_ON_STACK | RO_CREATION_CHILDREN | RO_REFERENCE_CHILDREN)))
        return 1;
    // The stack flag wins over both child flags, so 3, 4 and 5 imply that the object is not on the
    // stack.
    if (flags & RO_ON_STACK)
        return 2;
    bool c = flags & RO_CREATION_CHILDREN, r = flags & RO_REFERENCE_CHILDREN;
    if (r && !c)
        return 3;
    if (c && !r)
        return 4;
    return 5;
}

void ResidualObserver::format_data(Obuff *b)
{
    b->store("%lx;%s;%lx;%d;%d;%d;", id(), name, class_id(), instance, creation_type,
             (flags & RO_NOTIFIED) ? 1 : 0);
    // Formatting has a side effect: the record remembers that its data has been written out.
    flags |= RO_FORMATTED;
}

void ResidualObserver::format_parents(Obuff *b)
{
    // The global root and a record whose observer has gone get a fixed text with zero parents. It
    // has the same four fields as the live form, so the record keeps its shape.
    if (observer && observer != global_observer)
        observer->format_parents(b);
    else
        b->store("0;1;0;1;");
}

void ResidualObserver::format_children(Obuff *b)
{
    if (observer)
        observer->format_children(b);
    else
        b->store("%d;[];[];", state());
}

void ResidualObserver::list_format(Obuff *b)
{
    format_data(b);
    format_parents(b);
    format_children(b);
}

void ResidualObserver::format(Obuff *b)
{
    list_format(b);
    b->store("0");
}

// Takes the parents from the caller instead of the observer's links, so it also works for a record
// whose observer no longer exists.
void ResidualObserver::format(Obuff *b, ResidualObserver *cparent, ResidualObserver *rparent)
{
    format_data(b);
    b->store("%lx;%d;%lx;%d;", rt_id(cparent), 1, rt_id(rparent), 1);
    format_children(b);
    b->store("0");
}

Observer::Observer(Function *f, uintptr_t object, Class *c)
{
    // A function without flag 4 is dropped here, so its object is treated as having no creator and
    // goes under the global observer.
    create(f && (f->flags & 4) ? f : nullptr, c, object);
}

Observer::Observer(Class *c) { create(nullptr, c, 0); }

Observer::~Observer()
{
    // Deletion is expected to come through a path that sets the destroyed flag first, as
    // delete_item does; any other delete is reported but still carried out.
    if (!(residual->flags & RO_DESTROYED))
        report_fault("observer", __LINE__, "obs %s directly deleted", residual->name ? residual->name : "");
    // Nothing that outlives the observer may still point at it.
    observer_forget(this);
    delete references_from_list;
    delete references_to_list;
    // The record is not freed here. Clearing its back pointer makes the format methods switch to
    // their fixed parent and child texts.
    residual->observer = nullptr;
    // Slots emptied by remove_reference are null and are skipped; the remaining entries must leave
    // the index because they point at this observer.
    for (auto *e : object_index)
        if (e && observers_index)
            observers_index->remove(e);
}

void Observer::delete_item()
{
    residual->flags |= RO_DESTROYED;
    delete this;
}

void Observer::create(Function *f, Class *c, uintptr_t object)
{
    residual = new ResidualObserver;
    residual->observer = this;
    residual->name = nullptr;
    residual->object = object;
    residual->cls = c;
    references_from_list = new ActiveReferencesFrom;
    references_to_list = new ActiveReferencesTo;
    creator = f;
    scope = nullptr;
    // The class's own count of objects made in this run.
    if (c) {
        // The count is raised before it is read, so the instance number includes this object.
        c->inc_objects();
        residual->instance = int(c->extras().counters[0]);
    }
    if (object && observers_index) {
        // The address is entered twice, once without a class and once with its own, so that it can
        // be matched either way. Both entries are kept for the destructor to remove.
        object_index.push_back(observers_index->add(object, nullptr, this));
        object_index.push_back(observers_index->add(object, c, this));
    }
    // With neither creator nor address this is a root: level 0, no parents, and no entry in the
    // index.
    if (!f && !object) {
        residual->creation_level = 0;
    } else {
        Observer *parent = nullptr;
        if (f) {
            // The creator is taken to be running now, so the target of the top message becomes the
            // parent. Without a target the fault is logged and the global observer stands in.
            Mdesc *top = messages ? messages->value(0) : nullptr;
            parent = top ? top->target : nullptr;
            if (!parent) {
                report_fault("observer", __LINE__, "parentD == 0");
                parent = global_observer;
            }
        } else {
            parent = global_observer;
        }
        // Both trees start with the same parent. Only the reference parent is meant to move later,
        // so the two child lists are filled separately.
        creation_parent = reference_parent = parent;
        if (parent) {
            residual->creation_level = parent->residual->creation_level + 1;
            parent->add_child(this);
            parent->add_ref_child(this);
        }
    }
    residual->name = "NotSet";
    curr_children = ref_children = 0;
    residual->creation_type = 0;
}

void Observer::set_default_name()
{
    char text[512];
    // Class Foo with instance 3 becomes "Foo_3". Text beyond 511 characters is cut by the buffer.
    snprintf(text, sizeof text, "%s_%d", residual->class_name(), residual->instance);
    residual->set_name(text);
}

// The range is half open: an object at 0x1000 of size 16 contains 0x100f but not 0x1010. With size
// 0 the range is empty, so even the object's own address fails.
bool Observer::contains(uintptr_t a) const
{
    uintptr_t o = object();
    return rtm::farptr_lte(o, a) && a < o + uintptr_t(observer_class_size(this));
}

// Returns 2 for the object's own address, 1 for an address in its base parts, and 0 otherwise.
// With size 48, base size 16 and non-virtual size 32, offset 8 gives 1, offset 20 gives 0, offset
// 40 gives 1 and offset 48 gives 0.
int Observer::has_base_object(uintptr_t a) const
{
    uintptr_t o = object();
    if (a == o)
        return 2;
    Class *c = residual->cls;
    if (!c)
        return 0;
    long base = c->extras().base_size > 0 ? c->extras().base_size : 0;
    // An unset non-virtual size falls back to the full size, which makes the tail range below
    // empty.
    long nv = c->extras().non_virtual_size > 0 ? c->extras().non_virtual_size : c->size;
    if (a >= o && a < o + uintptr_t(base))
        return 1;
    if (a >= o + uintptr_t(nv) && a < o + uintptr_t(c->size))
        return 1;
    return 0;
}

// The walk starts at the parent, so an object is not its own ancestor. ObjPages uses this to tell
// an inner object from the one around it.
bool Observer::has_ancestor(const Observer *o) const
{
    for (Observer *p = creation_parent; p; p = p->creation_parent)
        if (p == o)
            return true;
    return false;
}

bool Observer::has_reference_ancestor(const Observer *o) const
{
    for (Observer *p = reference_parent; p; p = p->reference_parent)
        if (p == o)
            return true;
    return false;
}

// Unlike has_ancestor this starts with the object itself, and gives null when nothing up the
// creation chain has been notified.
Observer *Observer::first_known_ancestor()
{
    if (residual->flags & RO_NOTIFIED)
        return this;
    return creation_parent ? creation_parent->first_known_ancestor() : nullptr;
}

Observer *Observer::first_known_rancestor()
{
    if (residual->flags & RO_NOTIFIED)
        return this;
    return reference_parent ? reference_parent->first_known_rancestor() : nullptr;
}

Observer *Observer::real_object()
{
    Observer *o = this;
    // The climb stops at the first object of another creation type, or at a root even if its type
    // is 4 or 6.
    while ((o->residual->creation_type == 4 || o->residual->creation_type == 6) && o->creation_parent)
        o = o->creation_parent;
    return o;
}

namespace {
// The count drops only when an element was really erased, which keeps it equal to the list's
// length. Removing an absent child does nothing, and a duplicate loses one occurrence per call.
void removeFirst(std::vector<Observer *> &v, Observer *c, int &count)
{
    auto it = std::find(v.begin(), v.end(), c);
    if (it != v.end()) {
        v.erase(it);
        count--;
    }
}
}  // namespace

void Observer::add_child(Observer *c)
{
    creation_children.push_back(c);
    curr_children++;
}
void Observer::add_ref_child(Observer *c)
{
    reference_children.push_back(c);
    ref_children++;
}
void Observer::remove_child(Observer *c) { removeFirst(creation_children, c, curr_children); }
void Observer::remove_ref_child(Observer *c) { removeFirst(reference_children, c, ref_children); }
bool Observer::has_ref_child(Observer *c) const
{
    return std::find(reference_children.begin(), reference_children.end(), c) != reference_children.end();
}

void Observer::add_reference(uintptr_t a, Class *c)
{
    if (observers_index)
        object_index.push_back(observers_index->add(a, c, this));
}

// Address and class must both match the values given to add_reference. One call removes one entry,
// even if the same pair was added twice.
void Observer::remove_reference(uintptr_t a, Class *c)
{
    for (auto &e : object_index)
        if (e && e->address == a && e->cls == c) {
            if (observers_index)
                observers_index->remove(e);
            // The slot is emptied rather than erased, so the destructor does not remove the same
            // entry a second time.
            e = nullptr;
            return;
        }
    report_fault("observer", __LINE__, "Failed to remove reference %p class %s for object class %s instance %d",
                 reinterpret_cast<void *>(a), c ? c->name.c_str() : "", residual->class_name(), residual->instance);
}

void Observer::format_parents(Obuff *b)
{
    b->store("%lx;%d;%lx;%d;", creation_parent ? creation_parent->residual->id() : 0UL, 1,
             reference_parent ? reference_parent->residual->id() : 0UL, 1);
}

// A live object with creation children 1a and 1b and no reference children gives "0;[1a;1b;];[];".
// Each id carries its own semicolon, and an empty list keeps its brackets.
void Observer::format_children(Obuff *b)
{
    b->store("%d;[", residual->state());
    for (Observer *c : creation_children)
        b->store("%lx;", c->residual->id());
    b->store("];[");
    for (Observer *c : reference_children)
        b->store("%lx;", c->residual->id());
    b->store("];");
}

Observers::~Observers() {}

namespace {
// The list is circular and ends on reaching its head again. A visit returns true to stop early; it
// must not free the current item, whose link is read afterwards.
template <class F> void eachObserver(Dlist *l, F visit)
{
    for (Dll_item_s *i = dll_first(l->head()); i != l->head(); i = dll_next(i))
        if (visit(static_cast<Observer *>(i)))
            return;
}
}  // namespace

bool Observers::valid_observer(const Observer *o)
{
    bool found = false;
    // Only pointers are compared and the argument is never dereferenced, so a pointer to an
    // observer already freed can be tested.
    eachObserver(this, [&](Observer *x) { return found = (x == o); });
    return found;
}

// The first match in list order wins, so for nested objects this may be the outer or the inner
// one. ObjPages::lookup can be asked for the deepest.
Observer *Observers::object_which_contains(uintptr_t a)
{
    Observer *found = nullptr;
    eachObserver(this, [&](Observer *x) {
        if (x->contains(a))
            found = x;
        return found != nullptr;
    });
    return found;
}

void Observers::copy_for_replay(ReplayObservers *r)
{
    eachObserver(this, [&](Observer *x) {
        if (!(x->residual->flags & RO_NO_REPLAY)) {
            auto *e = new ReplayObserver(x->residual);
            // When add hands back something other than the new record, the list did not take it,
            // and it must be freed here.
            if (r->add(e) != e)
                delete e;
        }
        return false;
    });
}

// A null class name selects every observer. Items are written without the closing "0" that
// ResidualObserver::format adds.
void Observers::print_list(Obuff *b, const char *class_name)
{
    eachObserver(this, [&](Observer *x) {
        if (!class_name || strcmp(x->residual->class_name(), class_name) == 0)
            x->list_format(b);
        return false;
    });
}

// The base form writes nothing and reports a fault, so a reference kind that is to be listed must
// override both format methods.
size_t ObjectRef::format_to(char *, size_t)
{
    report_fault("observer", __LINE__, "ObjectRef::format_to");
    return 0;
}

size_t ObjectRef::format_from(char *, size_t)
{
    report_fault("observer", __LINE__, "ObjectRef::format_from");
    return 0;
}

namespace {
size_t twoIds(char *p, size_t room, unsigned long a, unsigned long b)
{
    int n = snprintf(p, room, "%lx;%lx;", a, b);
    // A full or failed write returns the whole room, which the caller reads as not fitting.
    // "1a;2b;" is 6 characters and needs room 7 for its NUL; with room 6 the result is 6 and the
    // item is refused.
    return n < 0 || size_t(n) >= room ? room : size_t(n);
}
}  // namespace

size_t MvObjectRef::format_to(char *p, size_t room)
{
    return twoIds(p, room, id(), referrer ? referrer->residual->id() : 0UL);
}

size_t MvObjectRef::format_from(char *p, size_t room)
{
    Observer *o = target ? target->observer : nullptr;
    return twoIds(p, room, id(), o ? o->residual->id() : 0UL);
}

ObjectRefs::~ObjectRefs() {}

// On failure the buffer may already hold earlier items, so its content must be ignored when null
// comes back. One item "1a;2b;" needs 8 bytes in all: 6, then the "0" and the NUL. The returned
// end lies just past that NUL.
char *ObjectRefs::format(char *p, size_t room, bool to)
{
    char *end = p + room;
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i)) {
        auto *r = static_cast<ObjectRef *>(static_cast<Ditem *>(i));
        size_t left = size_t(end - p);
        size_t n = to ? r->format_to(p, left) : r->format_from(p, left);
        if (n >= left)
            return nullptr;   // the list does not fit: refused, never cut
        p += n;
    }
    if (end - p < 2)
        return nullptr;
    *p++ = '0';
    *p++ = 0;
    return p;
}

char *ObjectRefs::format_to(char *p, size_t room) { return format(p, room, true); }
char *ObjectRefs::format_from(char *p, size_t room) { return format(p, room, false); }

// Entries are compared by pointer, so two index entries of the same object under different classes
// count as different targets.
bool ObjectRefs::include(rtm::ObserversIndex::Entry *e)
{
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
        if (static_cast<ObjectRef *>(static_cast<Ditem *>(i))->target == e)
            return true;
    return false;
}

// The page index.
ObjPages *ObjPages::searching_ = nullptr;

// The table's match is the exact one, or the address match while a lookup
// is under way: a lookup then reads the one bucket of its page.
int ObjPages::matches(void *entry, void *probe)
{
    // Follows the strcmp convention: 0 means a match and any other value lets the search go on.
    return searching_ ? matches_address(entry, probe) : matches_exactly(entry, probe);
}

ObjPages::ObjPages() : table_(matches, Buckets, hash, visit) {}

ObjPages::~ObjPages()
{
    // The table owns its entries but not the observers they point to, so only the entries are
    // freed.
    table_.scan([](void *e) { delete static_cast<Entry *>(e); });
}

int ObjPages::matches_exactly(void *a, void *b)
{
    auto *x = static_cast<Entry *>(a), *y = static_cast<Entry *>(b);
    // Both fields are compared because one page can hold several objects and one object can span
    // several pages.
    return !(x->observer == y->observer && x->page == y->page);
}

// Only the page is hashed, so all objects on a page share a bucket. Pages 5 and 1029 also share
// one, which is why the match functions must check further.
unsigned ObjPages::hash(void *e, unsigned size) { return unsigned(static_cast<Entry *>(e)->page % size); }

void ObjPages::visit(void *e)
{
    Observer *o = static_cast<Entry *>(e)->observer;
    printf("\nobject %p parent %p", reinterpret_cast<void *>(o->object()), static_cast<void *>(o->creation_parent));
}

// Without the deepest option the first containing object ends the search. With it, each candidate
// is noted and 1 is returned, so the whole bucket is read. Observers are dereferenced here, so one
// must leave the pages before it is freed.
int ObjPages::matches_address(void *entry, void *)
{
    ObjPages *self = searching_;
    Observer *o = static_cast<Entry *>(entry)->observer;
    if (!o->contains(self->key_address_))
        return 1;
    if (self->deepest_ == 0)
        return 0;
    // A candidate replaces the best one only when it descends from it in the creation tree; an
    // unrelated object covering the same address does not.
    if (!self->best_ || o->has_ancestor(self->best_->observer))
        self->best_ = static_cast<Entry *>(entry);
    return 1;
}

void ObjPages::add(Observer *o)
{
    if (o->object() == 0) {
        report_fault("objpages", __LINE__, "obs %p %s address 0", static_cast<void *>(o), o->residual->name);
        return;
    }
    long size = observer_class_size(o);
    if (size == 0)
        return;
    // Subtracting 1 gives the last byte, so an object ending on a page boundary does not claim the
    // next page. Address 0x10F0 with size 0x20 ends at 0x110F and gets pages 0x10 and 0x11.
    uintptr_t first = o->object() / PageSize, last = (o->object() + uintptr_t(size) - 1) / PageSize;
    for (uintptr_t p = first; p <= last; p++) {
        auto *e = new Entry{o, p};
        int status = table_.insert(e);
        if (status != 0) {
            report_fault("objpages", __LINE__, "status %d, obs %p %s (%s) %p %ld", status, static_cast<void *>(o),
                         o->residual->name, o->residual->class_name(), reinterpret_cast<void *>(o->object()),
                         long(p));
            // A refused entry is not held by the table and is freed here; the remaining pages are
            // still tried.
            delete e;
        }
    }
}

// The page range is worked out anew from the address and class size, so both must be the same as
// at add; otherwise entries stay behind or faults are logged.
void ObjPages::remove(Observer *o)
{
    long size = observer_class_size(o);
    if (size == 0)
        return;
    uintptr_t first = o->object() / PageSize, last = (o->object() + uintptr_t(size) - 1) / PageSize;
    for (uintptr_t p = first; p <= last; p++) {
        Entry key{o, p};
        auto *found = static_cast<Entry *>(table_.seek(&key));
        if (found) {
            // This acts on the position the seek just left, so no other table call may come
            // between them. The entry is freed only after it is unlinked.
            table_.remove_current();
            delete found;
        } else {
            report_fault("objpages", __LINE__, "failed find obs %p %s %s %lx %ld", static_cast<void *>(o),
                         o->residual->name, o->residual->class_name(), (unsigned long)o->object(), long(p));
        }
    }
}

Observer *ObjPages::lookup(uintptr_t a, int deepest)
{
    deepest_ = deepest;
    best_ = nullptr;
    key_address_ = a;
    // Switches the table's comparison to address matching, so the lookup's inputs must be in place
    // before this. It is cleared right after the seek because add and remove depend on exact
    // matching.
    searching_ = this;
    Entry key{nullptr, a / PageSize};
    auto *found = static_cast<Entry *>(table_.seek(&key));
    searching_ = nullptr;
    // In this mode the comparison never reports a match, so the seek's own result is of no use and
    // the answer is the entry gathered on the way, or null.
    if (deepest)
        found = best_;
    return found ? found->observer : nullptr;
}

// Counts entries rather than objects: an object that spans two pages adds 2.
size_t ObjPages::entries() const
{
    size_t n = 0;
    const_cast<Htable &>(table_).scan1([](void *, void *c) { ++*static_cast<size_t *>(c); }, &n);
    return n;
}

void ObjPages::print() { table_.inorder(); }
