// Object records and their collection.
#include "model/apdobj.h"

#include "model/apdclass.h"
#include "model/apdfposn.h"

#include <cstdlib>

namespace {
const ApdShape kObjects = {APD_OBJECT, -1, APD_OBJECT, "apdobj", "object", "Objects are ...\n", false};

}  // namespace

ApdObject::ApdObject(Sp<ApdClass> cls, const char *name, int instance, int memory_type, int has_constructor,
                     int state, Sp<ApdObject> creation_parent, Sp<ApdObject> reference_parent,
                     ApdObjects *creation_children, ApdObjects *reference_children, long long id, long type)
    : ApdThing(id, type), nameD(apd_strdup(name)), instanceD(instance), memory_typeD(memory_type),
      has_constructorD(has_constructor), stateD(state), classD(cls), creation_parentD(creation_parent),
      reference_parentD(reference_parent), creation_childrenD(creation_children),
      reference_childrenD(reference_children) {}

ApdObject::ApdObject(const ApdPlaceholder &p) : ApdThing(p) {}

// Returns the key of a text, not the text itself. Values without a case of their own, such as 0
// and 5, share the TEMPORARY_TYPE_TXT key.
const char *ApdObject::memory_type_key(int memory_type) {
    switch (memory_type) {
    case 1: return "HEAP_TYPE_TXT";
    case 2: return "AUTOMATIC_TYPE_TXT";
    case 3: return "STATIC_TYPE_TXT";
    case 4: return "AGGREGATE_TYPE_TXT";
    case 6: return "BASE_TYPE_TXT";
    default: return "TEMPORARY_TYPE_TXT";
    }
}

ApdObject::~ApdObject() {
    ::free(nameD);
    // Both child collections belong to this object, whether they came in through the constructor
    // or were made by add_child. The parents are only handles and are not deleted here.
    delete creation_childrenD;
    delete reference_childrenD;
}

// A missing list and an empty one both count as 0, and add_child and remove_child rely on that.
int ApdObject::no_of_children(int view) const {
    ApdObjects *c = children(view);
    return c ? c->count() : 0;
}

void ApdObject::add_child(Sp<ApdObject> child, int view) {
    if (no_of_children(view) != 0) {
        // ApdObjects::add ignores an object already in the list, so adding the same child twice
        // leaves one entry. The 0 skips sorting, so new children go to the end.
        tree(view)->add(child, 0);
        return;
    }
    // The list may be null or empty at this point. Deleting null does nothing and an empty list is
    // freed, so in both cases a new list of exactly one slot takes its place.
    delete tree(view);
    auto *one = new ApdObjects(1);
    one->set(child, 0);
    tree(view) = one;
}

void ApdObject::remove_child(Sp<ApdObject> child, int view) {
    if (no_of_children(view) > 1) {
        tree(view)->remove(child);
        return;
    }
    delete tree(view);
    // tree(view) refers to the field itself, so it has to be nulled after the delete;
    // children(view) then reports no list instead of a freed one.
    tree(view) = nullptr;
}

// Gives 1 only if there are children, each of memory type 4 or 6, and each child that has a list
// passes the same test. Children of types 4 and 6 without lists give 1; one more child of type 1
// makes it 0. An object without children gives 0.
int ApdObject::children_not_heaps(int view) {
    ApdObjects *c = children(view);
    if (!c || c->count() == 0)
        return 0;
    // The hold covers the whole walk, recursion included, because c belongs to this object and is
    // read again on every pass.
    ApdBusy hold(this);
    for (int i = 0; i < c->count(); ++i) {
        ApdObject *child = c->object(i).operator->();
        if (child->memory_type() != 4 && child->memory_type() != 6)
            return 0;
        if (child->children(view) && !child->children_not_heaps(view))
            return 0;
    }
    return 1;
}

// Searches the tree below this object depth first and stops at the first hit. The object's own
// state is not counted, only that of its descendants, so without children the answer is 0.
int ApdObject::children_deleted_while_active(int view) {
    ApdObjects *c = children(view);
    if (!c)
        return 0;
    ApdBusy hold(this);
    for (int i = 0; i < c->count(); ++i) {
        ApdObject *child = c->object(i).operator->();
        if (child->deleted_while_active() || child->children_deleted_while_active(view))
            return 1;
    }
    return 0;
}

// The handle, its known flag and the query go to apd_position together; wheredeleted() works the
// same way with its own pair of fields.
Sp<ApdFilePosn> &ApdObject::wherecreated() {
    return apd_position(this, wherecreatedD, wherecreated_knownD,
                        [this](ApdStore *s) { return s->ApdGetWhereCreated(Sp<ApdObject>(idD, APD_OBJECT)); });
}

Sp<ApdFilePosn> &ApdObject::wheredeleted() {
    return apd_position(this, wheredeletedD, wheredeleted_knownD,
                        [this](ApdStore *s) { return s->ApdGetWhereDeleted(Sp<ApdObject>(idD, APD_OBJECT)); });
}

void ApdObject::dump(FILE *f) {
    fputs("Object:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tinstanceD = %d\n", instanceD);
    fprintf(f, "\tmemory_typeD = %d\n", memory_typeD);
    fprintf(f, "\thas_constructorD = %d\n", has_constructorD);
    fprintf(f, "\tstateD = %d\n", stateD);
    // Parents are printed by id only. The child lists are dumped further down, so following the
    // parents as well could go round in circles.
    apd_dump_id(f, "creation_parentD", creation_parentD.id());
    apd_dump_id(f, "reference_parentD", reference_parentD.id());
    // The flag is tested in place of calling wherecreated(), so a dump shows what is already known
    // and starts no query.
    if (wherecreated_knownD)
        wherecreatedD.peek()->dump(f);
    else
        fputs("\twherecreatedD = 0\n", f);
    if (wheredeleted_knownD)
        wheredeletedD.peek()->dump(f);
    else
        fputs("\twheredeletedD = 0\n", f);
    if (creation_childrenD) {
        fputs("Creation children...\n", f);
        creation_childrenD->dump(f);
    } else {
        fputs("\tcreation_children = 0\n", f);
    }
    if (reference_childrenD) {
        fputs("Reference children...\n", f);
        reference_childrenD->dump(f);
    } else {
        fputs("\treference_childrenD = 0\n", f);
    }
    fputs("\n", f);
}

ApdObjects::ApdObjects(int n) : ApdCollection(n, &kObjects) {}

ApdObjects::ApdObjects(ApdObjects *other) : ApdCollection(other, &kObjects, -1, -1) {}

// The type is taken from the record, since ApdObject's constructor accepts one; APD_OBJECT stands
// in when the record is null.
void ApdObjects::initialise(ApdObject *rec, int i) { seat(rec, i, rec ? rec->thing_type() : APD_OBJECT, false); }

// An object already present is left where it is, and in that case the list is not sorted either,
// even if sort is set.
void ApdObjects::add(Sp<ApdObject> obj, int sort) {
    if (index_of(obj) >= 0)
        return;
    append(obj);
    if (sort)
        sortbynameinstance();
}

// Removing an object that is not in the list does nothing.
void ApdObjects::remove(Sp<ApdObject> obj) {
    if (index_of(obj) < 0)
        return;
    remove_id(obj->id());
}

void ApdObjects::sortbynameinstance() {
    sort_by([](ApdObject *a, ApdObject *b) {
        int c = apd_strcmp(a->name(), b->name());
        // Instances are compared as numbers, so among equal names instance 2 comes before instance
        // 10.
        return c != 0 ? c : a->instance() - b->instance();
    });
}
