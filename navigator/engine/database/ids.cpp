#include "ids.h"
#include "recordpool.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Id i is entry i % kChunk of chunk i / kChunk; slot 0 is never used. The
// entries live in chunks of fixed size: a load gives hundreds of thousands
// of ids, and one growing array was copied whole (and held twice) at each
// doubling.
constexpr unsigned long kChunkBits = 12;
constexpr unsigned long kChunk = 1UL << kChunkBits;

// A slot is 8 bytes: the record's address in its low 56 bits or, for a
// record kept in its slot, the record itself, and the kind byte on top in
// both (a record kept in its slot is made with it as its last byte). An
// id cost 9 bytes while the kinds were an array of their own beside the
// slots (100,000 ids on Qt's widgets examples).
// The slots are bytes, read and written as words through them: a record
// made in a slot is an object of its own there.
using Slot = uint64_t;
static_assert(sizeof(Slot) == recordids::kSlotSize);
static_assert(std::endian::native == std::endian::little, "a slot record's last byte is the slot's top byte");
constexpr unsigned kKindShift = 56;
constexpr uint64_t kAddressBits = (uint64_t(1) << kKindShift) - 1;

// A kind byte: the record's kind, and for a record kept in its slot the
// top bit and its owner's number (0: none) in the three bits below it.
constexpr uint8_t kInSlot = 0x80;
constexpr unsigned kOwnerShift = 4;
constexpr unsigned kOwners = 8;   // numbers 1 to 7; 0 is no owner
constexpr uint8_t kKindMask = 0x0f;
static_assert(uint8_t(RecordKind::Type) <= kKindMask);

struct Chunk {
    alignas(8) unsigned char slots[kChunk][sizeof(Slot)];
};

struct Registry {
    std::vector<std::unique_ptr<Chunk>> chunks;
#if defined(CELVANE_RECORDS_ON_THE_HEAP)
    // The leak checker knows a block as reachable through its address as
    // it stands, which a slot's word (the kind byte on top) is not: the
    // sanitizer builds keep each record's address plainly as well.
    std::vector<void *> plain;
#endif
    // The chunks' slot arrays by address, to find a slot record's id.
    std::vector<std::pair<uintptr_t, unsigned long>> by_address;
    unsigned long size = 0;   // ids given, with slot 0
    // Each owner's first id while it is open (0: closed).
    unsigned long owner_from[kOwners] = {};
    unsigned char *slot(unsigned long id) { return chunks[id >> kChunkBits]->slots[id & (kChunk - 1)]; }
    Slot load(unsigned long id)
    {
        Slot v;
        std::memcpy(&v, slot(id), sizeof v);
        return v;
    }
    void store(unsigned long id, Slot v) { std::memcpy(slot(id), &v, sizeof v); }
    uint8_t kind(unsigned long id) { return uint8_t(load(id) >> kKindShift); }
    unsigned long push(Slot value)
    {
        if ((size & (kChunk - 1)) == 0) {
            // Not cleared: a slot is stored as its id is given and read only
            // below `size`, so the chunk's tail stays untouched pages.
            chunks.push_back(std::make_unique_for_overwrite<Chunk>());
            std::pair<uintptr_t, unsigned long> at{reinterpret_cast<uintptr_t>(chunks.back()->slots), chunks.size() - 1};
            by_address.insert(std::upper_bound(by_address.begin(), by_address.end(), at), at);
        }
        unsigned long id = size++;
        store(id, value);
        return id;
    }
    // The id of the slot at that address within chunk `c`, 0 if not there.
    unsigned long in_chunk(uintptr_t address, unsigned long c) const
    {
        uintptr_t from = reinterpret_cast<uintptr_t>(chunks[c]->slots);
        if (address < from || address >= from + sizeof chunks[c]->slots || (address - from) % sizeof(Slot))
            return 0;
        return c << kChunkBits | (address - from) / sizeof(Slot);
    }
};

Registry &table()
{
    static Registry *entries = [] {
        auto *r = new Registry;
        r->push(0);
        return r;
    }();
    return *entries;
}

RecordKind kind_in(uint8_t byte) { return RecordKind(byte & kInSlot ? byte & kKindMask : byte); }

constexpr unsigned long kLastId = 0x7fffffffUL;

}  // namespace

#if defined(CELVANE_RECORDS_ON_THE_HEAP)
// Records laid at their own alignment (a function's 44 bytes in a slab)
// and the tables' small lists (an address in two halves) keep addresses
// at 4-byte boundaries: the leak checker is told to read those too.
extern "C" const char *__lsan_default_options() { return "use_unaligned=1"; }
#endif

namespace recordids {

unsigned long give(void *record, RecordKind kind)
{
    auto &t = table();
    if (t.size > kLastId)
        return 0;
    auto address = uint64_t(reinterpret_cast<uintptr_t>(record));
    // What a process's own addresses take (48 bits, 57 with five-level
    // tables): an address past them is refused, not cut.
    if (address & ~kAddressBits)
        throw std::length_error("a record's address past 56 bits");
    unsigned long id = t.push(address | uint64_t(kind) << kKindShift);
#if defined(CELVANE_RECORDS_ON_THE_HEAP)
    t.plain.resize(id + 1);
    t.plain[id] = record;
#endif
    return id;
}

void *give_slot(RecordKind kind, unsigned owner, unsigned long *id, uint8_t *tag)
{
    auto &t = table();
    if (t.size > kLastId || owner >= kOwners)
        return nullptr;
    // The slot reads as no record until the record is made in it.
    *id = t.push(0);
    *tag = uint8_t(kInSlot | owner << kOwnerShift | uint8_t(kind));
    return t.slot(*id);
}

unsigned long slot_id(const void *record)
{
    auto &t = table();
    if (t.chunks.empty())
        return 0;
    auto address = reinterpret_cast<uintptr_t>(record);
    // Nearly always a record just made: the last chunk first.
    if (unsigned long id = t.in_chunk(address, t.chunks.size() - 1))
        return id;
    auto after = std::upper_bound(t.by_address.begin(), t.by_address.end(),
                                  std::pair<uintptr_t, unsigned long>{address, ~0UL});
    if (after == t.by_address.begin())
        return 0;
    return t.in_chunk(address, std::prev(after)->second);
}

unsigned open_owner()
{
    auto &t = table();
    for (unsigned o = 1; o < kOwners; o++)
        if (!t.owner_from[o]) {
            t.owner_from[o] = t.size;
            return o;
        }
    // Every number is taken: the records are kept for the engine's life.
    return 0;
}

void close_owner(unsigned owner)
{
    auto &t = table();
    if (owner == 0 || owner >= kOwners || !t.owner_from[owner])
        return;
    for (unsigned long id = t.owner_from[owner]; id < t.size; id++) {
        uint8_t k = t.kind(id);
        if ((k & kInSlot) && (k >> kOwnerShift & (kOwners - 1)) == owner)
            drop(id);
    }
    t.owner_from[owner] = 0;
}

void drop(unsigned long id)
{
    auto &t = table();
    if (id != 0 && id < t.size) {
        t.store(id, 0);
#if defined(CELVANE_RECORDS_ON_THE_HEAP)
        if (id < t.plain.size())
            t.plain[id] = nullptr;
#endif
    }
}

void *find(unsigned long id, RecordKind kind)
{
    auto &t = table();
    if (id == 0 || id >= t.size || kind == RecordKind::None)
        return nullptr;
    Slot s = t.load(id);
    auto k = uint8_t(s >> kKindShift);
    if (kind_in(k) != kind)
        return nullptr;
    return k & kInSlot ? static_cast<void *>(t.slot(id)) : reinterpret_cast<void *>(uintptr_t(s & kAddressBits));
}

RecordKind kind_of(unsigned long id)
{
    auto &t = table();
    return id != 0 && id < t.size ? kind_in(t.kind(id)) : RecordKind::None;
}

unsigned long parse(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        text++;
    if (!((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f') || (*text >= 'A' && *text <= 'F')))
        return 0;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(text, &end, 16);
    if (errno || (*end && *end != ';' && *end != ' ' && *end != '\n') || v > kLastId)
        return 0;
    return (unsigned long)v;
}

}  // namespace recordids
