// The database's hash tables: bucket by bucket, and within a bucket in
// insertion order, is the order of every listing the engine writes.
#pragma once

#include "navbase/dll.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// How a table keeps its records in its small list (below): by address,
// or, for records the id registry numbers, by their ids (`kById`, with
// `id` and `find` to go from a record to its id and back).
template <class T> struct TableIds {
    static constexpr bool kById = false;
};

template <class T> class BucketTable {
public:
    // `buckets` is a power of two; records are hashed by the name `key` gives.
    using Key = std::string_view (*)(const T *);
    using Same = bool (*)(const T *, const T *);
    // A tag tells records of one name apart without reading them: records
    // that `same` finds equal have equal tags. Without one every tag is 0.
    // Records that `same` finds equal have equal keys as well.
    using Tag = uint32_t (*)(const T *);
    // Whether a record's key is the name searched for, where the key is
    // joined from parts only to be hashed (a function's name): a search
    // compares the parts in place. Without one the key is compared.
    using Match = bool (*)(const T *, std::string_view);
    BucketTable(unsigned buckets, Key key, Same same, Tag tag = nullptr, Match match = nullptr)
        : sizeD(buckets ? buckets : 1), opsD(ops_of(key, same, tag, match))
    {
    }
    BucketTable(const BucketTable &) = delete;
    BucketTable &operator=(const BucketTable &) = delete;
    ~BucketTable() { std::free(smallD); }

    // False (nothing inserted) when an equal record is already there.
    bool insert(T *record) { return !insert_or_find(record); }
    // The first equal record already there, or nullptr once `record` is
    // inserted: one walk of the chain where a search and an insertion
    // walked it twice.
    T *insert_or_find(T *record)
    {
        std::string_view key = keyD(record);
        unsigned h = hash(key);
        uint32_t t = fold(opsD->tag ? opsD->tag(record) : 0);
        // A key may be joined in a buffer that the next key read takes (a
        // function's name): its second hash is taken before the spread
        // reads the others' keys.
        uint32_t bits = 0;
        bool have_bits = false;
        if (!largeD) {
            for (const Entry *e = smallD, *end = smallD + countD; e != end; ++e)
                if (e->bucket == h && e->tag == t && sameD(e->record(), record))
                    return e->record();
            // The list is full, or the buckets' numbers do not fit it: the
            // table takes its chains, and the record goes on below.
            if (countD == kSmall || sizeD > kSmallBuckets) {
                bits = name_bits(key);
                have_bits = true;
                spread();
            } else {
                push_small(Entry(h, t, record));
            }
        }
        if (largeD) {
            // The walk that finds no equal record ends at the chain's last
            // slot, where the new one is linked.
            const Slots &slots = largeD->slots;
            uint32_t last = 0;
            uint32_t st = slot_tag(t | (have_bits ? bits : name_bits(key)));
            for (uint32_t i = largeD->heads[h]; i; last = i, i = slots[i - 1].next())
                if (slots[i - 1].tag() == st && sameD(slots[i - 1].record(), record))
                    return slots[i - 1].record();
            link(h, st, record, last);
        }
        countD++;
        return nullptr;
    }
    // Enters a record the caller knows to have no equal in the table (no
    // record of its name is there): nothing is searched for, and a table
    // that keeps its chains' ends (`keep_ends`) links it without a walk.
    void append(T *record)
    {
        if (!largeD || largeD->ends.empty()) {
            insert_or_find(record);
            return;
        }
        std::string_view key = keyD(record);
        unsigned h = hash(key);
        link(h, slot_tag(name_bits(key) | fold(opsD->tag ? opsD->tag(record) : 0)), record, largeD->ends[h]);
        countD++;
    }
    // Keeps each chain's last slot once the table has chains, 4 bytes a
    // bucket, for `append`: for a large table (the function table's 4,096
    // buckets, 16 KB) whose caller often knows a record is new.
    void keep_ends() { keep_endsD = true; }
    // The first record of the name for which `accept` holds.
    template <class F> T *seek(std::string_view name, F accept) const { return seek_in(name, accept, false, 0); }
    // The same among the records of that tag only.
    template <class F> T *seek_tagged(std::string_view name, uint32_t tag, F accept) const
    {
        return seek_in(name, accept, true, tag);
    }
    T *seek(std::string_view name) const
    {
        return seek(name, [](T *) { return true; });
    }
    void remove(T *record)
    {
        if (!largeD) {
            for (Entry *e = smallD, *end = smallD + countD; e != end; ++e)
                if (e->is(record)) {
                    std::memmove(e, e + 1, size_t(end - e - 1) * sizeof(Entry));
                    countD--;
                    return;
                }
            return;
        }
        unsigned h = hash(keyD(record));
        Slots &slots = largeD->slots;
        // `before` is the slot ahead of the record's (0: the bucket's head).
        for (uint32_t i = largeD->heads[h], before = 0; i; before = i, i = slots[i - 1].next()) {
            if (!slots[i - 1].is(record))
                continue;
            uint32_t after = slots[i - 1].next();
            if (before)
                slots[before - 1].set_next(after);
            else
                largeD->heads[h] = after;
            if (!largeD->ends.empty() && largeD->ends[h] == i)
                largeD->ends[h] = before;
            countD--;
            return;
        }
    }
    template <class F> void walk(F visit) const
    {
        if (!largeD) {
            // The order the buckets would give: by bucket, then as inserted.
            std::vector<Entry> order(smallD, smallD + countD);
            std::stable_sort(order.begin(), order.end(),
                             [](const Entry &a, const Entry &b) { return a.bucket < b.bucket; });
            for (const Entry &e : order)
                visit(e.record());
            return;
        }
        const Slots &slots = largeD->slots;
        for (uint32_t b = 0; b < sizeD; ++b)
            for (uint32_t i = largeD->heads[b]; i; i = slots[i - 1].next())
                visit(slots[i - 1].record());
    }
    size_t count() const { return countD; }
    // The most records the table keeps in its small list (see below).
    static constexpr size_t small_size() { return kSmall; }

private:
    // Most tables (a class's members) hold a few records: those stay in one
    // list with their bucket numbers, and the buckets are made only once the
    // table grows past kSmall. A class used to cost hundreds of empty
    // buckets, most of a load's memory. Past kSmall each bucket is a chain
    // through the table's slots, in insertion order, with its first and
    // last slot: 8 bytes a bucket and 12 a record (a bucket of its own list
    // cost 24 bytes and a heap block). The chains live apart from the table,
    // made with the buckets: a small table (a class has two) is 40 bytes.
    // A bucket keeps only its first slot: an insertion walks the chain to
    // its end anyway (it looks for an equal record), so the last slot of
    // each bucket came for free and cost 4 bytes a bucket (1 KB in each
    // class of more than kSmall members).
    // A record's tag is kept beside it, in the room its alignment leaves:
    // 16 bits of the table's own tag (`Tag`) in the small list and, in a
    // slot, 8 of it beside 8 of a second hash of its name. A seek compares them before it reads a record, so a
    // chain's records of other names are passed over without a wait for
    // each (a function table's 4,096 buckets hold tens of thousands of
    // functions: a search walked a dozen records of a chain on Qt's widgets
    // examples, reading each one's name). The small list's entries lie
    // side by side and their buckets tell most names apart already: the
    // name's hash is worked out only once a table has its chains.
    // 128: a class of a few dozen members (hundreds of them in a header-
    // heavy load: 240 classes of Qt's widgets examples have more than 24
    // member functions) kept 1 KB of buckets and a growing array of slots
    // beside its records; its list is 16 bytes a record either way, and a
    // walk of 128 entries' buckets is a few hundred bytes. At 24 the heap
    // at Qt's peak was 0.34 MB larger for 0.14% fewer instructions.
    static constexpr size_t kSmall = 128;
    static constexpr uint32_t kNameBits = 0xffff0000u;
    static uint32_t fold(uint32_t tag) { return (tag * 0x9e3779b1u) >> 16; }
    static uint32_t name_bits(std::string_view name)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(name.data());
        size_t n = name.size();
        uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, sizeof w);
            h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        }
        if (n) {
            uint64_t w = 0;
            for (size_t i = 0; i < n; ++i)
                w |= uint64_t(p[i]) << (8 * i);
            h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        }
        h *= 0x94d049bb133111ebull;
        return uint32_t(h >> 32) & kNameBits;
    }
    // 12 bytes, where the bucket's number and the tag in 4 bytes each and
    // the address on its own 8 took 16: the address is kept as two halves,
    // the bucket in 16 bits (a table of more buckets has its chains from
    // the first record) and the tag in the 16 the table's own tag is folded
    // to. Every class has two tables, most of them in this list (Qt's
    // widgets examples: 27,000 member functions, 0.36 MB of lists at 12
    // bytes): a record the registry numbers is held as its id, 8 bytes an
    // entry, and read back through the registry where the entry's bucket
    // and tag match.
    static constexpr bool kById = TableIds<T>::kById;
    static constexpr unsigned kSmallBuckets = 1u << 16;
    struct Entry {
        Entry(unsigned b, uint32_t t, T *r) : bucket(uint16_t(b)), tag(uint16_t(t))
        {
            if constexpr (kById)
                held[0] = TableIds<T>::id(r);
            else
                std::memcpy(held, &r, sizeof r);
        }
        T *record() const
        {
            if constexpr (kById) {
                return TableIds<T>::find(held[0]);
            } else {
                T *r;
                std::memcpy(&r, held, sizeof r);
                return r;
            }
        }
        bool is(const T *r) const
        {
            if constexpr (kById)
                return held[0] == TableIds<T>::id(r);
            else
                return record() == r;
        }
        uint32_t held[kById ? 1 : sizeof(T *) / sizeof(uint32_t)];
        uint16_t bucket;
        uint16_t tag;
    };
    static_assert(sizeof(Entry) == (kById ? 8 : 12));
    // The list grows by halves, not doubling, up to kSmall: it is the
    // whole of most tables for the engine's life, and a doubled array left
    // a quarter of its room unused on average.
    void push_small(const Entry &e)
    {
        if (countD == roomD) {
            uint32_t room = roomD < 4 ? roomD + 2 : roomD + roomD / 2;
            room = room < kSmall ? room : uint32_t(kSmall);
            auto *grown = static_cast<Entry *>(std::realloc(static_cast<void *>(smallD), room * sizeof(Entry)));
            if (!grown)
                throw std::bad_alloc();
            smallD = grown;
            roomD = room;
        }
        new (smallD + countD) Entry(e);
    }
    // A chain's slot is 12 bytes, where the address, the next slot's number
    // and the two tags in 32 bits took 16 (the function table's slots were
    // 0.5 MB of Qt's widgets examples' peak): the address in 48 bits, what a
    // process's own addresses take (one past them is refused loudly), and
    // the tags above it in 16, the name's in the top 8 and the table's own
    // in the low 8. A tag only passes records over, so fewer bits cost only
    // a rare comparison of a record of another name or overload.
    static constexpr unsigned kAddressBits = 48;
    struct AddressSlot {
        static constexpr uint32_t kNameBits = 0xff00u;
        static uint32_t tag_of(uint32_t t) { return ((t >> 16) & kNameBits) | ((t & 0xffffu) >> 8); }
        AddressSlot(T *r, uint32_t t)
        {
            auto a = reinterpret_cast<uintptr_t>(r);
            if (uint64_t(a) >> kAddressBits)
                throw std::length_error("a table's record at an address past 48 bits");
            uint64_t w = uint64_t(a) | uint64_t(t) << kAddressBits;
            std::memcpy(word, &w, sizeof w);
        }
        T *record() const
        {
            uint64_t w;
            std::memcpy(&w, word, sizeof w);
            return reinterpret_cast<T *>(uintptr_t(w & ((uint64_t(1) << kAddressBits) - 1)));
        }
        uint32_t tag() const { return word[1] >> (kAddressBits - 32); }
        bool is(const T *r) const { return record() == r; }
        uint32_t next() const { return nextD; }
        void set_next(uint32_t n) { nextD = n; }
        uint32_t word[2];
        uint32_t nextD = 0;  // slot number + 1 of the bucket's next record, 0 at its end
    };
    static_assert(sizeof(AddressSlot) == 12);
    // A record the registry numbers is held as its id: 8 bytes, the id and
    // a word of the next slot's number in 24 bits (a table of more records
    // is refused loudly) and 8 bits of tags, 6 of the name's and 2 of the
    // table's own (the function table: 27,000 slots on Qt's widgets
    // examples, 4 bytes each fewer). Of the splits of 8 bits, 6 and 2 cost
    // a load the fewest instructions: 5 and 3 read more records of other
    // names, 7 and 1 more overloads.
    static constexpr unsigned kNextBits = 24;
    static constexpr uint32_t kMostSlots = (uint32_t(1) << kNextBits) - 1;
    struct IdSlot {
        static constexpr uint32_t kNameBits = 0xfcu;
        static uint32_t tag_of(uint32_t t) { return ((t >> 24) & kNameBits) | ((t & 0xffffu) >> 14); }
        IdSlot(T *r, uint32_t t) : id(TableIds<T>::id(r)), link(t << kNextBits) {}
        T *record() const { return TableIds<T>::find(id); }
        uint32_t tag() const { return link >> kNextBits; }
        bool is(const T *r) const { return id == TableIds<T>::id(r); }
        uint32_t next() const { return link & kMostSlots; }
        void set_next(uint32_t n) { link = (link & ~kMostSlots) | n; }
        uint32_t id;
        uint32_t link;
    };
    static_assert(sizeof(IdSlot) == 8);
    using Slot = std::conditional_t<kById, IdSlot, AddressSlot>;
    static constexpr uint32_t kSlotNameBits = Slot::kNameBits;
    static uint32_t slot_tag(uint32_t t) { return Slot::tag_of(t); }
    template <class F> T *seek_in(std::string_view name, F accept, bool tagged, uint32_t tag) const
    {
        unsigned h = hash(name);
        uint32_t own = fold(tag);
        if (!largeD) {
            for (const Entry *e = smallD, *end = smallD + countD; e != end; ++e)
                if (e->bucket == h && (!tagged || e->tag == own) && matchD(e->record(), name) && accept(e->record()))
                    return e->record();
            return nullptr;
        }
        uint32_t want = slot_tag(name_bits(name) | (tagged ? own : 0));
        uint32_t mask = tagged ? ~uint32_t(0) : kSlotNameBits;
        const Slots &slots = largeD->slots;
        for (uint32_t i = largeD->heads[h]; i; i = slots[i - 1].next()) {
            if ((slots[i - 1].tag() & mask) != want)
                continue;
            T *r = slots[i - 1].record();
            if (matchD(r, name) && accept(r))
                return r;
        }
        return nullptr;
    }
    // The slots in chunks of kChunk that are never copied: a table's last
    // chunk is all its slack, where one array, doubled as it filled, kept
    // up to as many slots unused as used and, while it grew, the old array
    // beside the new. The first chunk grows like an array up to kChunk,
    // so a table of a few dozen records still holds a few dozen slots.
    static constexpr unsigned kChunkShift = 10;
    static constexpr uint32_t kChunk = uint32_t(1) << kChunkShift;  // 12 or 8 KB of slots
    class Slots {
    public:
        Slot &operator[](uint32_t i) { return chunksD[i >> kChunkShift][i & (kChunk - 1)]; }
        const Slot &operator[](uint32_t i) const { return chunksD[i >> kChunkShift][i & (kChunk - 1)]; }
        uint32_t size() const { return sizeD; }
        void push_back(const Slot &slot)
        {
            if ((sizeD & (kChunk - 1)) == 0 && (sizeD >> kChunkShift) == chunksD.size()) {
                chunksD.emplace_back();
                if (sizeD)
                    chunksD.back().reserve(kChunk);
            }
            chunksD.back().push_back(slot);
            sizeD++;
        }

    private:
        std::vector<std::vector<Slot>> chunksD;
        uint32_t sizeD = 0;
    };
    struct Large {
        Slots slots;
        std::vector<uint32_t> heads;  // slot number + 1 per bucket, 0 empty
        std::vector<uint32_t> ends;   // the same for each chain's last, when kept
    };
    // Links the record after slot `last` of its bucket (0: the bucket is
    // empty); `t` is the slot's tag.
    void link(unsigned h, uint32_t t, T *record, uint32_t last)
    {
        Large &l = *largeD;
        if (kById && l.slots.size() >= kMostSlots)
            throw std::length_error("a table of more records than its slots can number");
        l.slots.push_back(Slot(record, t));
        uint32_t at = l.slots.size();
        if (last)
            l.slots[last - 1].set_next(at);
        else
            l.heads[h] = at;
        if (!l.ends.empty())
            l.ends[h] = at;
    }
    void spread()
    {
        largeD = std::make_unique<Large>();
        largeD->heads.assign(sizeD, 0);
        if (keep_endsD)
            largeD->ends.assign(sizeD, 0);
        // Each bucket's last slot while the small list is moved, in order.
        std::vector<std::pair<unsigned, uint32_t>> lasts;
        for (const Entry *e = smallD, *end = smallD + countD; e != end; ++e) {
            auto it = std::find_if(lasts.begin(), lasts.end(), [&](const auto &p) { return p.first == e->bucket; });
            uint32_t last = it == lasts.end() ? 0 : it->second;
            link(e->bucket, slot_tag(name_bits(keyD(e->record())) | e->tag), e->record(), last);
            uint32_t at = largeD->slots.size();
            if (it == lasts.end())
                lasts.emplace_back(e->bucket, at);
            else
                it->second = at;
        }
        std::free(smallD);
        smallD = nullptr;
        roomD = 0;
    }
    unsigned hash(std::string_view name) const { return AlphaHash(name.data(), name.size(), sizeD); }
    // A table's functions, kept once for all tables that share them:
    // every class has two tables of the same three, and a load records
    // thousands of classes (24 bytes a table where one address takes 8).
    struct Ops {
        Key key;
        Same same;
        Tag tag;
        Match match;
    };
    static const Ops *ops_of(Key key, Same same, Tag tag, Match match)
    {
        // Never destroyed: a table torn down after the statics still reads it.
        static auto *made = new std::vector<std::unique_ptr<Ops>>;
        for (const auto &o : *made)
            if (o->key == key && o->same == same && o->tag == tag && o->match == match)
                return o.get();
        made->push_back(std::make_unique<Ops>(Ops{key, same, tag, match}));
        return made->back().get();
    }
    std::string_view keyD(const T *record) const { return opsD->key(record); }
    bool matchD(const T *record, std::string_view name) const
    {
        return opsD->match ? opsD->match(record, name) : keyD(record) == name;
    }
    bool sameD(const T *a, const T *b) const { return opsD->same(a, b); }
    unsigned sizeD;
    uint32_t countD = 0;
    uint32_t roomD = 0;
    bool keep_endsD = false;
    // The small list (countD entries in roomD), until the table has chains.
    Entry *smallD = nullptr;
    std::unique_ptr<Large> largeD;  // past kSmall records
    const Ops *opsD;
};
