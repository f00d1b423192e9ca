// The record cache's tables and clearing points.
#include "model/piotabs.h"

#include "model/apdclass.h"
#include "model/apdclust.h"
#include "model/apdfile.h"
#include "model/apdfunc.h"
#include "model/apdmod.h"
#include "model/apdmsg.h"
#include "model/apdobj.h"
#include "model/apdsrc.h"
#include "model/apdthrd.h"

#include "navbase/fault.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {
// Messages come before references, threads and objects, so that records
// freed in one pass free those they held in the same pass.
const long kTransient[] = {0, 1, 2, 3, 4, 5, 7, 6, 10, 8, 9, 11, 12, 19};
const long kMessages[] = {0, 2, 3, 4};
const long kReplay[] = {5, 7, 6, 9, 12};
}  // namespace

PioTables::PioTables() = default;

PioTables::~PioTables() {
    // Records holding records of their own table (object trees) free them
    // one clearing later: clear until nothing more goes.
    for (size_t before = SIZE_MAX, now = 0;; before = now) {
        clear_all();
        now = 0;
        for (auto &t : tables_)
            now += t.size();
        if (now == 0 || now >= before)
            break;
    }
    // What is still referenced stays: a handle outliving the cache only
    // drops its count on it.
    for (Pio *p : strays_)
        if (p->reference_count() == 0) {
            p->delete_apdthing();
            delete p;
        }
}

bool PioTables::valid_type(long type) {
    if (type >= 0 && type < APD_TYPE_COUNT)
        return true;
    report_fault("piotabs", __LINE__, "Type validation (%ld)", type);
    return false;
}

void PioTables::add(Pio *pio, long type) {
    if (valid_type(type)) {
        tables_[type].push_back(pio);
        if (!pio->apdthing())
            indexed_[type] = false;
        else if (indexed_[type])
            index_[type].emplace(pio->apdthing()->id(), tables_[type].size() - 1);   // the first one stays
    } else {
        strays_.push_back(pio);
    }
}

// Through the table's index of first positions, rebuilt after removals;
// an entry whose record no longer carries its id sends the lookup back to
// the scan. Stop points are always scanned: their records take the
// engine's id while cached.
Pio *PioTables::find(long long id, long type) {
    if (!valid_type(type))
        return nullptr;
    auto &table = tables_[type];
    if (type != APD_SOURCE) {
        if (!indexed_[type]) {
            index_[type].clear();
            empty_[type] = false;
            for (size_t i = 0; i < table.size(); ++i) {
                if (table[i]->apdthing())
                    index_[type].emplace(table[i]->apdthing()->id(), i);
                else
                    empty_[type] = true;   // may take a record later: misses are scanned
            }
            indexed_[type] = true;
        }
        auto it = index_[type].find(id);
        if (it == index_[type].end() && !empty_[type])
            return nullptr;
        if (it == index_[type].end())
            return scan(table, id);
        Pio *p = it->second < table.size() ? table[it->second] : nullptr;
        if (p && p->apdthing() && p->apdthing()->id() == id)
            return p;
        indexed_[type] = false;
    }
    return scan(table, id);
}

Pio *PioTables::scan(const std::vector<Pio *> &table, long long id) {
    for (Pio *p : table)
        if (p->apdthing() && p->apdthing()->id() == id)
            return p;
    return nullptr;
}

long long PioTables::find_class(const char *name) {
    if (!name)
        return 0;
    for (Pio *p : tables_[APD_CLASS])
        if (auto *c = dynamic_cast<ApdClass *>(p->apdthing()))
            if (c->name() && strcmp(c->name(), name) == 0)
                return c->id();
    return 0;
}

long long PioTables::find_object(const char *class_name, int instance) {
    if (!class_name)
        return 0;
    // Reading an object's class may fetch it and so grow the table: index.
    for (size_t i = 0; i < tables_[APD_OBJECT].size(); ++i) {
        auto *o = dynamic_cast<ApdObject *>(tables_[APD_OBJECT][i]->apdthing());
        if (!o)
            continue;
        ApdBusy hold(o);
        const char *cn = o->classp()->name();
        if (cn && strcmp(cn, class_name) == 0 && o->instance() == instance)
            return o->id();
    }
    return 0;
}

int PioTables::object_count() { return int(tables_[APD_OBJECT].size()); }

void PioTables::reset_file_fullnames() {
    for (Pio *p : tables_[APD_FILE])
        if (auto *f = dynamic_cast<ApdFile *>(p->apdthing()))
            f->reset_fullname();
}

void PioTables::updateClasses(ApdClasses *classes) {
    if (!classes)
        return;
    for (int i = 0; i < classes->count(); ++i) {
        ApdClass *c = classes->classp(i).operator->();
        for (Pio *p : tables_[APD_CLASS]) {
            auto *cached = dynamic_cast<ApdClass *>(p->apdthing());
            if (!cached || cached->id() != c->id())
                continue;
            cached->set_included(c->included());
            cached->set_excluded_mfs(c->excluded_mfs());
            if (c->cluster().id() != 0)
                cached->set_cluster(c->cluster());
        }
    }
}

void PioTables::clear_all_filtering() {
    for (Pio *p : tables_[APD_CLASS])
        if (auto *c = dynamic_cast<ApdClass *>(p->apdthing())) {
            c->set_included(1);
            c->set_excluded_mfs(0);
        }
    for (Pio *p : tables_[APD_CLUSTER])
        if (auto *c = dynamic_cast<ApdCluster *>(p->apdthing()))
            c->set_included(1);
    for (Pio *p : tables_[APD_FUNCTION])
        if (auto *f = dynamic_cast<ApdFunction *>(p->apdthing())) {
            f->set_included(1);
            f->set_stop_on_entry(0);
            f->set_stop_on_exit(0);
        }
    for (Pio *p : tables_[APD_MODULE])
        if (auto *m = dynamic_cast<ApdModule *>(p->apdthing()))
            m->set_included(1);
    for (Pio *p : tables_[APD_SOURCE])
        if (auto *s = dynamic_cast<ApdSource *>(p->apdthing()))
            s->set_set(0);
    for (Pio *p : tables_[APD_THREAD])
        if (auto *t = dynamic_cast<ApdThread *>(p->apdthing()))
            t->set_value(1);
}

// Two passes over the types in their order: first the unreferenced records
// go (and with them the handles they held, which may free records of types
// visited later in the same pass), then the unreferenced cache records,
// together with any record they still hold (its count reached 0 after its
// table was visited in the first pass).
void PioTables::clear(const long *types, int n) {
    release_cycles(types, n);
    for (int t = 0; t < n; ++t) {
        auto &table = tables_[types[t]];
        for (size_t i = table.size(); i-- > 0;)
            if (i < table.size() && table[i]->reference_count() == 0)
                table[i]->delete_apdthing();
    }
    // A group held until now by a record the first pass freed is free too.
    release_cycles(types, n);
    for (int t = 0; t < n; ++t) {
        auto &table = tables_[types[t]];
        for (size_t i = table.size(); i-- > 0;) {
            if (i >= table.size())
                continue;
            Pio *p = table[i];
            if (p->reference_count() != 0)
                continue;
            indexed_[types[t]] = false;   // positions move
            table.erase(table.begin() + long(i));
            p->delete_apdthing();
            delete p;
        }
    }
}

namespace {
// One handle a record holds on another record, and how to let go of it
// (the handle keeps its id and type, unbound).
struct Hold {
    Pio *target;
    std::function<void()> let_go;
};

template <class T>
void add_hold(std::vector<Hold> &out, Sp<T> &h) {
    if (h.pio())
        out.push_back({h.pio(), [&h] { h = Sp<T>(h.id(), h.type()); }});
}

// The handles by which records can hold each other in a cycle: a call and
// its return bound to each other, and an object tree, where a parent's
// child lists hold the children and a child's bound parent handles hold
// the parent.
std::vector<Hold> holds_of(ApdThing *r) {
    std::vector<Hold> out;
    if (auto *o = dynamic_cast<ApdObject *>(r)) {
        for (int view = 0; view < 2; ++view) {
            add_hold(out, o->parent(view));
            if (ApdObjects *c = o->children(view))
                for (int i = 0; i < c->count(); ++i)
                    add_hold(out, c->object(i));
        }
    } else if (auto *call = dynamic_cast<ApdCallMessage *>(r)) {
        add_hold(out, call->ret());
    } else if (auto *ret = dynamic_cast<ApdReturnMessage *>(r)) {
        add_hold(out, ret->call());
    }
    return out;
}
}  // namespace

// Records that hold each other keep each other's count above 0 though
// nothing outside reaches them, so no clearing would free them. Among the
// records of the tables being cleared, those whose every reference comes
// from another of them, and which no record referenced from elsewhere
// leads to, are such a group: they let go of each other here, so this
// clearing frees them all. Anything a handle outside the group still holds
// (a view, a record of a table not being cleared, a record busy across an
// engine wait) keeps its whole group, untouched.
void PioTables::release_cycles(const long *types, int n) {
    std::vector<Pio *> pios;
    std::vector<std::vector<Hold>> holds;
    std::unordered_map<Pio *, size_t> index;
    for (int t = 0; t < n; ++t)
        for (Pio *p : tables_[types[t]]) {
            ApdThing *r = p->apdthing();
            if (!r || r->busy() || r->orphaned() || p->reference_count() == 0 || index.count(p))
                continue;
            std::vector<Hold> h = holds_of(r);
            if (h.empty())
                continue;
            index[p] = pios.size();
            pios.push_back(p);
            holds.push_back(std::move(h));
        }
    // What is left of each count once the group's own holds are taken off
    // comes from outside.
    std::vector<long> outside(pios.size());
    for (size_t i = 0; i < pios.size(); ++i)
        outside[i] = pios[i]->reference_count();
    for (auto &hs : holds)
        for (Hold &h : hs)
            if (auto it = index.find(h.target); it != index.end())
                --outside[it->second];
    std::vector<char> reached(pios.size(), 0);
    std::vector<size_t> todo;
    for (size_t i = 0; i < pios.size(); ++i)
        if (outside[i] != 0) {
            reached[i] = 1;
            todo.push_back(i);
        }
    while (!todo.empty()) {
        size_t i = todo.back();
        todo.pop_back();
        for (Hold &h : holds[i])
            if (auto it = index.find(h.target); it != index.end() && !reached[it->second]) {
                reached[it->second] = 1;
                todo.push_back(it->second);
            }
    }
    for (size_t i = 0; i < pios.size(); ++i)
        if (!reached[i])
            for (Hold &h : holds[i])
                if (index.count(h.target))
                    h.let_go();
}

void PioTables::clear_all() {
    long all[APD_TYPE_COUNT];
    for (long t = 0; t < APD_TYPE_COUNT; ++t)
        all[t] = t;
    clear(all, APD_TYPE_COUNT);
}

void PioTables::clear_transient() { clear(kTransient, int(sizeof kTransient / sizeof *kTransient)); }
void PioTables::clear_messages() { clear(kMessages, int(sizeof kMessages / sizeof *kMessages)); }
void PioTables::clear_replay() { clear(kReplay, int(sizeof kReplay / sizeof *kReplay)); }

int PioTables::clear_one(long type, long long id) {
    if (id == 0)
        return 0;
    auto &table = tables_[type];
    for (size_t i = 0; i < table.size(); ++i) {
        Pio *p = table[i];
        if (!p->apdthing() || p->apdthing()->id() != id)
            continue;
        if (p->reference_count() == 0) {
            indexed_[type] = false;   // positions move
            table.erase(table.begin() + long(i));
            p->delete_apdthing();
            delete p;
        }
        return 1;
    }
    return 0;
}

void PioTables::clear_object(long long id) { clear_one(APD_OBJECT, id); }
int PioTables::clear_call(long long id) { return clear_one(APD_CALL, id); }
int PioTables::clear_return(long long id) { return clear_one(APD_RETURN, id); }

void PioTables::dump(FILE *f, long type) {
    if (!valid_type(type))
        return;
    fprintf(f, "PioTable[%ld]\n", type);
    fputs("------------\n", f);
    for (size_t i = 0; i < tables_[type].size(); ++i)
        tables_[type][i]->dump(f);
}

int PioTables::table_count(long type) const {
    return type >= 0 && type < APD_TYPE_COUNT ? int(tables_[type].size()) : 0;
}

Pio *PioTables::entry(long type, int i) const {
    if (type < 0 || type >= APD_TYPE_COUNT || i < 0 || i >= int(tables_[type].size()))
        return nullptr;
    return tables_[type][size_t(i)];
}
