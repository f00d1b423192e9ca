// The observer model: one Observer per object the engine knows, with the
// residual record that outlives it, the creation and reference trees, the
// live and zombie lists, the page index from addresses to observers and
// the reference lists the object requests answer with.
#pragma once

#include "rtrecord.h"
#include "rttypes.h"

#include "navbase/dlist.h"
#include "navbase/dll.h"

#include <cstdint>
#include <vector>

class Class;
class Function;
class Obuff;
class Observer;
class ReplayObservers;
class AutoObservers;
class ActiveReferencesFrom;
class ActiveReferencesTo;
class Mdesc;
class SourceFile;
class GString;
struct DataMDesc;
struct Line;

enum : unsigned {
    RO_CLASS_DISPLAY = 0x001,
    RO_ON_STACK = 0x004,
    RO_CREATION_CHILDREN = 0x008,
    RO_REFERENCE_CHILDREN = 0x010,
    RO_ZOMBIE = 0x020,
    RO_DESTROYED = 0x040,
    RO_NO_REPLAY = 0x080,
    RO_FORMATTED = 0x100,
    RO_NOTIFIED = 0x200,
};

class ResidualObserver : public RtRecord {
public:
    ResidualObserver() : RtRecord(RtKind::Residual) {}
    const char *name = "NotSet";
    Class *cls = nullptr;
    int instance = 0;
    uintptr_t object = 0;
    int creation_type = 0;
    int creation_level = 0;
    Observer *observer = nullptr;
    unsigned flags = 0;

    int state() const;
    void format_data(Obuff *b);
    void format_parents(Obuff *b);
    void format_children(Obuff *b);
    void list_format(Obuff *b);
    void format(Obuff *b);
    void format(Obuff *b, ResidualObserver *cparent, ResidualObserver *rparent);
    unsigned long class_id() const;
    const char *class_name() const;

    std::string owned_name;   // backs `name` once it is set from a text
    void set_name(const char *text);
};

class Observer : public Ditem {
public:
    Observer(Function *f, uintptr_t object, Class *c);
    explicit Observer(Class *c);
    ~Observer() override;
    // The owning list lets go of the observer (the next run begins).
    void delete_item() override;

    uintptr_t object() const { return residual->object; }
    bool contains(uintptr_t a) const;
    int has_base_object(uintptr_t a) const;
    bool has_ancestor(const Observer *o) const;
    bool has_reference_ancestor(const Observer *o) const;
    Observer *first_known_ancestor();
    Observer *real_object();
    void add_child(Observer *c);
    void add_ref_child(Observer *c);
    void remove_child(Observer *c);
    void remove_ref_child(Observer *c);
    bool has_ref_child(Observer *c) const;
    void add_reference(uintptr_t a, Class *c);
    void remove_reference(uintptr_t a, Class *c);
    void set_default_name();
    void format_parents(Obuff *b);
    void format_children(Obuff *b);
    void list_format(Obuff *b) { residual->list_format(b); }
    void format(Obuff *b) { residual->format(b); }
    // The references this object holds through its pointer members.
    void references_from(class ObjectRefs *refs);
    // The references this object holds to the target.
    void references_to(Observer *target, class ObjectRefs *refs);
    Observer *first_known_rancestor();

    // Deletion: always destroy1() then destroy2(). The observer is freed at
    // once, or kept as a zombie until its last child has gone.
    void destroy1();
    void destroy2();
    void zombie_destroy1();
    void zombie_destroy2();
    void zombie_delete_check();
    // The frame at that depth of the current stack (0 the top), or m, owns
    // this automatic object or temporary.
    void set_scope(int depth);
    void set_scope(Mdesc *m);

    // Reference parents and active references.
    bool process_possible_reference_change(uintptr_t address, uintptr_t value);
    void process_reference_change(const DataMDesc &d, uintptr_t value);
    void set_new_parent();
    bool graphically_ok_to_parent(Observer *child);
    void reparent_to(Observer *p);
    // False (and a fault line) when p is the object itself.
    bool set_reference_parent(Observer *p);

    // The source line of a code position; false with the reason in `why`.
    bool find_call_posn(uint16_t segment, uintptr_t address, const char *label, SourceFile **file, Line **line,
                        GString *why);

    ResidualObserver *residual;
    Function *creator = nullptr;
    uint16_t creation_segment = 0;
    uintptr_t creation_address = 0;
    uint16_t deletion_segment = 0;
    uintptr_t deletion_address = 0;
    uint16_t deletion2_segment = 0;
    uintptr_t deletion2_address = 0;
    Observer *creation_parent = nullptr;
    std::vector<Observer *> creation_children;
    std::vector<Observer *> reference_children;
    std::vector<rtm::ObserversIndex::Entry *> object_index;
    AutoObservers *scope = nullptr;
    Observer *reference_parent = nullptr;
    ActiveReferencesFrom *references_from_list = nullptr;
    ActiveReferencesTo *references_to_list = nullptr;
    int curr_children = 0;
    int ref_children = 0;

private:
    void create(Function *creator, Class *c, uintptr_t object);
};

class Observers : public Dlist {
public:
    ~Observers() override;
    bool valid_observer(const Observer *o);
    Observer *object_which_contains(uintptr_t a);
    void copy_for_replay(ReplayObservers *r);
    void print_list(Obuff *b, const char *class_name);
    void add(Observer *o) { insert(o); }
    // The references every other live object holds to the target.
    void references_to(Observer *target, class ObjectRefs *refs);
};

// One reference to an object, held in a member variable of another.
class ObjectRef : public Ditem, public RtRecord {
public:
    ObjectRef(Observer *referrer, rtm::ObserversIndex::Entry *target)
        : RtRecord(RtKind::ObjectRef), referrer(referrer), target(target),
          referrer_record(referrer ? referrer->residual : nullptr) {}
    void delete_item() override { delete this; }
    virtual size_t format_to(char *p, size_t room);
    virtual size_t format_from(char *p, size_t room);
    Observer *referrer;
    rtm::ObserversIndex::Entry *target;
    // The referrer's record, which outlives it: a reference asked about
    // after its object has gone still names it.
    ResidualObserver *referrer_record;
};

class MvObjectRef : public ObjectRef {
public:
    MvObjectRef(Observer *referrer, rtm::ObserversIndex::Entry *target, void *member)
        : ObjectRef(referrer, target), member(member) {}
    size_t format_to(char *p, size_t room) override;
    size_t format_from(char *p, size_t room) override;
    void *member;
};

class ObjectRefs : public Dlist {
public:
    ~ObjectRefs() override;
    void add(ObjectRef *r) { append(r); }
    // Every item's form, then "0" and a NUL, within `room` bytes. The end
    // of what was written, or nullptr when the list does not fit.
    char *format_to(char *p, size_t room);
    char *format_from(char *p, size_t room);
    bool include(rtm::ObserversIndex::Entry *e);

private:
    char *format(char *p, size_t room, bool to);
};

// Pages of 256 bytes to the observers whose objects overlap them.
class ObjPages {
public:
    ObjPages();
    ~ObjPages();
    void add(Observer *o);
    void remove(Observer *o);
    Observer *lookup(uintptr_t a, int deepest);
    void print();
    static constexpr unsigned PageSize = 256;
    static constexpr unsigned Buckets = 1024;
    // Entries of one page's bucket, oldest first (for the tests).
    size_t entries() const;

private:
    struct Entry {
        Observer *observer;
        uintptr_t page;
    };
    Htable table_;
    int deepest_ = 0;
    Entry *best_ = nullptr;
    uintptr_t key_address_ = 0;
    static int matches(void *entry, void *probe);
    static int matches_exactly(void *a, void *b);
    static int matches_address(void *a, void *b);
    static unsigned hash(void *e, unsigned size);
    static void visit(void *e);
    static ObjPages *searching_;
};

// Class size of an observer's class, 0 when it has none.
long observer_class_size(const Observer *o);

extern Observers *observers;
extern Observers *zobservers;
extern Observer *global_observer;
extern ObjPages *objpages;
