// Class records, base-class entries and their collections.
#include "model/apdclass.h"

#include "model/apdclust.h"
#include "model/apdfposn.h"
#include "model/apdfunc.h"
#include "model/apdmemb.h"
#include "model/apdobj.h"

#include "views/vcollect.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Keeps what is known about classes and their inheritance, and asks the store for the rest when an
// accessor needs it. A class record starts with plain attributes; members, functions, objects and
// positions are queried by the record's id and stored in its fields. Base-class entries name a
// class by id, and the class collection turns them round into lists of derived classes, which
// counting and flattening then walk recursively. Each record deletes the lists it holds, so
// relatives are passed between records as copies. Derived lists must be in place before children
// are first counted, because that count is kept.
const ApdShape kClasses = {APD_CLASS, -1, APD_CLASS, "apdclass", "classp", "Classes are ...\n", false};
const ApdShape kBaseClasses = {APD_BASECLASS, -1, APD_BASECLASS, "apdclass", "baseclass", "Base Classes are ...\n",
                               false};

}  // namespace

// A cluster_id of 0 means the cluster is not known yet. The definition has three states: an id of
// 0 or more is a known position, kNoDefn is a known absence, and any other negative value leaves
// defn_knownD unset so that defn() can still ask the store. All four patterns start as "*".
ApdClass::ApdClass(const char *name, long long cluster_id, int level, int included, int excluded_mfs,
                   long long defn_id, long long id, int anonymous)
    : ApdThing(id, APD_CLASS), nameD(apd_strdup(name)), levelD(level), includedD(included),
      excluded_mfsD(excluded_mfs), clusterD(cluster_id, APD_CLUSTER), cluster_knownD(cluster_id != 0),
      own_functions_patternD(apd_strdup("*")), full_functions_patternD(apd_strdup("*")),
      own_members_patternD(apd_strdup("*")), full_members_patternD(apd_strdup("*")), anonymousD(anonymous) {
    if (defn_id >= 0) {
        defnD = Sp<ApdFilePosn>(defn_id, APD_FILEPOSN);
        defn_knownD = 1;
    } else if (defn_id == kNoDefn) {
        defn_knownD = 1;   // known: no position, the handle stays empty
    }
}

ApdClass::ApdClass(const ApdPlaceholder &p)
    : ApdThing(p), own_functions_patternD(apd_strdup("*")), full_functions_patternD(apd_strdup("*")),
      own_members_patternD(apd_strdup("*")), full_members_patternD(apd_strdup("*")) {}

// The record owns all seven lists and deletes them here, so a list pointer obtained from an
// accessor is good only while the record lives.
ApdClass::~ApdClass() {
    ::free(nameD);
    delete own_membersD;
    delete full_membersD;
    delete own_functionsD;
    delete full_functionsD;
    delete objectsD;
    delete derivedclassesD;
    delete baseclassesD;
    ::free(own_functions_patternD);
    ::free(full_functions_patternD);
    ::free(own_members_patternD);
    ::free(full_members_patternD);
}

// Differs from full_members() only in the last query argument, 0 here and 1 there. Each of the two
// has its own list and pattern field, so asking for one does not displace the other's result.
ApdMembers *ApdClass::own_members(const char *pattern) {
    return apd_kept_list(this, own_membersD, own_members_patternD, pattern,
                         [this](ApdStore *s, const char *p) { return s->ApdGetMembers(p, Sp<ApdClass>(idD, APD_CLASS), 0); });
}

ApdMembers *ApdClass::full_members(const char *pattern) {
    return apd_kept_list(this, full_membersD, full_members_patternD, pattern,
                         [this](ApdStore *s, const char *p) { return s->ApdGetMembers(p, Sp<ApdClass>(idD, APD_CLASS), 1); });
}

ApdFunctions *ApdClass::own_functions(const char *pattern) {
    return apd_kept_list(this, own_functionsD, own_functions_patternD, pattern,
                         [this](ApdStore *s, const char *p) { return s->ApdGetFunctions(p, Sp<ApdClass>(idD, APD_CLASS), 0); });
}

ApdFunctions *ApdClass::full_functions(const char *pattern) {
    return apd_kept_list(this, full_functionsD, full_functions_patternD, pattern,
                         [this](ApdStore *s, const char *p) { return s->ApdGetFunctions(p, Sp<ApdClass>(idD, APD_CLASS), 1); });
}

// Unlike the member and function lists, the object list is thrown away and fetched again on every
// call. A pointer returned by an earlier call is therefore dead after the next one, and without a
// store the result is null.
ApdObjects *ApdClass::objects() {
    delete objectsD;
    objectsD = nullptr;
    ApdStore *s = apd_store();
    if (!s)
        return nullptr;
    ApdBusy hold(this);
    ApdObjects *got = s->ApdGetObjects(Sp<ApdClass>(idD, APD_CLASS));
    // Test this before touching any field: once the record is orphaned during the fetch, only the
    // local result may be used, and it has to be deleted here because nobody else holds it.
    if (hold.orphaned()) {
        delete got;
        return nullptr;
    }
    // A nested call made during the fetch may have filled objectsD already. That list stays, since
    // its pointer may have been handed out, and the later duplicate is dropped.
    if (objectsD)
        delete got;
    else
        objectsD = got;
    return objectsD;
}

Sp<ApdFilePosn> &ApdClass::file() {
    return apd_position(this, fileD, file_knownD,
                        [this](ApdStore *s) { return s->ApdGetFile(Sp<ApdClass>(idD, APD_CLASS)); });
}

Sp<ApdFilePosn> &ApdClass::defn() {
    return apd_position(this, defnD, defn_knownD,
                        [this](ApdStore *s) { return s->ApdGetDefn(Sp<ApdClass>(idD, APD_CLASS)); });
}

// The value -1 marks a count not taken yet. The tree is walked on the first call and the total is
// kept from then on.
int ApdClass::no_of_children() {
    if (no_of_childrenD == -1)
        no_of_childrenD = count_children();
    return no_of_childrenD;
}

// Counts all descendants, not just direct children: each derived class adds itself plus its own
// count. If A has B and C, and B has D, then B gives 1 + 1, C gives 1 + 0, and A returns 3. A
// class reached through two bases is counted once for each path.
int ApdClass::count_children() {
    if (!derivedclassesD)
        return 0;
    int n = 0;
    for (int i = 0; i < derivedclassesD->count(); ++i)
        n += 1 + derivedclassesD->classp(i)->count_children();
    return n;
}

// Writes this class and then its descendants in preorder, with *position as the next free index
// shared by the whole recursion. For A with children B and C, and D under B, a start at 0 gives A
// 0, B 1, D 2, C 3. Only the outermost call can receive a null list; it makes one with room for
// itself and all descendants, and the caller takes the returned list.
ApdClasses *ApdClass::get_class_and_all_children(ApdClasses *list, int *position) {
    if (!list)
        list = new ApdClasses(no_of_children() + 1);
    list->set(Sp<ApdClass>(idD, APD_CLASS), *position);
    ++*position;
    if (derivedclassesD)
        for (int i = 0; i < derivedclassesD->count(); ++i)
            derivedclassesD->classp(i)->get_class_and_all_children(list, position);
    return list;
}

// Replaces the old list even when records is null or empty, which leaves the field null rather
// than pointing to an empty list. The collection object itself remains the caller's to delete.
void ApdClass::set_derivedclasses(VOrdCollect *records) {
    delete derivedclassesD;
    derivedclassesD = nullptr;
    if (!records || records->count() == 0)
        return;
    auto *list = new ApdClasses(records->count());
    derivedclassesD = list;
    for (int i = 0; i < records->count(); ++i)
        list->initialise(dynamic_cast<ApdClass *>(records->idAt(i)), i, 0);
}

// Each entry is copied because both classes delete their own lists. The old list goes first, so
// other must not be the list this class already holds.
void ApdClass::copy_derivedclasses(ApdClasses *other) {
    delete derivedclassesD;
    derivedclassesD = nullptr;
    if (!other || other->count() == 0)
        return;
    auto *list = new ApdClasses(other->count());
    derivedclassesD = list;
    for (int i = 0; i < other->count(); ++i)
        list->initialise(other->classp(i)->copy(), i, 0);
}

void ApdClass::copy_baseclasses(ApdBaseClasses *other) {
    delete baseclassesD;
    baseclassesD = nullptr;
    if (!other || other->count() == 0)
        return;
    auto *list = new ApdBaseClasses(other->count());
    baseclassesD = list;
    for (int i = 0; i < other->count(); ++i)
        list->initialise(other->baseclass(i)->copy(), i);
}

void ApdClass::clear_derivedclasses() {
    delete derivedclassesD;
    derivedclassesD = nullptr;
}

void ApdClass::clear_baseclasses() {
    delete baseclassesD;
    baseclassesD = nullptr;
}

void ApdClass::set_cluster(Sp<ApdCluster> cluster) {
    clusterD = cluster;
    cluster_knownD = 1;
}

// Duplicates the plain attributes under the same id, but none of the lists, patterns or the file
// position. The cluster and definition are turned back into the constructor's codes: 0 for an
// unknown cluster, and for the definition kDefnUnknown, a position id, or kNoDefn when the known
// handle holds no position.
ApdClass *ApdClass::copy() {
    return new ApdClass(nameD, cluster_knownD ? clusterD.id() : 0, levelD, includedD, excluded_mfsD,
                        !defn_knownD ? kDefnUnknown : defnD.type() == APD_FILEPOSN ? defnD.id() : kNoDefn, idD,
                        anonymousD);
}

// Reads the fields directly instead of the accessors, so dumping does not set off queries; a list
// that was not loaded prints as 0.
void ApdClass::dump(FILE *f) {
    fputs("Class:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tincludedD = %d\n", includedD);
    fprintf(f, "\tlevelD = %d\n", levelD);
    fprintf(f, "\texcluded_mfsD = %d\n", excluded_mfsD);
    fprintf(f, "\tno_of_childrenD = %d\n", no_of_childrenD);
    auto list = [f](ApdThings *l, const char *absent) {
        if (l)
            l->dump(f);
        else
            fputs(absent, f);
    };
    list(own_membersD, "\town_membersD = 0\n");
    list(full_membersD, "\tfull_membersD = 0\n");
    list(own_functionsD, "\town_functionsD = 0\n");
    list(full_functionsD, "\tfull_functionsD = 0\n");
    list(objectsD, "\tobjectsD = 0\n");
    list(derivedclassesD, "\tderivedclassesD = 0\n");
    list(baseclassesD, "\tbaseclassesD = 0\n");
    if (file_knownD)
        fileD.peek()->dump(f);
    else
        fputs("\tfileD = 0\n", f);
    if (defn_knownD)
        defnD.peek()->dump(f);
    else
        fputs("\tdefnD = 0\n", f);
    if (cluster_knownD)
        clusterD.peek()->dump(f);
    else
        fputs("\tclusterD = 0\n", f);
    fputs("\n", f);
}

// The entry shares its id with the class it refers to. That is why classp().id() can be matched
// against class ids, and why copy() needs only the protection and the id.
ApdBaseClass::ApdBaseClass(int protection, long long id)
    : ApdThing(id, APD_BASECLASS), classD(id, APD_CLASS), protectionD(protection) {}

ApdBaseClass::ApdBaseClass(const ApdPlaceholder &p) : ApdThing(p) {}

ApdBaseClass *ApdBaseClass::copy() { return new ApdBaseClass(protectionD, idD); }

void ApdBaseClass::dump(FILE *f) {
    fputs("Base Class:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", classD.peek()->name());
    fprintf(f, "\tprotectionD = %d\n", protectionD);
}

ApdClasses::ApdClasses(int n) : ApdCollection(n, &kClasses) {}

void ApdClasses::initialise(ApdClass *rec, int i, int fresh) { seat(rec, i, APD_CLASS, fresh != 0); }

// Moves knowledge from an old record to its replacement. Only a non-zero level and lists that
// exist are taken over, so empty values in old do not wipe out what rec already has.
void ApdClasses::carry_over(ApdClass *old, ApdClass *rec) {
    if (old->level() != 0)
        rec->set_level(old->level());
    if (old->derivedclasses())
        rec->copy_derivedclasses(old->derivedclasses());
    if (old->baseclasses())
        rec->copy_baseclasses(old->baseclasses());
}

// Inverts the base-class links. With A at 0, B at 1 based on A, and C at 2 based on A and B, the
// kits become {B, C}, {C} and {}. Bases that are not in this collection are skipped.
void ApdClasses::set_derivedclasses() {
    // First index of every id, as a linear index_of would find it.
    std::unordered_map<long long, int> first;
    for (int i = 0; i < countD; ++i)
        first.emplace(rec(slotsD[i])->id(), i);
    std::vector<VOrdCollect *> kits(size_t(countD > 0 ? countD : 0));
    for (auto &k : kits)
        k = new VOrdCollect;
    for (int i = 0; i < countD; ++i) {
        ApdClass *c = rec(slotsD[i]);
        ApdBaseClasses *bases = c->baseclasses();
        if (!bases)
            continue;
        // A class with several bases lands in several kits, so each kit gets a separate copy; one
        // shared record would end up in more than one list.
        for (int j = 0; j < bases->count(); ++j) {
            auto it = first.find(bases->baseclass(j)->classp().id());
            if (it != first.end())
                kits[size_t(it->second)]->add(c->copy());
        }
    }
    // Every class is visited, including those with an empty kit, so that derived lists left from
    // an earlier run are removed.
    for (int i = 0; i < countD; ++i)
        rec(slotsD[i])->set_derivedclasses(kits[size_t(i)]);
    for (auto *k : kits)
        delete k;
}

void ApdClasses::clear_class_references() {
    for (int i = 0; i < countD; ++i) {
        ApdClass *c = rec(slotsD[i]);
        c->clear_derivedclasses();
        c->clear_baseclasses();
    }
}

void ApdClasses::sortbyname() {
    sort_by([](ApdClass *a, ApdClass *b) { return apd_strcmp(a->name(), b->name()); });
}

ApdBaseClasses::ApdBaseClasses(int n) : ApdCollection(n, &kBaseClasses) {}

void ApdBaseClasses::initialise(ApdBaseClass *rec, int i) { seat(rec, i, APD_BASECLASS, true); }
