#include "ids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Id i is entry i % kChunk of chunk i / kChunk; slot 0 is never used. The
// entries live in chunks of fixed size: a load gives hundreds of thousands
// of ids, and one growing array was copied whole (and held twice) at each
// doubling. A chunk keeps its slots and their kinds in two arrays, so an
// id costs 9 bytes, not the 16 of a padded pair.
constexpr unsigned long kChunkBits = 12;
constexpr unsigned long kChunk = 1UL << kChunkBits;

// A slot holds a record's address or, for a record kept in its slot, the
// record itself.
union Slot {
    void *record;
    alignas(8) unsigned char room[recordids::kSlotSize];
};
static_assert(sizeof(Slot) == recordids::kSlotSize);

// A kind byte: the record's kind, and for a record kept in its slot the
// top bit and its owner's number (0: none) in the three bits below it.
constexpr uint8_t kInSlot = 0x80;
constexpr unsigned kOwnerShift = 4;
constexpr unsigned kOwners = 8;   // numbers 1 to 7; 0 is no owner
constexpr uint8_t kKindMask = 0x0f;
static_assert(uint8_t(RecordKind::Type) <= kKindMask);

struct Chunk {
    Slot slots[kChunk];
    uint8_t kinds[kChunk];
};

struct Registry {
    std::vector<std::unique_ptr<Chunk>> chunks;
    // The chunks' slot arrays by address, to find a slot record's id.
    std::vector<std::pair<uintptr_t, unsigned long>> by_address;
    unsigned long size = 0;   // ids given, with slot 0
    // Each owner's first id while it is open (0: closed).
    unsigned long owner_from[kOwners] = {};
    Slot &slot(unsigned long id) { return chunks[id >> kChunkBits]->slots[id & (kChunk - 1)]; }
    uint8_t &kind(unsigned long id) { return chunks[id >> kChunkBits]->kinds[id & (kChunk - 1)]; }
    unsigned long push(uint8_t kind_byte)
    {
        if ((size & (kChunk - 1)) == 0) {
            chunks.push_back(std::make_unique<Chunk>());
            std::pair<uintptr_t, unsigned long> at{reinterpret_cast<uintptr_t>(chunks.back()->slots), chunks.size() - 1};
            by_address.insert(std::upper_bound(by_address.begin(), by_address.end(), at), at);
        }
        unsigned long id = size++;
        kind(id) = kind_byte;
        slot(id).record = nullptr;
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
        r->push(uint8_t(RecordKind::None));
        return r;
    }();
    return *entries;
}

RecordKind kind_in(uint8_t byte) { return RecordKind(byte & kInSlot ? byte & kKindMask : byte); }

constexpr unsigned long kLastId = 0x7fffffffUL;

}  // namespace

namespace recordids {

unsigned long give(void *record, RecordKind kind)
{
    auto &t = table();
    if (t.size > kLastId)
        return 0;
    unsigned long id = t.push(uint8_t(kind));
    t.slot(id).record = record;
    return id;
}

void *give_slot(RecordKind kind, unsigned owner, unsigned long *id)
{
    auto &t = table();
    if (t.size > kLastId || owner >= kOwners)
        return nullptr;
    *id = t.push(uint8_t(kInSlot | owner << kOwnerShift | uint8_t(kind)));
    return t.slot(*id).room;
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
        uint8_t &k = t.kind(id);
        if ((k & kInSlot) && (k >> kOwnerShift & (kOwners - 1)) == owner)
            drop(id);
    }
    t.owner_from[owner] = 0;
}

void drop(unsigned long id)
{
    auto &t = table();
    if (id != 0 && id < t.size) {
        t.kind(id) = uint8_t(RecordKind::None);
        std::memset(t.slot(id).room, 0, sizeof(Slot));
    }
}

void *find(unsigned long id, RecordKind kind)
{
    auto &t = table();
    if (id == 0 || id >= t.size || kind == RecordKind::None)
        return nullptr;
    uint8_t k = t.kind(id);
    if (kind_in(k) != kind)
        return nullptr;
    return k & kInSlot ? static_cast<void *>(t.slot(id).room) : t.slot(id).record;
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
