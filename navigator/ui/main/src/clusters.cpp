#include "navmain/clusters.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <navbase/profile.h>
#include <views/vcollect.h>
#include <views/vstring.h>

namespace {
constexpr const char *kClusters = "clusters";
constexpr const char *kClusterNames = "clustersAre";
constexpr const char *kClusterSettings = "clustersSettings";
constexpr const char *kInitial = "Initial";
constexpr const char *kPattern = "Regular Expression";
}  // namespace

std::string cluster_display_settings(const ApplicationCluster &c)
{
    std::string s;
    for (int v : {c.showInFrefViewD, c.showInTreeViewD, c.showInObjViewD, c.clusterNoD})
        s += std::to_string(v) + ";";
    return s;
}

int save_clusters(ApplicationDatabase &db, const char *profile)
{
    if (!profile || !*profile)
        return -1;
    std::string names;
    for (int i = 0; i < db.no_of_clusters(); ++i)
        if (ApplicationCluster *c = db.clusterAt(i))
            names += std::string(c->name() ? c->name() : "") + ";";
    WriteQRKPrivateProfileString(kClusters, kClusterNames, names.c_str(), profile);
    for (int i = 0; i < db.no_of_clusters(); ++i) {
        ApplicationCluster *c = db.clusterAt(i);
        if (!c || !c->name())
            continue;
        WriteQRKPrivateProfileString(kClusterSettings, c->name(), cluster_display_settings(*c).c_str(), profile);
        std::string members;
        if (ApdCluster *rec = c->cluster().id() ? c->cluster().operator->() : nullptr) {
            if (ApdClasses *classes = rec->classes())
                for (int k = 0; k < classes->count(); ++k)
                    if (ApdClass *cls = classes->classp(k).operator->())
                        members += std::string(cls->name() ? cls->name() : "") + ";";
            // Names the program no longer has stay with the cluster.
            if (VOrdCollect *kept = rec->classNamesCollection())
                for (int k = 0; k < kept->count(); ++k)
                    if (auto *name = dynamic_cast<VString *>(kept->idAt(k)))
                        members += std::string(name->gets()) + ";";
        }
        WriteQRKPrivateProfileString(kClusters, c->name(), members.c_str(), profile);
    }
    return FlushProfile(profile);
}

bool choose_function_pattern(const char *profile, int ask, const FunctionPatternQuestions &q, std::string *out)
{
    const std::string read = profile ? GetQRKPrivateProfileText(kInitial, kPattern, "*", profile) : std::string();
    const std::string stored = read.empty() ? std::string(1, '*') : read;
    std::string pattern = ask ? "*" : stored;
    if (ask) {
        std::string answer;
        if (!q.ask(stored, &answer))
            return false;
        if (!answer.empty())
            pattern = answer;
    }
    for (bool first = true;; first = false) {
        int n = q.count(pattern);
        // An engine that cannot count leaves the list to show what it has.
        if (n <= kMostFunctionsListed)
            break;
        int choice = q.too_many(n);
        if (choice < 0)
            return false;
        if (choice == 0)
            break;
        // The first offer is the pattern last accepted, then the one just
        // tried.
        std::string answer;
        bool typed = q.ask(first ? stored : pattern, &answer);
        pattern = typed && !answer.empty() ? answer : "*";
    }
    if (profile) {
        WriteQRKPrivateProfileString(kInitial, kPattern, pattern.c_str(), profile);
        FlushProfile(profile);
    }
    *out = pattern;
    return true;
}
