// The shape every record collection shares: a fixed array of handles sized
// from the count an engine reply announces, a null handle answered for an
// index out of range, entry of freshly built records into the record cache,
// lookup by id, sorting and the dump. Each collection class names its
// element accessor, its type number and its fault texts.
#pragma once

#include "model/apdstore.h"
#include "model/pio.h"

#include "navbase/fault.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

struct ApdShape {
    long type;            // type number of slots and lookups
    long long null_id;    // the null handle's id
    long null_type;       // and type
    const char *source;   // fault source name
    const char *accessor; // accessor fault ("classp" ...)
    const char *title;    // dump title
    bool short_init;      // "init %d %d" instead of "init %lx %d %d"
};

template <class R>
class ApdCollection : public ApdThings {
public:
    ~ApdCollection() override { delete[] slotsD; }

    // Assigns h to slot i; out of range the fault "set %lx %d %d".
    void set(const Sp<R> &h, int i) {
        if (!slotsD || i < 0 || i >= countD) {
            report_fault(shapeD->source, __LINE__, "set %lx %d %d", (unsigned long)slotsD, i, countD);
            return;
        }
        slotsD[i] = h;
        stored();
    }

    // The first index whose record has h's record's id, or -1; both sides
    // are bound on the way.
    int index_of(Sp<R> h) {
        long long want = h->id();
        for (int i = 0; i < countD; ++i)
            if (slotsD[i]->id() == want)
                return i;
        return -1;
    }

    void dump(FILE *f) override {
        dump_title(f);
        for (int i = 0; i < countD; ++i)
            slotsD[i]->dump(f);
        fputs("\n", f);
    }

    // The element accessor under its common name; each collection also
    // answers it under its own name (classp, function, ...).
    Sp<R> &element(int i) {
        if (!slotsD || i < 0 || i >= countD) {
            report_fault(shapeD->source, __LINE__, "%s %d %d", shapeD->accessor, i, countD);
            return null_handleD;
        }
        return slotsD[i];
    }

    const Sp<R> &null_handle() const { return null_handleD; }

protected:
    ApdCollection(int n, const ApdShape *shape)
        : ApdThings(n), null_handleD(shape->null_id, shape->null_type), shapeD(shape) {
        if (n > 0)
            slotsD = new Sp<R>[n];
    }
    // A copy of another collection of the same class: same count, each slot
    // one more reference on the same cache record.
    ApdCollection(ApdCollection *other, const ApdShape *shape, long long null_id, long null_type)
        : ApdThings(other ? other->count() : 0), null_handleD(null_id, null_type), shapeD(shape) {
        if (countD > 0) {
            slotsD = new Sp<R>[countD];
            for (int i = 0; i < countD; ++i)
                set(other->element(i), i);
        }
    }

    virtual void dump_title(FILE *f) { fputs(shapeD->title, f); }
    // Called before a cached record is replaced by a new one of its id.
    virtual void carry_over(R * /*old*/, R * /*rec*/) {}
    // Called whenever a slot is stored.
    virtual void stored() {}

    // Enters rec into the cache and seats slot i on it: looked up as
    // (rec's id, type) unless fresh, replacing the cached record, or a new
    // cache record registered under rec's own type.
    void seat(R *rec, int i, long type, bool fresh) {
        if (!rec || !slotsD || i < 0 || i >= countD) {
            if (shapeD->short_init)
                report_fault(shapeD->source, __LINE__, "init %d %d", i, countD);
            else
                report_fault(shapeD->source, __LINE__, "init %lx %d %d", (unsigned long)slotsD, i, countD);
            return;
        }
        Pio *pio = fresh ? nullptr : apd_find(rec->id(), type);
        if (pio) {
            if (pio->apdthing() != rec) {
                if (R *old = dynamic_cast<R *>(pio->apdthing()))
                    carry_over(old, rec);
                pio->update(rec);
            }
        } else {
            pio = new Pio(rec);
        }
        slotsD[i] = Sp<R>();
        slotsD[i].initialise(rec->id(), type, pio);
        stored();
    }

    // The record a bound slot reaches (binding it first).
    static R *rec(const Sp<R> &h) {
        Sp<R> c(h);
        return c.operator->();
    }

    // Sorts with a three-way compare over records; every slot is bound
    // first. Equal keys keep no defined order.
    template <class Cmp>
    void sort_by(Cmp cmp) {
        if (countD <= 1)
            return;
        for (int i = 0; i < countD; ++i)
            slotsD[i].set_pio();
        std::sort(slotsD, slotsD + countD,
                  [&](const Sp<R> &a, const Sp<R> &b) { return cmp(rec(a), rec(b)) < 0; });
        stored();
    }

    // One slot more at the end holding h.
    void append(const Sp<R> &h) {
        Sp<R> *grown = new Sp<R>[countD + 1];
        for (int i = 0; i < countD; ++i)
            grown[i] = slotsD[i];
        grown[countD] = h;
        delete[] slotsD;
        slotsD = grown;
        ++countD;
        stored();
    }

    // Keeps, in order, the slots whose record id differs from id.
    void remove_id(long long id) {
        int keep = 0;
        for (int i = 0; i < countD; ++i)
            if (slotsD[i]->id() != id)
                ++keep;
        if (keep == countD)
            return;
        Sp<R> *kept = keep > 0 ? new Sp<R>[keep] : nullptr;
        int k = 0;
        for (int i = 0; i < countD; ++i)
            if (slotsD[i]->id() != id)
                kept[k++] = slotsD[i];
        delete[] slotsD;
        slotsD = kept;
        countD = keep;
        stored();
    }

    Sp<R> *slotsD = nullptr;
    Sp<R> null_handleD;
    const ApdShape *shapeD;
};

// strcmp with an absent text compared as the empty text.
int apd_strcmp(const char *a, const char *b);

// A list a record keeps per name pattern: another pattern frees the kept
// list; no kept list asks the query (ApdStore*, pattern). The query waits
// for the engine, and notifications handled meanwhile may reach this very
// record: a list stored meanwhile stays and the one fetched is freed, and a
// record replaced in the cache meanwhile keeps nothing and answers no list.
template <class L, class Q>
L *apd_kept_list(ApdThing *self, L *&list, char *&stored, const char *pattern, Q query) {
    if (apd_strcmp(stored, pattern) != 0) {
        ::free(stored);
        stored = apd_strdup(pattern);
        L *old = list;
        list = nullptr;
        delete old;
    }
    if (list)
        return list;
    ApdStore *s = apd_store();
    if (!s)
        return nullptr;
    std::string asked = stored ? stored : "";
    ApdBusy hold(self);
    L *got = query(s, asked.c_str());
    if (hold.orphaned()) {
        delete got;
        return nullptr;
    }
    if (list || apd_strcmp(stored, asked.c_str()) != 0)
        delete got;
    else
        list = got;
    return list;
}
