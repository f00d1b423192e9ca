/*
 * Writes symbols, clusters and cluster membership as semicolon-separated records with ids in hex.
 * Symbols and clusters take an id from the registry when built and give it up when destroyed.
 * Symbol requests pass from a module to its source files and on to the shared list filter, which
 * reports a bad kind by returning false.
 */
#include "progrecords.h"

#include "obuff.h"

#include <cstring>
#include <stdexcept>

// ---- symbols ----

Symbol::Symbol(const char *n, const char *v, SymbolKind k)
    : id(uint32_t(recordids::give(this, RecordKind::Symbol))), kind(k)
{
    name_ = n ? std::string_view(n) : std::string_view();
    value_ = v ? std::string_view(v) : std::string_view();
}
Symbol::~Symbol() { recordids::drop(id); }

void Symbol::format(Obuff *out) const
{
    // A symbol with id 0x1a, name "Foo" and no position gives "1a;3;Foo;0;".
    out->store("%lx;%d;%s;%lx;", (unsigned long)id, int(name().size()), name_text(),
               position ? (unsigned long)position->id() : 0UL);
}

bool SymbolLists::list(Obuff *out, int kind, const char *pattern) const
{
    if (kind < 0 || kind > 2)
        return false;
    // A plain "*" skips the matcher for each symbol; a null pattern also becomes "*" but goes
    // through it.
    bool all = pattern && std::string(pattern) == "*";
    MRegExp re(pattern ? pattern : "*");
    for (const Symbol *s : of(kind))
        if (all || re.match(s->name_text()))
            s->format(out);
    return true;
}

void SourceFile::list_symbols(Obuff *out, int kind, const char *pattern) const
{
    if (!symbols.list(out, kind, pattern))
        report_fault("source", __LINE__, "Unknown symbol request number : %d", kind);
}

void Module::list_symbols(Obuff *out, int kind, const char *pattern) const
{
    // Nothing closes the list here, and a bad kind is reported once per file.
    for (const SourceFile *f : files)
        f->list_symbols(out, kind, pattern);
}

void Class::list_symbols(Obuff *out, int kind, const char *pattern) const
{
    if (!symbols.list(out, kind, pattern))
        report_fault("class", __LINE__, "Unknown symbol type : %d", kind);
    // Written even after a refused kind, so the reply still has its end mark.
    out->store("0");
}

// ---- clusters ----

Cluster::Cluster(const char *n) : id(recordids::give(this, RecordKind::Cluster)), name(n ? n : "") {}
Cluster::~Cluster() { recordids::drop(id); }

void Cluster::format(Obuff *out) const { out->store("%lx;%s;%d;", id, name.c_str(), active); }

Clusters::~Clusters()
{
    for (Cluster *c : listD)
        delete c;
}

Cluster *Clusters::add(const char *n)
{
    // A null name counts as empty, so a second unnamed cluster is refused like any other
    // duplicate.
    if (find(n ? n : ""))
        return nullptr;
    listD.push_back(new Cluster(n));
    return listD.back();
}

Cluster *Clusters::find(const std::string &n) const
{
    for (Cluster *c : listD)
        if (c->name == n)
            return c;
    return nullptr;
}

void Clusters::remove(Cluster *cluster, Classes *classes)
{
    for (auto it = listD.begin(); it != listD.end(); ++it)
        if (*it == cluster) {
            listD.erase(it);
            // Classes let go of the cluster before it is deleted; with null classes this is
            // skipped, so no class may still point to it.
            if (classes)
                classes->walk([&](Class *c) {
                    if (c->cluster == cluster)
                        c->cluster = nullptr;
                });
            delete cluster;
            // The erase has invalidated the iterator, so the loop must end here.
            return;
        }
}

void Clusters::format(Obuff *out) const
{
    for (const Cluster *c : listD)
        c->format(out);
    out->store("0");
}

void Classes::set_cluster(const std::vector<std::string> &ids, Cluster *cluster, int add)
{
    for_each_id<Class>(ids, RecordKind::Class, "classes", [&](Class *c) {
        // Adding replaces whatever cluster the class had; removing leaves a class alone if it has
        // since moved to another cluster.
        if (add)
            c->cluster = cluster;
        else if (c->cluster == cluster)
            c->cluster = nullptr;
    });
}

void Classes::format_cluster_classes(Obuff *out, const Cluster *cluster) const
{
    walk([&](Class *c) {
        // A null cluster lists the classes that belong to none.
        if (c->cluster == cluster)
            out->store("%lx;", c->id);
    });
    out->store("0");
}
