// The navigator's data model core: the record base every record derives
// from, the cache record that owns one record and counts the handles bound
// to it, and the handle template Sp<T> that names a record by engine id and
// type number and binds on first use.
//
// Records live in the record cache (PioTables, owned by the application
// database through ApdStore); handles never free anything. A record is
// freed only at the cache's clearing points and only when no handle is
// bound to it.
#pragma once

#include "views/vobject.h"

#include <cstdio>
#include <type_traits>
#include <typeinfo>

class Pio;
class PioTables;

// Type numbers shared with the engine; one cache table per number.
enum ApdType : long {
    APD_CALL = 0,
    APD_STACK_CALL = 1,
    APD_RETURN = 2,
    APD_DATA_MESSAGE = 3,
    APD_ADHOC = 4,
    APD_REPLAY_CALL = 5,
    APD_REPLAY_STACK_CALL = 6,
    APD_REPLAY_RETURN = 7,
    APD_THREAD = 8,
    APD_REPLAY_THREAD = 9,
    APD_REFERENCE = 10,
    APD_OBJECT = 11,
    APD_REPLAY_OBJECT = 12,
    APD_FUNCTION = 13,
    APD_BASECLASS = 14,
    APD_CLASS = 15,
    APD_CLUSTER = 16,
    APD_FILEPOSN = 17,
    APD_FILE = 18,
    APD_DATA = 19,
    APD_MEMBER = 20,
    APD_MODULE = 21,
    APD_SOURCE = 22,
    APD_SYMBOL = 23,
    APD_FIFPOSN = 24,
    APD_TYPE_COUNT = 25,
};

// What a record of a handle's own kind is built from when neither the cache
// nor the engine can give the record: only the id and the type, every other
// field empty.
struct ApdPlaceholder {
    long long id = -1;
    long type = -1;
};

// The base of every record. It derives from the kit's object so that the
// engine link can hand records over in kit ordered collections.
class ApdThing : public VObject {
public:
    ApdThing(long long id, long type) : idD(id), thing_typeD(type) {}
    explicit ApdThing(const ApdPlaceholder &p) : idD(p.id), thing_typeD(p.type) {}
    ~ApdThing() override;
    ApdThing(const ApdThing &) = delete;
    ApdThing &operator=(const ApdThing &) = delete;

    virtual void dump(FILE *) {}
    long long id() const { return idD; }
    long thing_type() const { return thing_typeD; }
    // The engine's id of a record made by a view (a stop point) is written
    // in when the engine made the thing.
    void set_id(long long id) { idD = id; }

    // A record in use across an engine wait (a lazy list being fetched)
    // is busy: the cache does not delete it then, it only marks it
    // orphaned, and the last user deletes it (ApdBusy).
    int busy() const { return busyD; }
    bool orphaned() const { return orphanD; }
    // Deletes the record now, or marks it for deletion by its last user.
    static void release(ApdThing *record);

protected:
    long long idD;
    long thing_typeD;

private:
    friend class ApdBusy;
    int busyD = 0;
    bool orphanD = false;
};

// Keeps a record alive across an engine wait in which triggers may replace
// or clear it; answers whether the record was replaced meanwhile.
class ApdBusy {
public:
    explicit ApdBusy(ApdThing *record) : record_(record) { ++record_->busyD; }
    ~ApdBusy();
    ApdBusy(const ApdBusy &) = delete;
    ApdBusy &operator=(const ApdBusy &) = delete;
    bool orphaned() const { return record_->orphanD; }

private:
    ApdThing *record_;
};

// Builds a placeholder record of one kind.
using ApdMaker = ApdThing *(*)(long long id, long type);

template <class T>
ApdThing *apd_make_placeholder(long long id, long type) {
    return new T(ApdPlaceholder{id, type});
}

// The cache record: owns one record and counts the handles bound to it.
class Pio {
public:
    // Takes the record with a count of 0 and registers itself in the cache
    // table of the record's type.
    explicit Pio(ApdThing *record);
    ~Pio();
    Pio(const Pio &) = delete;
    Pio &operator=(const Pio &) = delete;

    // The record given takes the place of the one held (which is deleted
    // unless it is the same record); every bound handle sees it at once.
    void update(ApdThing *record);
    void delete_apdthing();
    // A held record whose id is not the cache record's is forgotten.
    void validate_apdthing();
    void dump(FILE *f);

    long long hash() const { return hashD; }
    ApdThing *apdthing() const { return apdthingD; }
    int reference_count() const { return reference_countD; }
    void reference() { ++reference_countD; }
    // Never below 0.
    void dereference() {
        if (reference_countD > 0)
            --reference_countD;
    }

private:
    long long hashD;
    ApdThing *apdthingD;
    int reference_countD = 0;
};

// Lookups the handles make through the application database; defined in
// the model over the current ApdStore.
Pio *apd_find(long long id, long type);
Pio *apd_fetch(long long id, long type, ApdMaker make);
// Reports that a handle of kind `want` reached a record of another kind.
void apd_kind_fault(long long id, long type, const char *want);

template <class T>
class Sp {
public:
    Sp() = default;
    Sp(long long id, long type) : idD(id), typeD(type) {}
    Sp(long long id, long type, Pio *pio) : idD(id), typeD(type), pioD(pio) {
        if (pioD)
            pioD->reference();
    }
    Sp(const Sp &o) : idD(o.idD), typeD(o.typeD), pioD(o.pioD) {
        if (pioD)
            pioD->reference();
    }
    // A handle of a derived kind passes where its base kind is asked.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Sp(const Sp<U> &o) : idD(o.id()), typeD(o.type()), pioD(o.pio()) {
        if (pioD)
            pioD->reference();
    }
    ~Sp() { drop(); }

    Sp &operator=(const Sp &o) {
        Pio *keep = o.pioD;   // self-assignment keeps its count
        if (keep)
            keep->reference();
        drop();
        idD = o.idD;
        typeD = o.typeD;
        pioD = keep;
        return *this;
    }

    // Seats a handle that holds no cache record (a fresh collection slot);
    // it does not drop a reference held before.
    void initialise(long long id, long type, Pio *pio) {
        idD = id;
        typeD = type;
        pioD = pio;
        if (pioD)
            pioD->reference();
    }
    // Takes the other handle's cache record, not its id or type.
    void update(const Sp &o) {
        Pio *keep = o.pioD;
        if (keep)
            keep->reference();
        drop();
        pioD = keep;
    }

    void set_pio() {
        if (pioD)
            return;
        Pio *p = apd_find(idD, typeD);
        if (!p)
            p = apd_fetch(idD, typeD, &apd_make_placeholder<T>);
        if (p) {
            pioD = p;
            pioD->reference();
        }
    }

    T *operator->() {
        set_pio();
        ApdThing *r = pioD ? pioD->apdthing() : nullptr;
        if (T *t = dynamic_cast<T *>(r))
            return t;
        apd_kind_fault(idD, typeD, typeid_name());
        return empty();
    }
    T &operator*() { return *operator->(); }

    // Never binds: a bound and an unbound handle of one record differ.
    bool operator==(const Sp &o) const { return idD == o.idD && pioD == o.pioD && typeD == o.typeD; }
    bool operator!=(const Sp &o) const { return !(*this == o); }
    operator const void *() const { return pioD ? static_cast<const void *>(this) : nullptr; }

    long long id() const { return idD; }
    long type() const { return typeD; }
    Pio *pio() const { return pioD; }
    // The record through a bound copy, leaving this handle as it was: a
    // dump that reads a record's own handle this way adds no reference
    // from record to record, so it cannot make a cycle the cache's
    // clearings would never free.
    T *peek() const {
        Sp c(*this);
        return c.operator->();
    }
    // The same record seen through a handle of another kind.
    template <class U>
    Sp<U> as() const {
        return Sp<U>(idD, typeD, pioD);
    }

private:
    void drop() {
        if (pioD)
            pioD->dereference();
    }
    static const char *typeid_name();
    // What a handle answers when no record of its kind can be reached (no
    // application database, or a record of another kind cached under the
    // same id and type): one empty record of the kind, never a record of
    // another kind.
    static T *empty() {
        static T *e = new T(ApdPlaceholder{});
        return e;
    }

    long long idD = -1;
    long typeD = -1;
    Pio *pioD = nullptr;
};

template <class T>
const char *Sp<T>::typeid_name() {
    return typeid(T).name();
}

// The base of every collection: a fixed number of slots.
class ApdThings {
public:
    explicit ApdThings(int count) : countD(count) {}
    virtual ~ApdThings() = default;
    ApdThings(const ApdThings &) = delete;
    ApdThings &operator=(const ApdThings &) = delete;
    virtual void dump(FILE *) = 0;
    int count() const { return countD; }

protected:
    int countD;
};

// The whole 64-bit id as the dumps write it: "%llx (%lld)".
void apd_dump_id(FILE *f, const char *field, long long id);
// "\t<field> = <text>\n", or "\t<field> = 0\n" for no text.
void apd_dump_text(FILE *f, const char *field, const char *text);
// A malloc'd copy of a text (freed with free), or null for no text.
char *apd_strdup(const char *text);
