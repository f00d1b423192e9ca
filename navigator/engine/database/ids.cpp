#include "ids.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

struct Entry {
    void *record;
    RecordKind kind;
};

// Index i holds id i; slot 0 is never used.
std::vector<Entry> &table()
{
    static std::vector<Entry> entries(1, Entry{nullptr, RecordKind::None});
    return entries;
}

constexpr unsigned long kLastId = 0x7fffffffUL;

}  // namespace

namespace recordids {

unsigned long give(void *record, RecordKind kind)
{
    auto &t = table();
    if (t.size() > kLastId)
        return 0;
    t.push_back(Entry{record, kind});
    return t.size() - 1;
}

void drop(unsigned long id)
{
    auto &t = table();
    if (id != 0 && id < t.size())
        t[id] = Entry{nullptr, RecordKind::None};
}

void *find(unsigned long id, RecordKind kind)
{
    auto &t = table();
    if (id == 0 || id >= t.size() || t[id].kind != kind || kind == RecordKind::None)
        return nullptr;
    return t[id].record;
}

RecordKind kind_of(unsigned long id)
{
    auto &t = table();
    return id != 0 && id < t.size() ? t[id].kind : RecordKind::None;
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
