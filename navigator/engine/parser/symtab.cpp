#include "symtab.h"

#include <cstring>

static int psym_compare(const void *stored, const void *arg)
{
    auto *a = static_cast<const PSymbol *>(stored), *b = static_cast<const PSymbol *>(arg);
    if (a->hash != b->hash)
        return a->hash < b->hash ? -1 : 1;
    return a->name.compare(b->name);
}

// Every name the scanner reads is looked up here. The hash takes every
// character alike (a shifting one keeps only the last few of a long name,
// and the headers' guard and prefix macros then share buckets), and the
// table is sized for the thousands of macros and types a project's headers
// define.
unsigned psym_name_hash(std::string_view name)
{
    unsigned h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h ^ (h >> 15);
}

static unsigned name_hash(const char *name) { return psym_name_hash(name); }

static unsigned psym_hash(const void *arg, unsigned size) { return static_cast<const PSymbol *>(arg)->hash & (size - 1); }

PSymbols::PSymbols(int buckets) : table_(psym_compare, buckets, psym_hash) { table_.set_growing(true); }
PSymbols::~PSymbols() = default;

PSymbol *PSymbols::find(const char *name) { return find(name, name_hash(name)); }

int PSymbols::kind_of(const char *name)
{
    PSymbol *s = find(name);
    return s ? s->kind() : -1;
}

PSymbol *PSymbols::find(const char *name, unsigned hash)
{
    return static_cast<PSymbol *>(table_.seek_hashed(hash, [name, hash](void *e) {
        auto *s = static_cast<PSymbol *>(e);
        return s->hash == hash && s->name == name;
    }));
}

int PSymbols::kind_of(const char *name, unsigned hash)
{
    PSymbol *s = find(name, hash);
    return s ? s->kind() : -1;
}

bool PSymbols::add(PSymbol *sym)
{
    if (!sym->kept && sym->kind() == PSYM_MACRO)
        psym_macro_entering(sym);
    sym->element = sym;
    if (table_.insert(static_cast<SNode *>(sym)) != 0) {
        if (!sym->kept)
            delete sym;
        return false;
    }
    return true;
}

bool PSymbols::add_type(const char *name, int kind, const char *file)
{
    auto *s = new PTypeSymbol(name, kind);
    s->file = file ? file : "";  // a text that outlives the entry
    return add(s);
}

void PSymbols::remove(PSymbol *sym)
{
    if (table_.remove(sym) == 0 && !sym->kept)
        delete sym;
}

void PSymbols::clear() { table_.cleanup(); }

const PPDPart *PPDefine::args_find(const char *n) const
{
    for (const PPDPart &p : parts) {
        if (!p.arg)
            continue;
        std::string lead = p.subst.substr(0, p.subst.find('('));
        if (lead == n)
            return &p;
    }
    return nullptr;
}
