// Active references: a pointer member of one observed object that holds the
// address of another. Each is a pair of items, one in the referring
// object's "references from" list and one in the target's "references to"
// list, and may make the referring object the target's reference parent
// (the object under which the navigator shows it).
#pragma once

#include "rttypes.h"

#include "navbase/dlist.h"

#include <cstdint>
#include <utility>
#include <vector>

class Class;
class MemberVariable;
class Observer;

// A member of an object's class: the member variable and the byte offset of
// the word within it (non-zero for an element of an array member). Two
// descriptors are the same member when both words are equal.
struct DataMDesc {
    MemberVariable *member = nullptr;
    long element = 0;
    bool operator==(const DataMDesc &o) const { return member == o.member && element == o.element; }
};

// The member of class c at a byte offset of one of its objects: own
// members, then non-virtual bases by their offset. False when none.
bool find_member_variable(Class *c, DataMDesc &d, long offset);
// The run-time type of a member. The program database keeps members' types
// as texts; a debug-type reader tells the model the real ones here. Null
// when the type is not known.
rtm::DType *member_type(const MemberVariable *m);
void set_member_type(const MemberVariable *m, const rtm::DType &type);
void forget_member_types();
// The class a pointer (or reference) type points at, or null.
Class *class_pointed_to(rtm::DType *t);

// The traced program wrote `value` into the word at `address`: when the
// word is a pointer member of an observed object (the deepest that holds
// it), the object's references follow. Whether the write concerns
// references.
bool monitor_memory_write(uintptr_t address, uintptr_t value);

// Switches of the controller's settings word that steer reference parents.
enum : unsigned {
    REF_MAINTAIN_FIRST_VALID = 0x1,   // options file "maintain_first_valid_ref"
    REF_LREF = 0x10,                  // configure "LRef"
    REF_MOVE_ON_DELETE = 0x20,        // configure "MovRefOnDel"
    REF_LEVEL_ONE = 0x200,            // configure "RefLevel" with "1"
};
bool reference_setting(unsigned bit);

class ActiveReference : public Ditem {
public:
    ActiveReference() { data = this; }
    void delete_item() override { delete this; }
};

class ActiveReferenceFrom : public ActiveReference {
public:
    ActiveReferenceFrom(Observer *source, const DataMDesc &d, Observer *target)
        : source(source), member(d), target(target) {}
    // Links the pair into both lists, then may make the source the target's
    // reference parent.
    void create_link();
    // Undoes the pair and gives the target a new parent when this one made
    // its present one.
    void delete_link();
    // Takes both halves out of their lists; answers the target's half.
    class ActiveReferenceTo *unlink();
    void make_possible_parent_ref();
    void make_parent_ref();
    void break_possible_parent_ref();

    Observer *source;
    DataMDesc member;
    Observer *target;
};

class ActiveReferenceTo : public ActiveReference {
public:
    explicit ActiveReferenceTo(ActiveReferenceFrom *from) : from(from) {}
    ActiveReferenceFrom *from;
};

class ActiveReferences : public Dlist {
public:
    void add(ActiveReference *r)
    {
        append(r);
        count++;
    }
    void remove(ActiveReference *r)
    {
        dll_remove(r);
        count--;
    }
    template <class T, class F> T *first_that(F pred)
    {
        for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
            if (T *r = static_cast<T *>(static_cast<Ditem *>(i)); pred(r))
                return r;
        return nullptr;
    }
    int count = 0;
};

class ActiveReferencesFrom : public ActiveReferences {
public:
    ActiveReferenceFrom *find(const DataMDesc &d);
    ActiveReferenceFrom *find(const Observer *target);
    // The object is being deleted: every target forgets its half.
    void unlink_all();
    // The items that are still linked (deleted with the observer otherwise).
    std::vector<ActiveReferenceFrom *> items();
};

class ActiveReferencesTo : public ActiveReferences {
public:
    ActiveReferenceTo *find(const ActiveReferenceFrom *f);
    // The first referring object that may parent the target takes it; null
    // when none may.
    Observer *set_new_parent();
    // The object is being deleted: every referring object forgets its half.
    void unlink_all();
    // The reference that made the present reference parent; only compared.
    const ActiveReferenceFrom *parent_ref = nullptr;
};

// The objects of interest for one reparenting check: (address, class) of
// each object that the checked object's members refer to.
class AutoObjectRefs {
public:
    void add(uintptr_t address, Class *c) { items.emplace_back(address, c); }
    void check_reparent(rtm::ObserversIndex::Entry *e);
    std::vector<std::pair<uintptr_t, Class *>> items;
};
