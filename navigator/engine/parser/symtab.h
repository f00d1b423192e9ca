// Names the preprocessor and the scanner know while one top file is parsed:
// class, enumeration and typedef names entered by the grammar's actions and
// macros entered by "#define". One search by name classifies an identifier.
#pragma once
#include "shtable.h"

#include <string>
#include <string_view>
#include <vector>

enum PSymbolKind {
    PSYM_CLASS = 0,     // class, struct, union or template name
    PSYM_ENUM = 1,      // enumeration tag
    PSYM_TYPEDEF = 2,   // typedef name
    PSYM_MACRO = 3,     // preprocessor macro
    PSYM_CLASSVAR = 4,  // class variable (kept in tables of its own)
    PSYM_PROBE = 5,     // search probe; never the kind of a stored entry
};

// The hash the table files a name under.
unsigned psym_name_hash(std::string_view name);

struct PSymbol : SNode {
    explicit PSymbol(const char *n) : name(n), hash(psym_name_hash(name)) {}
    virtual int kind() const { return PSYM_PROBE; }
    virtual int size() const { return 24; }
    virtual PSymbol *clone() const { return new PSymbol(*this); }
    std::string name;
    // The name's hash, worked out once: the symbol cache's copies are
    // entered again by every top file that replays their header.
    unsigned hash;
    // The path of the file that entered it as the symbol cache keeps it
    // for the whole load (one text every copy shares), "" for predefined
    // names.
    const char *file = "";
};

struct PTypeSymbol : PSymbol {
    PTypeSymbol(const char *n, int k) : PSymbol(n), k_(k) {}
    int kind() const override { return k_; }
    PSymbol *clone() const override { return new PTypeSymbol(*this); }
private:
    int k_;
};

// One part of a macro body: literal text, a parameter reference, or a "##"
// marker joining its neighbours.
struct PPDPart {
    std::string text;
    int arg = 0;      // 0 literal text, n the n-th parameter
    int concat = 0;   // 1 for a "##" marker
    std::string subst;  // the argument text while an expansion is built
};

struct PPDefine : PSymbol {
    explicit PPDefine(const char *n) : PSymbol(n) {}
    int kind() const override { return PSYM_MACRO; }
    int size() const override { return 60 + 32 + 8 * int(parts.size()); }
    PSymbol *clone() const override { return new PPDefine(*this); }
    int nparams = 0;  // 0 without parentheses; else the count (1 for "()")
    std::vector<std::string> params;
    std::vector<PPDPart> parts;
    // The first part whose substituted argument, cut at its first "(", is name.
    const PPDPart *args_find(const char *name) const;
};

class PSymbols {
public:
    // A table of the given number of buckets (a power of two): the scanner's
    // one table holds a project's thousands of names, a function's class
    // variables a handful.
    explicit PSymbols(int buckets = 64);
    ~PSymbols();
    PSymbol *find(const char *name);
    int kind_of(const char *name);  // -1 when absent
    // The same with the name's hash (psym_name_hash) worked out before.
    PSymbol *find(const char *name, unsigned hash);
    int kind_of(const char *name, unsigned hash);
    // Adds an entry made with new; returns false (and deletes it) when the
    // name is present already. A kept entry (the symbol cache's own) is
    // linked but never deleted: not when refused, removed or cleared.
    bool add(PSymbol *sym);
    bool add_type(const char *name, int kind, const char *file = "");
    void remove(PSymbol *sym);  // unlinks and deletes (a kept entry is unlinked only)
    void clear();
    int count() const { return table_.count(); }
    template <class F> void each(F fn) { table_.scan([&](void *e) { fn(static_cast<PSymbol *>(e)); }); }
private:
    SHtable table_;
};

// The scanner's table of names, asked for every name read: defined here so
// that the call is no call.
inline PSymbols &psymbols()
{
    static PSymbols table(4096);
    return table;
}
// A macro is about to be entered in a table: the symbol cache marks its
// name as one that has been a macro in this load. Entries made anew are
// marked as they go in; a kept entry by its owner (the symbol cache's
// copies are of entries marked when their file was read; the project's
// macros when they are made).
void psym_macro_entering(const PSymbol *sym);
// Adds a symbol defined by the file being read: into the table, and a copy
// into that file's cache record so a later include can put it back without
// reading the file.
bool PSymbols_add(PSymbol *sym);
