// Names the preprocessor and the scanner know while one top file is parsed:
// class, enumeration and typedef names entered by the grammar's actions and
// macros entered by "#define". One search by name classifies an identifier.
#pragma once
// Header-only: the parser makes no database record.
#include "../database/recordpool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// A text the cache keeps once for the whole load (a name is tested by many
// headers, and by each of a header's readings), with its hash in the
// scanner's table and a number of its own; effects hold its number, the
// scanner's table and the records its address. 16 bytes: a load keeps tens
// of thousands (34,000 on Qt's widgets examples), and each held a view, an
// address and padding where a 4-byte place and a size do, and the marks
// only include names and paths take (a few thousand) are kept by the
// cache beside them; a name's size fits 16 bits, the rare longer text is
// measured. A replay check's view is one bit and a kind: the check takes
// back the views it laid before the next one starts (it logs each one
// anyway), where the number of the check that laid it took 4 bytes.
struct CachedName {
    // NUL-ended, in the cache's blocks of text.
    const char *c_str() const { return blocks[place >> kOffsetBits] + (place & ((1u << kOffsetBits) - 1)); }
    size_t size() const { return short_size != kLongText ? short_size : strlen(c_str()); }
    std::string_view text() const { return {c_str(), size()}; }
    // The blocks' starts, for reading a place: block number (16 bits) and
    // offset (16 bits; a text longer than a block has one of its own).
    static constexpr unsigned kOffsetBits = 16;
    static char *const *blocks;
    // The size of a text this long or longer is measured (a text holds no
    // NUL: names and paths).
    static constexpr uint16_t kLongText = 0xFFFF;
    uint32_t place = 0;
    unsigned hash = 0;
    uint32_t id = 0;
    uint16_t short_size = 0;
    // A replay check's view of the name (the kind the effects it walked
    // gave it), valid while `in_view` is set: only the check in progress
    // has views laid (see ReplayCheck::begin).
    mutable int8_t view_kind = 0;
    // Whether the name has been a macro in a table of this load (or was
    // about to be): one that never was is no macro in the table now, nor
    // in a check's view, which holds only kinds once entered.
    mutable bool ever_macro : 1 = false;
    // A stored reading's check leaves out a test or an entry of this name
    // while it has never been a macro (see PSymFile::walk): the name's
    // first macro makes those readings walk their effects anew.
    mutable bool dormant : 1 = false;
    mutable bool in_view : 1 = false;
    // The view holds the table's own answer, laid by the check's first
    // look at the name (see ReplayCheck::kind_now).
    mutable bool looked : 1 = false;
    // A stored reading of a header away from the top files being read
    // (PSymFile::shares_names) enters, removes or tests this name: a name
    // a top file's own headers alone touch (their guards) steers none of
    // the library's readings.
    mutable bool shared : 1 = false;
    // Some reading's "#ifndef" of this name guards only the line that
    // defines it (PSymOp's kUnknownOrSameMacro): a replay check keeps the
    // entry a walked effect laid in its view for it (ReplayCheck::guarded).
    mutable bool lone_guarded : 1 = false;
    // Some reading's lone guard enters this name as a type in its block:
    // a replay check lays every walked entry of it in its view, whether
    // or not it was ever a macro (see symcache_endif).
    mutable bool guard_typed : 1 = false;
};
static_assert(sizeof(CachedName) == 16);

// An entry's name: the symbol cache's text of it, which the cache keeps once
// for the whole load (its characters, number and hash). The cache keeps
// the entries its readings entered for the whole load too (18,000 on
// Poco's headers), and a string of their own in each took 32 bytes and,
// past 15 characters, a heap block with the same characters again. The
// same text is the same characters: two names are equal when they are the
// same text. The entry holds the text's address alone, 8 bytes where its
// characters' address, number and hash beside it took 16 (15,000 entries
// kept for the whole load on Qt's widgets examples, 21,000 on Poco's
// headers): the number and hash are read from the text itself.
class PSymName {
public:
    PSymName() = default;
    explicit PSymName(const CachedName *text) : text_(text) {}
    const char *c_str() const { return text_ ? text_->c_str() : ""; }
    size_t size() const { return text_ ? text_->size() : 0; }
    bool empty() const { return !text_ || text_->size() == 0; }
    // The number of the cache's text and its hash in the scanner's table.
    uint32_t id() const { return text_ ? text_->id : 0; }
    unsigned hash() const { return text_ ? text_->hash : 0; }
    const CachedName *text() const { return text_; }
    operator std::string_view() const { return text_ ? text_->text() : std::string_view(); }
    bool operator==(const PSymName &other) const { return text_ == other.text_; }
    bool operator==(const char *text) const { return strcmp(c_str(), text) == 0; }
    bool operator==(std::string_view text) const { return std::string_view(*this) == text; }
    bool operator==(const std::string &text) const { return std::string_view(*this) == text; }

private:
    const CachedName *text_ = nullptr;
};

// The cache's text of a name, made when first asked for (symcache.cpp).
// The text lives until the load ends (symcache_clear), when the tables
// have let every entry go.
PSymName psym_name(std::string_view text);

struct PSymbol {
    explicit PSymbol(const char *n) : name(psym_name(n)) {}
    // A copy is in no table and the table's own (not kept).
    PSymbol(const PSymbol &other) : more_readings(other.more_readings), name(other.name), file(other.file) {}
    PSymbol &operator=(const PSymbol &) = delete;
    virtual ~PSymbol() = default;
    virtual int kind() const { return PSYM_PROBE; }
    virtual int size() const { return 24; }
    virtual PSymbol *clone() const { return new PSymbol(*this); }
    // The table that links the entry, by that table's stamp (0 none): a
    // table cleared or gone takes a new stamp or none, so clearing one
    // touches none of its entries (see PSymbols).
    uint32_t linked_in = 0;
    // Kept: linked by tables that never destroy it (its owner does, once
    // no table links it).
    bool kept = false;
    // The symbol cache's readings of one header that keep this entry
    // besides the one that made it (a header read in several surroundings
    // defines most of its names alike in each).
    uint8_t more_readings = 0;
    // With its hash, worked out once: the symbol cache's entries are
    // entered again by every top file that replays their header.
    PSymName name;
    // The file that entered it: the number of the symbol cache's text of
    // its path plus one (symcache_file_number), 0 for predefined names.
    // Only ever compared, never read as characters: a pointer took 8 bytes
    // where 4 leave the tail for a type's kind or a macro's parameter
    // count (21,000 entries kept for the whole load on Poco's headers).
    uint32_t file = 0;
};
static_assert(sizeof(PSymbol) == 32, "an entry holds its name as the cache's text");

// Types and macros come from slabs of their own size: the header cache
// keeps a copy of every one its readings entered (15,000 on Qt's widgets
// examples, 21,000 on Poco's headers), and a heap block cost each 16 bytes
// of the allocator's head and rounding.
struct PTypeSymbol : PSymbol, Pooled<PTypeSymbol> {
    PTypeSymbol(const char *n, int k) : PSymbol(n), k_(k) {}
    int kind() const override { return k_; }
    PSymbol *clone() const override { return new PTypeSymbol(*this); }
private:
    int k_;
};
static_assert(sizeof(PTypeSymbol) == 32, "a type's kind lies in its entry's tail");

// One part of a macro body as an expansion reads it: literal text, a
// parameter reference, or a "##" marker joining its neighbours.
struct PPDPart {
    std::string_view text;
    int arg = 0;      // 0 literal text, n the n-th parameter
    int concat = 0;   // 1 for a "##" marker
};

// A part as "#define" builds it, before the body is laid out.
struct PPDBuildPart {
    std::string text;
    int arg = 0;
    int concat = 0;
};

struct PPDefine : PSymbol, Pooled<PPDefine> {
    explicit PPDefine(const char *n) : PSymbol(n) {}
    PPDefine(const PPDefine &other);
    PPDefine &operator=(const PPDefine &) = delete;
    ~PPDefine() override;
    int kind() const override { return PSYM_MACRO; }
    // The symbol cache's measure of a record (its limit counts it), as
    // it was when the parts were a list.
    int size() const override { return 60 + 32 + 8 * int(parts()); }
    PSymbol *clone() const override { return new PPDefine(*this); }
    // 0 without parentheses; else the count (1 for "()"): the parameter
    // names' count, which the body keeps, or the parentheses alone.
    int nparams() const { return params() ? int(params()) : int(parens_); }
    void set_parentheses(bool parens) { parens_ = parens; }
    // The body and the parameter names, laid out anew.
    void set_body(const std::vector<PPDBuildPart> &parts, const std::vector<std::string> &params);
    size_t parts() const { return short_ ? 1 : body_ ? head()->parts : 0; }
    PPDPart part(size_t i) const;
    size_t params() const { return !short_ && body_ ? head()->params : 0; }
    std::string_view param(size_t i) const;
    bool variadic() const { return params() > 0 && param(params() - 1) == "__VA_ARGS__"; }
    // The same parameters and body as another's.
    bool same_body(const PPDefine &other) const;
    // The arguments of the last expansion, which a name met inside it is
    // tested against (args_find).
    void remember_args(const std::vector<std::string> &args);
    // Whether a parameter part's argument of the last expansion, cut at its
    // first "(", is name.
    bool args_find(const char *name) const;
    // How many macros expanded with arguments the entries can number.
    static constexpr unsigned kArgsBits = 27;

private:
    // The body in one block: a head, the parts' and then the parameter
    // names' places, their characters. A load's header cache keeps a copy
    // of every macro its headers define (16,000 on Poco's headers), and a
    // list of parts of two strings each (one of them only the argument of
    // the last expansion) and a list of parameter names cost 300 bytes
    // and three to five heap blocks a macro. The characters of the parts
    // and then of the names follow each other, so a place holds only
    // where its text ends (it begins where the one before ends): 8 bytes
    // a part and 4 a name, where an offset and a size each took 16 and 8.
    struct Head {
        uint32_t parts;
        uint32_t params;
        uint32_t chars;
    };
    struct Place {
        uint32_t end;  // in the characters after the places
        uint32_t arg : 31;
        uint32_t concat : 1;
    };
    struct NamePlace {
        uint32_t end;
    };
    static_assert(sizeof(Place) == 8 && sizeof(NamePlace) == 4);
    // Where part i's and name i's texts begin.
    uint32_t part_begin(size_t i) const { return i ? places()[i - 1].end : 0; }
    uint32_t param_begin(size_t i) const
    {
        return i ? name_places()[i - 1].end : head()->parts ? places()[head()->parts - 1].end : 0;
    }
    const Head *head() const { return reinterpret_cast<const Head *>(body_); }
    static size_t block_size(const Head &h)
    {
        return sizeof(Head) + h.parts * sizeof(Place) + h.params * sizeof(NamePlace) + h.chars;
    }
    const Place *places() const { return reinterpret_cast<const Place *>(body_ + sizeof(Head)); }
    const NamePlace *name_places() const
    {
        return reinterpret_cast<const NamePlace *>(body_ + sizeof(Head) + head()->parts * sizeof(Place));
    }
    const char *chars() const
    {
        return body_ + sizeof(Head) + head()->parts * sizeof(Place) + head()->params * sizeof(NamePlace);
    }
    void let_body_go();
    // The arguments of the last expansion live in a store of their own,
    // numbered from 1 (0 none yet): only a macro expanded with arguments
    // has them, where a pointer in every entry took 8 bytes. With the
    // parentheses' mark and the size of a short body they fill the tail of
    // the entry's first part.
    uint32_t last_args_ : kArgsBits = 0;
    // A body of one literal part of at most 8 characters and no parameter
    // names ("#define GL_TEXTURE_2D 0x0DE1", "#define QT_NO_DEBUG 1") is
    // kept in the room of the block's address, its size here (0: a block
    // or none). Most macros the header cache keeps are such constants (one
    // OpenGL header of Qt's defines 5,000), and each one's block of a head,
    // a place and its characters was 24 or 32 bytes of the slabs for the
    // whole load: the bodies at the peak of Qt's widgets examples took
    // 0.36 MB, 0.20 MB now.
    uint32_t short_ : 4 = 0;
    uint32_t parens_ : 1 = 0;
    static constexpr size_t kShortBody = sizeof(char *);
    static_assert(kShortBody < (1u << 4));
    // Null for an empty body without parameters; from slabs (symtab.cpp).
    // With `short_` set, its bytes are the body's characters instead.
    char *body_ = nullptr;
    const char *short_text() const { return reinterpret_cast<const char *>(&body_); }
};
static_assert(sizeof(PPDefine) == 40, "a macro's last arguments are a number in its entry's tail");

// An open table of entries by name: each slot holds the entry and its
// name's hash, so a search compares hashes in the slots and reads only the
// entry whose hash matches. The scanner's table is searched for every name
// read and entered with every name a replayed header defines (1.2 million
// entries on Qt's widgets examples); chained buckets read every entry of a
// chain, each from its own place in memory. A slot is valid while it holds
// the table's current round, so a clear takes the next round and touches
// neither the slots nor the kept entries (the symbol cache's copies) it
// linked; the entries it owns are deleted from their own list.
class PSymbols {
public:
    // A table for about the given number of names (a power of two): the
    // scanner's one table holds a project's thousands of names, a
    // function's class variables a handful.
    explicit PSymbols(int buckets = 64);
    ~PSymbols();
    PSymbols(const PSymbols &) = delete;
    PSymbols &operator=(const PSymbols &) = delete;
    PSymbol *find(const char *name) { return find(name, psym_name_hash(name)); }
    int kind_of(const char *name);  // -1 when absent
    // The same with the name's hash (psym_name_hash) worked out before.
    PSymbol *find(const char *name, unsigned hash)
    {
        for (uint32_t i = home(hash);; i = (i + 1) & mask_) {
            const Slot &s = slots_[i];
            if (s.round != round_)
                return nullptr;
            if (s.hash == hash && s.sym()->name == name)
                return s.sym();
        }
    }
    int kind_of(const char *name, unsigned hash)
    {
        PSymbol *s = find(name, hash);
        return s ? s->kind() : -1;
    }
    // The same for a name that is the symbol cache's text itself (its
    // characters' place, as an entry's name holds it): one text is one
    // place, so the names compare by address, not character by character.
    PSymbol *find_text(const char *text, unsigned hash)
    {
        for (uint32_t i = home(hash);; i = (i + 1) & mask_) {
            const Slot &s = slots_[i];
            if (s.round != round_)
                return nullptr;
            if (s.hash == hash && s.sym()->name.c_str() == text)
                return s.sym();
        }
    }
    int kind_of_text(const char *text, unsigned hash)
    {
        PSymbol *s = find_text(text, hash);
        return s ? s->kind() : -1;
    }
    // Adds an entry made with new; returns false (and deletes it) when the
    // name is present already. A kept entry (the symbol cache's own) is
    // linked but never deleted: not when refused, removed or cleared.
    bool add(PSymbol *sym);
    bool add_type(const char *name, int kind, uint32_t file = 0);
    // Unlinks the entry of sym's name and deletes it (a kept entry is
    // unlinked only).
    void remove(PSymbol *sym);
    void clear();
    int count() const { return count_; }
    template <class F> void each(F fn)
    {
        for (uint32_t i = 0; i <= mask_; ++i)
            if (slots_[i].round == round_)
                fn(slots_[i].sym());
    }
    // Links a kept entry whose name has the given hash, as add does, but
    // without reading or marking the entry: the caller knows the hash and
    // answers for what links it (see stamp).
    bool add_kept(PSymbol *sym, unsigned hash)
    {
        return add_kept_run([sym](size_t) { return sym; }, &hash, 1) == 1;
    }
    // The same for `n` kept entries in turn (`entry(k)` the k-th, with
    // `hashes[k]` its name's hash), as n calls would link them: a replay
    // links the runs of entries a header makes of names never a macro
    // (nearly half of what it enters: the walk marks them, see
    // PSymOp::Run) here, without a turn of its own loop and a call for
    // each. Returns how many it linked.
    template <class Entry> size_t add_kept_run(Entry entry, const unsigned *hashes, size_t n)
    {
        // The table's fields are read into locals once a run, and the
        // count written back at its end (or before a resize or a throw):
        // each slot's store may alias them for the compiler, which read
        // every one again for each entry (a replay links 2.6 million
        // entries on Qt's widgets examples).
        Slot *slots = slots_.get();
        uint32_t mask = mask_;
        unsigned shift = shift_;
        uint16_t round = round_;
        int count = count_;
        // Entries linked before this one can go in without a resize.
        uint64_t room = uint64_t(mask + 1) * 3;
        const int before = count;
        for (size_t k = 0; k < n; ++k) {
            if (uint64_t(count + 1) * 4 > room) {
                count_ = count;
                resize(2 * (mask + 1));
                slots = slots_.get();
                mask = mask_;
                shift = shift_;
                round = round_;
                room = uint64_t(mask + 1) * 3;
            }
            PSymbol *sym = entry(k);
            unsigned hash = hashes[k];
            uint32_t i = home(hash, shift);
            for (;; i = (i + 1) & mask) {
                const Slot &s = slots[i];
                if (s.round != round)
                    break;
                if (s.hash == hash && s.sym()->name == sym->name)
                    break;
            }
            if (slots[i].round == round)
                continue;  // the name is there already: it stays as it is
            if (reinterpret_cast<uintptr_t>(sym) >> 48) {
                count_ = count;
                address_too_wide();
            }
            slots[i].set(sym, hash, round);
            ++count;
        }
        count_ = count;
        return size_t(count - before);
    }
    // The entries linked now, every one kept, as the table's layer: after
    // a clear, put_layer_back links them again at the slots they hold now,
    // which is where entering them again in the same order into the empty
    // table puts them. The scanner's table keeps the predefined and the
    // project's macros so: hundreds, the same for every top file of a load,
    // where each entry was linked anew by its hash for each. False (and no
    // layer) when the table owns an entry.
    bool keep_layer();
    // Only into an empty table of the size the layer was kept at: false
    // otherwise, and the caller enters the entries again.
    bool put_layer_back();
    // The layer's entries are about to go.
    void drop_layer() { layer_.clear(); }
    // Whether the table holds its layer and nothing else (the table owns
    // no entry, and links as many as the layer has: the kept entries a
    // table links besides come from the symbol cache's replays), and the
    // number of the layer (each kept anew takes the next).
    bool holds_layer_only() const { return !layer_.empty() && owned_.empty() && count_ == int(layer_.size()); }
    uint32_t layer_number() const { return layer_number_; }
    int layer_size() const { return int(layer_.size()); }
    // How many entries were taken away so far (not by a clear): with the
    // count, whether the table holds what was entered since a moment.
    uint32_t removals() const { return removals_; }
    // Whether a table links the entry now.
    static bool links(const PSymbol *sym) { return live(sym->linked_in); }
    // The table's stamp until it is cleared or gone, and whether a stamp
    // is a table's now.
    uint32_t stamp() const { return stamp_; }
    static bool live(uint32_t stamp);

private:
    // 12 bytes: the entry's address in 48 bits (what a process's own
    // addresses take) and a round of 16, where a whole pointer and round
    // took 16 with padding; Poco's headers hold 13,000 names at once in
    // 32,768 slots. A round that wraps clears every slot once.
    struct Slot {
        unsigned hash;
        uint32_t low;   // the entry's address: its low 32 bits
        uint16_t high;  // and the 16 above them
        uint16_t round;  // valid when the table's round_
        PSymbol *sym() const { return reinterpret_cast<PSymbol *>(uintptr_t(high) << 32 | low); }
        void set(PSymbol *entry, unsigned h, uint16_t r)
        {
            // The address and the round in one store: they lie side by side.
            uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(entry)) | uint64_t(r) << 48;
            hash = h;
            memcpy(&low, &at, sizeof at);
        }
    };
    static_assert(sizeof(Slot) == 12 && sizeof(void *) == 8, "a slot holds a 48-bit address");
    static_assert(offsetof(Slot, high) == offsetof(Slot, low) + 4 && offsetof(Slot, round) == offsetof(Slot, low) + 6,
                  "the address and the round are stored together");
    // An entry whose address needs more than 48 bits cannot be linked.
    // Asked at every link (millions a load): the test inline, the throw not.
    static void check_address(const PSymbol *sym)
    {
        if (reinterpret_cast<uintptr_t>(sym) >> 48)
            address_too_wide();
    }
    [[noreturn]] static void address_too_wide();
    static uint32_t home(unsigned hash, unsigned shift) { return (hash * 0x9E3779B1u) >> shift; }
    uint32_t home(unsigned hash) const { return home(hash, shift_); }
    void resize(uint32_t slots);
    void take_stamp();
    std::unique_ptr<Slot[]> slots_;
    uint32_t mask_ = 0;
    unsigned shift_ = 0;
    uint16_t round_ = 1;
    int count_ = 0;
    uint32_t stamp_ = 0;  // what the entries it links hold in linked_in
    // The entries it owns (not kept) linked since the last clear, deleted
    // by the next.
    std::vector<PSymbol *> owned_;
    // The layer's slots as they were kept, and the table's size then.
    struct LayerSlot {
        uint32_t at;
        Slot slot;
    };
    std::vector<LayerSlot> layer_;
    uint32_t layer_mask_ = 0;
    uint32_t layer_number_ = 0;
    uint32_t removals_ = 0;
};

// Whether a table links the entry (the symbol cache frees a reading gone
// from the cache once none links its entries).
inline bool psym_linked(const PSymbol *sym) { return PSymbols::links(sym); }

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
