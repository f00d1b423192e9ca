// Cluster records (type 16): a named group of classes, with the
// navigator-side settings and the class names that survive a refresh.
#pragma once

#include "model/apdthings.h"

class ApdClasses;
class ApplicationCluster;
class VOrdCollect;

class ApdCluster : public ApdThing {
public:
    ApdCluster(const char *name, int included, long long id);
    explicit ApdCluster(const ApdPlaceholder &p);
    ~ApdCluster() override;
    void dump(FILE *f) override;

    const char *name() const { return nameD; }
    int included() const { return includedD; }
    void set_included(int included) { includedD = included; }
    ApplicationCluster *settings() const { return clusterD; }
    VOrdCollect *classNamesCollection() const { return classNamesCollectionD; }
    // Stores without freeing a collection held before.
    void setClassNamesCollection(VOrdCollect *names) { classNamesCollectionD = names; }
    // Fetched once and kept.
    ApdClasses *classes();
    void setCluster(ApplicationCluster *settings) { clusterD = settings; }
    void copyClassNamesCollection(VOrdCollect *names);

private:
    char *nameD = nullptr;
    int includedD = 0;
    ApdClasses *classesD = nullptr;
    ApplicationCluster *clusterD = nullptr;
    VOrdCollect *classNamesCollectionD = nullptr;
};

class ApdClusters : public ApdCollection<ApdCluster> {
public:
    explicit ApdClusters(int n);
    Sp<ApdCluster> &cluster(int i) { return element(i); }
    // A cached record being replaced hands on its settings and class names.
    void initialise(ApdCluster *rec, int i);
    void sortbyname();

protected:
    void carry_over(ApdCluster *old, ApdCluster *rec) override;
};
