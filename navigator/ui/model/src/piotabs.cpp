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

#include <algorithm>
#include <cstdint>
#include <cstring>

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
    if (valid_type(type))
        tables_[type].push_back(pio);
    else
        strays_.push_back(pio);
}

Pio *PioTables::find(long long id, long type) {
    if (!valid_type(type))
        return nullptr;
    for (Pio *p : tables_[type])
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
    release_message_pairs(types, n);
    for (int t = 0; t < n; ++t) {
        auto &table = tables_[types[t]];
        for (size_t i = table.size(); i-- > 0;)
            if (i < table.size() && table[i]->reference_count() == 0)
                table[i]->delete_apdthing();
    }
    for (int t = 0; t < n; ++t) {
        auto &table = tables_[types[t]];
        for (size_t i = table.size(); i-- > 0;) {
            if (i >= table.size())
                continue;
            Pio *p = table[i];
            if (p->reference_count() != 0)
                continue;
            table.erase(table.begin() + long(i));
            p->delete_apdthing();
            delete p;
        }
    }
}

// A call bound to its return and the return bound back to the call hold
// one reference on each other. When those are the only references left,
// nothing outside reaches the pair, yet neither count can reach 0: the
// call lets go of its return (the handle keeps the return's id and type,
// unbound), so this clearing frees the return and, through its handle,
// the call. Only pairs whose two tables are both being cleared.
void PioTables::release_message_pairs(const long *types, int n) {
    auto clearing = [types, n](long type) { return std::find(types, types + n, type) != types + n; };
    for (long call_type : {long(APD_CALL), long(APD_REPLAY_CALL)}) {
        if (!clearing(call_type))
            continue;
        for (Pio *p : tables_[call_type]) {
            auto *call = dynamic_cast<ApdCallMessage *>(p->apdthing());
            if (!call || p->reference_count() != 1)
                continue;
            Pio *rp = call->ret().pio();
            if (!rp || rp == p || rp->reference_count() != 1)
                continue;
            auto *ret = dynamic_cast<ApdReturnMessage *>(rp->apdthing());
            if (!ret || ret->call().pio() != p || !clearing(ret->thing_type()))
                continue;
            call->set_return(Sp<ApdReturnMessage>(call->ret().id(), call->ret().type()));
        }
    }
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
