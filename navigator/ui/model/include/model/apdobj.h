// Object records (types 11 and 12): an object of the running program with
// its class, memory and life state, and its places in the creation and the
// reference trees (view 0 creation, any other view reference).
#pragma once

#include "model/apdthings.h"

// Represents a program object as a node in two separate trees, one for creation and one for
// references, with a view number choosing between them. Parents are handles and children are
// collections, and the two directions are stored separately, so a change of place has to be made
// on both sides. Life state is a single number that the deleted predicates decode.
class ApdClass;
class ApdFilePosn;
class ApdObjects;

class ApdObject : public ApdThing {
public:
    // The type is an argument because an object may be cached under 11 or 12, and a lookup must
    // use the same one to find it.
    ApdObject(Sp<ApdClass> cls, const char *name, int instance, int memory_type, int has_constructor, int state,
              Sp<ApdObject> creation_parent, Sp<ApdObject> reference_parent, ApdObjects *creation_children,
              ApdObjects *reference_children, long long id, long type);
    explicit ApdObject(const ApdPlaceholder &p);
    ~ApdObject() override;
    void dump(FILE *f) override;

    const char *name() const { return nameD; }
    int instance() const { return instanceD; }
    int memory_type() const { return memory_typeD; }
    // The text-table key that names the memory type (heap 1, automatic 2,
    // static 3, aggregate 4, base 6; temporary for 0, 5 and any other).
    static const char *memory_type_key(int memory_type);
    int has_constructor() const { return has_constructorD; }
    int state() const { return stateD; }
    int marked() const { return markedD; }
    Sp<ApdClass> &classp() { return classD; }
    Sp<ApdObject> &parent(int view) { return view == 0 ? creation_parentD : reference_parentD; }
    // Changes this side alone: the old and new parents' child lists need remove_child() and
    // add_child() with a non-zero view.
    void set_reference_parent(Sp<ApdObject> parent) { reference_parentD = parent; }
    // May be null when the object has no list for that view.
    ApdObjects *children(int view) const { return view == 0 ? creation_childrenD : reference_childrenD; }
    int no_of_children(int view) const;
    void add_child(Sp<ApdObject> child, int view);
    void remove_child(Sp<ApdObject> child, int view);
    // Overwrites the whole state, so a previous 2 to 5, with its detail about activity or
    // children, is lost.
    void set_deleted() { stateD = 1; }
    void set_marked() { markedD = 1; }
    // True for state 1 alone. State 4, for example, gives deleted() false, deleted_with_children()
    // true, view 0 true and view 1 false; state 5 is true for both views.
    int deleted() const { return stateD == 1; }
    int deleted_while_active() const { return stateD == 2; }
    int deleted_with_children() const { return stateD >= 3 && stateD <= 5; }
    int deleted_with_creation_children() const { return stateD == 4 || stateD == 5; }
    int deleted_with_reference_children() const { return stateD == 3 || stateD == 5; }
    int deleted_with_children(int view) const {
        return view == 0 ? deleted_with_creation_children() : deleted_with_reference_children();
    }
    int children_not_heaps(int view);
    int children_deleted_while_active(int view);
    // May answer the shared empty handle of apd_no_position() if this record is replaced in the
    // cache during the engine request.
    Sp<ApdFilePosn> &wherecreated();
    Sp<ApdFilePosn> &wheredeleted();

private:
    // Answers the field itself by reference, so code in the class can store a new list where there
    // was none.
    ApdObjects *&tree(int view) { return view == 0 ? creation_childrenD : reference_childrenD; }
    char *nameD = nullptr;
    int instanceD = 0;
    int memory_typeD = 0;
    int has_constructorD = 0;
    int stateD = 0;
    int markedD = 0;
    Sp<ApdClass> classD;
    Sp<ApdObject> creation_parentD;
    Sp<ApdObject> reference_parentD;
    Sp<ApdFilePosn> wherecreatedD;
    int wherecreated_knownD = 0;
    Sp<ApdFilePosn> wheredeletedD;
    int wheredeleted_knownD = 0;
    ApdObjects *creation_childrenD = nullptr;
    ApdObjects *reference_childrenD = nullptr;
};

class ApdObjects : public ApdCollection<ApdObject> {
public:
    explicit ApdObjects(int n);
    // A copy: same records, empty null handle.
    explicit ApdObjects(ApdObjects *other);
    Sp<ApdObject> &object(int i) { return element(i); }
    void initialise(ApdObject *rec, int i);
    void add(Sp<ApdObject> obj, int sort);
    void remove(Sp<ApdObject> obj);
    void sortbynameinstance();
};
