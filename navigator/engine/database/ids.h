// The engine's one id registry. Every record the navigator can name gets an
// id when it is made: dense, nonzero, below 2^31 and never the "no
// definition" value 0xffffffff, so the "%x" writers and the navigator's
// 32-bit id form carry it whole (a 64-bit address would not fit). Ids are
// never given twice while the engine runs; an id is dropped when its record
// dies. Every id that comes back from the navigator is looked up together
// with the kind the caller expects before the record is touched.
#pragma once

#include <cstdint>

enum class RecordKind : uint8_t {
    None = 0,
    Class,
    MemberVariable,
    Function,
    Module,
    SourceFile,
    SourcePosition,
    Symbol,
    Cluster,
    Object,   // run-time model records
    Type,
};

namespace recordids {

// The value printed for "no record" in definition fields.
inline constexpr unsigned long kNoDefinition = 0xffffffffUL;

// A fresh id for `record`; 0 only when the id space is used up.
unsigned long give(void *record, RecordKind kind);
// The record stops being reachable by its id; the id is not given again.
void drop(unsigned long id);
// The record of that id when it is live and of that kind, else nullptr.
void *find(unsigned long id, RecordKind kind);
// The kind of a live id, None otherwise.
RecordKind kind_of(unsigned long id);
// Reads a hexadecimal id as the navigator sends it; 0 when it is not one.
unsigned long parse(const char *text);

// Records of 8 bytes that a load makes by the ten thousand and that are
// only ever reached through their ids (source positions) live in their
// id's own slot instead of beside the registry: the slot's 8 bytes held
// the record's address, and the record itself was 12 more. A slot record
// is found by its id as any record is; its id is found from its address.
//
// A record's maker may take an owner number: `close_owner` drops every
// slot record made under it (a symbol builder's positions die with it).
// Owner 0 keeps its records for the engine's life.
unsigned open_owner();
void close_owner(unsigned owner);
// Room for one record of `kind` (aligned to 8) in a fresh id's slot, its
// id in `*id`; nullptr when the id space is used up. The caller constructs
// the record there, of 7 bytes of its own: its last byte is the slot's
// kind byte, which the record is made with (`*tag`), since the slot holds
// nothing else. Dropping the id only forgets it (no destructor runs).
void *give_slot(RecordKind kind, unsigned owner, unsigned long *id, uint8_t *tag);
// The id of a record made by `give_slot` from its address; 0 when the
// address is no slot of the registry.
unsigned long slot_id(const void *record);
inline constexpr unsigned long kSlotSize = 8;

template <class T> T *find_as(unsigned long id, RecordKind kind) { return static_cast<T *>(find(id, kind)); }
template <class T> T *find_as(const char *text, RecordKind kind) { return static_cast<T *>(find(parse(text), kind)); }

// A record's link to another held as the other's id, 4 bytes where an
// address took 8 (a load records tens of thousands of functions, each with
// four such links), read back through the registry. It reads and is set as
// the address, so callers keep their pointer code; a record that is gone
// reads as none instead of as a dangling (or, from a slab, reused) address.
template <class T, RecordKind K> class Ref {
public:
    Ref() = default;
    Ref(T *record) : id_(id_of(record)) {}
    // A link copied is the record alone: the mark stays its holder's own.
    Ref(const Ref &other) : id_(other.id_ & kIdBits) {}
    Ref &operator=(const Ref &other)
    {
        id_ = (id_ & kMarkBit) | (other.id_ & kIdBits);
        return *this;
    }
    Ref &operator=(T *record)
    {
        id_ = (id_ & kMarkBit) | id_of(record);
        return *this;
    }
    T *get() const { return id_ & kIdBits ? find_as<T>(id_ & kIdBits, K) : nullptr; }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    // Ids stay below 2^31, so the link's top bit is free: the holder may
    // keep a mark of its own there (a function record keeps two, which
    // would otherwise take a word of their own). Setting the link keeps it.
    bool mark() const { return id_ & kMarkBit; }
    void set_mark(bool on) { id_ = (id_ & kIdBits) | (on ? kMarkBit : 0); }

private:
    static constexpr uint32_t kMarkBit = 0x80000000u;
    static constexpr uint32_t kIdBits = ~kMarkBit;
    // A record kept in its id's slot tells its id by a call, others hold it.
    static uint32_t id_of(const T *record)
    {
        if (!record)
            return 0;
        if constexpr (requires { record->id(); })
            return uint32_t(record->id()) & kIdBits;
        else
            return uint32_t(record->id) & kIdBits;
    }
    uint32_t id_ = 0;
};

}  // namespace recordids
