// Cluster records and their collection.
#include "model/apdclust.h"

#include "model/apdclass.h"

#include "views/vcollect.h"
#include "views/vstring.h"

#include <cstdlib>

namespace {
// Holds clusters, meaning named groups of classes, and loads the classes of a cluster from the
// store on first demand. The class list and the collection of class names belong to the cluster
// record, which frees both. When one record replaces another, the settings pointer is passed on
// and the names are copied.
const ApdShape kClusters = {APD_CLUSTER, -1, APD_CLUSTER, "apdclust", "cluster", "Clusters are ...\n", false};

// The strings must be freed before the collection, which is the only route to them. Null is
// accepted, so callers need no test.
void free_names(VOrdCollect *names) {
    if (!names)
        return;
    names->freeContents();
    delete names;
}
}  // namespace

ApdCluster::ApdCluster(const char *name, int included, long long id)
    : ApdThing(id, APD_CLUSTER), nameD(apd_strdup(name)), includedD(included) {}

ApdCluster::ApdCluster(const ApdPlaceholder &p) : ApdThing(p) {}

ApdCluster::~ApdCluster() {
    ::free(nameD);
    delete classesD;
    free_names(classNamesCollectionD);
}

// The list is fetched once and then returned on later calls. A null answer is not remembered as an
// answer, so the next call asks the store again.
ApdClasses *ApdCluster::classes() {
    if (classesD)
        return classesD;
    ApdStore *s = apd_store();
    if (!s)
        return nullptr;
    ApdBusy hold(this);
    ApdClasses *got = s->ApdGetClasses(Sp<ApdCluster>(idD, APD_CLUSTER));
    // After orphaning no field may be touched, so only the fetched list is cleaned up.
    if (hold.orphaned()) {
        delete got;
        return nullptr;
    }
    if (classesD)
        delete got;
    else
        classesD = got;
    return classesD;
}

// Makes new strings because source and target each free their own. The existing names go first, so
// names must not be this record's own collection. Entries that are not VString are left out, and
// null simply clears the field.
void ApdCluster::copyClassNamesCollection(VOrdCollect *names) {
    free_names(classNamesCollectionD);
    classNamesCollectionD = nullptr;
    if (!names)
        return;
    classNamesCollectionD = new VOrdCollect(10);
    for (int i = 0; i < names->count(); ++i)
        if (auto *s = dynamic_cast<VString *>(names->idAt(i)))
            classNamesCollectionD->add(new VString(*s));
}

void ApdCluster::dump(FILE *f) {
    fputs("Cluster:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tincludedD = %d\n", includedD);
    if (classesD)
        classesD->dump(f);
    else
        fputs("\tclassesD = 0\n", f);
    ApdStore *s = apd_store();
    if (clusterD && s)
        s->dump_cluster_settings(clusterD, f);
    else
        fputs("\tclusterD = 0\n", f);
    // Prints the address of the collection, not the names in it; %p requires the cast to void
    // pointer.
    fprintf(f, "\tclassNamesCollectionD = %p", static_cast<void *>(classNamesCollectionD));
    fputs("\n", f);
}

ApdClusters::ApdClusters(int n) : ApdCollection(n, &kClusters) {}

void ApdClusters::initialise(ApdCluster *rec, int i) { seat(rec, i, APD_CLUSTER, false); }

void ApdClusters::carry_over(ApdCluster *old, ApdCluster *rec) {
    rec->setCluster(old->settings());
    rec->copyClassNamesCollection(old->classNamesCollection());
}

void ApdClusters::sortbyname() {
    sort_by([](ApdCluster *a, ApdCluster *b) { return apd_strcmp(a->name(), b->name()); });
}
