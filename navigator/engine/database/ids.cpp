#include "ids.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Entry {
    void *record;
    RecordKind kind;
};

// Id i is entry i % kChunk of chunk i / kChunk; slot 0 is never used. The
// entries live in chunks of fixed size: a load gives hundreds of thousands
// of ids, and one growing array was copied whole (and held twice) at each
// doubling. A chunk keeps its records and their kinds in two arrays, so an
// id costs 9 bytes, not the 16 of a padded pair.
constexpr unsigned long kChunkBits = 12;
constexpr unsigned long kChunk = 1UL << kChunkBits;

struct Chunk {
    void *records[kChunk];
    RecordKind kinds[kChunk];
};

struct Registry {
    std::vector<std::unique_ptr<Chunk>> chunks;
    unsigned long size = 0;   // ids given, with slot 0
    Entry at(unsigned long id) const
    {
        const Chunk &c = *chunks[id >> kChunkBits];
        return Entry{c.records[id & (kChunk - 1)], c.kinds[id & (kChunk - 1)]};
    }
    void set(unsigned long id, Entry e)
    {
        Chunk &c = *chunks[id >> kChunkBits];
        c.records[id & (kChunk - 1)] = e.record;
        c.kinds[id & (kChunk - 1)] = e.kind;
    }
    void push(Entry e)
    {
        if ((size & (kChunk - 1)) == 0)
            chunks.push_back(std::make_unique<Chunk>());
        set(size++, e);
    }
};

Registry &table()
{
    static Registry *entries = [] {
        auto *r = new Registry;
        r->push(Entry{nullptr, RecordKind::None});
        return r;
    }();
    return *entries;
}

constexpr unsigned long kLastId = 0x7fffffffUL;

}  // namespace

namespace recordids {

unsigned long give(void *record, RecordKind kind)
{
    auto &t = table();
    if (t.size > kLastId)
        return 0;
    t.push(Entry{record, kind});
    return t.size - 1;
}

void drop(unsigned long id)
{
    auto &t = table();
    if (id != 0 && id < t.size)
        t.set(id, Entry{nullptr, RecordKind::None});
}

void *find(unsigned long id, RecordKind kind)
{
    auto &t = table();
    if (id == 0 || id >= t.size || kind == RecordKind::None)
        return nullptr;
    Entry e = t.at(id);
    return e.kind == kind ? e.record : nullptr;
}

RecordKind kind_of(unsigned long id)
{
    auto &t = table();
    return id != 0 && id < t.size ? t.at(id).kind : RecordKind::None;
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
