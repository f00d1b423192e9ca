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

PPDefine::PPDefine(const PPDefine &other) : PSymbol(other), nparams(other.nparams)
{
    if (other.body_) {
        size_t n = block_size(*other.head());
        body_ = new char[n];
        memcpy(body_, other.body_, n);
    }
    if (other.last_args_)
        last_args_ = new std::vector<std::string>(*other.last_args_);
}

PPDefine::~PPDefine()
{
    delete[] body_;
    delete last_args_;
}

void PPDefine::set_body(const std::vector<PPDBuildPart> &parts, const std::vector<std::string> &params)
{
    delete[] body_;
    body_ = nullptr;
    if (parts.empty() && params.empty())
        return;
    Head h{uint32_t(parts.size()), uint32_t(params.size()), 0};
    size_t chars = 0;
    for (const PPDBuildPart &p : parts)
        chars += p.text.size();
    for (const std::string &n : params)
        chars += n.size();
    h.chars = uint32_t(chars);
    body_ = new char[block_size(h)];
    memcpy(body_, &h, sizeof h);
    auto *place = reinterpret_cast<Place *>(body_ + sizeof(Head));
    auto *name_place = reinterpret_cast<NamePlace *>(place + h.parts);
    char *text = reinterpret_cast<char *>(name_place + h.params);
    uint32_t at = 0;
    for (const PPDBuildPart &p : parts) {
        *place++ = Place{at, uint32_t(p.text.size()), uint32_t(p.arg), uint32_t(p.concat != 0)};
        memcpy(text + at, p.text.data(), p.text.size());
        at += uint32_t(p.text.size());
    }
    for (const std::string &n : params) {
        *name_place++ = NamePlace{at, uint32_t(n.size())};
        memcpy(text + at, n.data(), n.size());
        at += uint32_t(n.size());
    }
}

bool PPDefine::same_body(const PPDefine &other) const
{
    if (nparams != other.nparams || !body_ != !other.body_)
        return false;
    if (!body_)
        return true;
    size_t n = block_size(*head());
    return n == block_size(*other.head()) && memcmp(body_, other.body_, n) == 0;
}

PPDPart PPDefine::part(size_t i) const
{
    const Place &p = places()[i];
    return PPDPart{std::string_view(chars() + p.offset, p.size), int(p.arg), int(p.concat)};
}

std::string_view PPDefine::param(size_t i) const
{
    const NamePlace &p = name_places()[i];
    return std::string_view(chars() + p.offset, p.size);
}

void PPDefine::remember_args(const std::vector<std::string> &args)
{
    if (!last_args_)
        last_args_ = new std::vector<std::string>;
    *last_args_ = args;
}

bool PPDefine::args_find(const char *n) const
{
    if (!last_args_)
        return false;
    std::string_view name(n);
    for (size_t i = 0; i < parts(); ++i) {
        int arg = places()[i].arg;
        if (!arg || size_t(arg) > last_args_->size())
            continue;
        std::string_view subst = (*last_args_)[arg - 1];
        if (subst.substr(0, subst.find('(')) == name)
            return true;
    }
    return false;
}
