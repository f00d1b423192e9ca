// Class records (type 15) and base-class entries (type 14): a class of the
// user's project with its place in the hierarchy, its filter state, its
// cluster, its positions and the lists the views ask for again and again.
#pragma once

#include "model/apdthings.h"

class ApdMembers;
class ApdFunctions;
class ApdObjects;
class ApdFilePosn;
class ApdCluster;
class ApdClasses;
class ApdBaseClasses;
class VOrdCollect;

class ApdClass : public ApdThing {
public:
    // defn_id: the definition position's id; kDefnUnknown asks the engine
    // when the position is first wanted; kNoDefn is a class known to have
    // none (the file-scope pseudo-class, placeholders), never asked about.
    static constexpr long long kDefnUnknown = -1;
    static constexpr long long kNoDefn = -2;
    ApdClass(const char *name, long long cluster_id, int level, int included, int excluded_mfs, long long defn_id,
             long long id, int anonymous);
    explicit ApdClass(const ApdPlaceholder &p);
    ~ApdClass() override;
    void dump(FILE *f) override;

    const char *name() const { return nameD; }
    int level() const { return levelD; }
    int included() const { return includedD; }
    int excluded_mfs() const { return excluded_mfsD; }
    int anonymous() const { return anonymousD; }
    int file_known() const { return file_knownD; }
    int defn_known() const { return defn_knownD; }
    int cluster_known() const { return cluster_knownD; }
    void set_level(int level) { levelD = level; }
    void set_included(int included) { includedD = included; }
    void set_excluded_mfs(int value) { excluded_mfsD = value; }
    // Stores a base-class list without deleting one held before (new records only).
    void set_baseclasses(ApdBaseClasses *bases) { baseclassesD = bases; }
    ApdBaseClasses *baseclasses() const { return baseclassesD; }
    ApdClasses *derivedclasses() const { return derivedclassesD; }
    Sp<ApdCluster> &cluster() { return clusterD; }

    // Lists kept per name pattern: the same pattern asks once, another
    // pattern frees the list and asks again.
    ApdMembers *own_members(const char *pattern);
    ApdMembers *full_members(const char *pattern);
    ApdFunctions *own_functions(const char *pattern);
    ApdFunctions *full_functions(const char *pattern);
    // Asked anew on every call; the previous list is freed.
    ApdObjects *objects();

    Sp<ApdFilePosn> &file();
    Sp<ApdFilePosn> &defn();

    int no_of_children();
    int count_children();
    ApdClasses *get_class_and_all_children(ApdClasses *list, int *position);
    void set_derivedclasses(VOrdCollect *records);
    void copy_derivedclasses(ApdClasses *other);
    void copy_baseclasses(ApdBaseClasses *other);
    void clear_derivedclasses();
    void clear_baseclasses();
    void set_cluster(Sp<ApdCluster> cluster);
    // The class belongs to no cluster (its cluster was removed).
    void clear_cluster()
    {
        clusterD = Sp<ApdCluster>();
        cluster_knownD = 0;
    }
    ApdClass *copy();

private:
    char *nameD = nullptr;
    int levelD = 0;
    int includedD = 0;
    int excluded_mfsD = 0;
    int no_of_childrenD = -1;
    ApdMembers *own_membersD = nullptr;
    ApdMembers *full_membersD = nullptr;
    ApdFunctions *own_functionsD = nullptr;
    ApdFunctions *full_functionsD = nullptr;
    ApdClasses *derivedclassesD = nullptr;
    ApdBaseClasses *baseclassesD = nullptr;
    ApdObjects *objectsD = nullptr;
    Sp<ApdFilePosn> fileD;
    int file_knownD = 0;
    Sp<ApdFilePosn> defnD;
    int defn_knownD = 0;
    Sp<ApdCluster> clusterD;
    int cluster_knownD = 0;
    char *own_functions_patternD = nullptr;
    char *full_functions_patternD = nullptr;
    char *own_members_patternD = nullptr;
    char *full_members_patternD = nullptr;
    int anonymousD = 0;
};

class ApdBaseClass : public ApdThing {
public:
    ApdBaseClass(int protection, long long id);
    explicit ApdBaseClass(const ApdPlaceholder &p);
    void dump(FILE *f) override;
    Sp<ApdClass> &classp() { return classD; }
    int protection() const { return protectionD; }
    ApdBaseClass *copy();

private:
    Sp<ApdClass> classD;
    int protectionD = 0;
};

class ApdClasses : public ApdCollection<ApdClass> {
public:
    explicit ApdClasses(int n);
    Sp<ApdClass> &classp(int i) { return element(i); }
    // fresh != 0: a new cache record without lookup. Otherwise a cached
    // record of the class is replaced and hands on its level and its
    // derived and base lists (as copies).
    void initialise(ApdClass *rec, int i, int fresh);
    void set_derivedclasses();
    void clear_class_references();
    void sortbyname();

protected:
    void carry_over(ApdClass *old, ApdClass *rec) override;
};

class ApdBaseClasses : public ApdCollection<ApdBaseClass> {
public:
    explicit ApdBaseClasses(int n);
    Sp<ApdBaseClass> &baseclass(int i) { return element(i); }
    // Always a new cache record: one entry per derivation.
    void initialise(ApdBaseClass *rec, int i);
};
