// The program database: classes, their members and bases, functions with
// their call references, and source positions, as the symbol builder fills
// them from the parsed sources and the request handlers list them.
#pragma once

#include "ids.h"
#include "idsteps.h"
#include "patterns.h"
#include "recordpool.h"
#include "table.h"
#include "types.h"

#include "navbase/fault.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Obuff;
class Class;
class Function;
class SourceFile;

class Module;
class SourcePosition;
class EXEinfo;

// A named group of classes the user forms; a class is in at most one.
class Cluster {
public:
    explicit Cluster(const char *name);
    ~Cluster();
    void format(Obuff *out) const;   // "%lx;%s;%d;"
    unsigned long id;
    std::string name;
    int active = 0;
};

class Classes;
class Clusters {
public:
    ~Clusters();
    Cluster *add(const char *name);   // nullptr when the name is taken
    Cluster *find(const std::string &name) const;
    // Every class of the cluster leaves it.
    void remove(Cluster *cluster, Classes *classes);
    void format(Obuff *out) const;
    const std::vector<Cluster *> &list() const { return listD; }

private:
    std::vector<Cluster *> listD;
};

// Macro, enumeration and constant symbols.
enum SymbolKind { SYM_ENUM = 0, SYM_CONST = 1, SYM_MACRO = 2 };
class Symbol;

// Symbols of one file or class in the order found, read one kind at a
// time. One list of them all, made with the first symbol: most classes and
// files have none, a load records a file for every source and header it
// reads, and most of those with symbols have macros only. A list per kind
// cost each of them 72 bytes of three lists and a block for each kind it
// had (Poco's headers: 0.29 MB at the load's peak). The list is one block
// of the symbols' ids with its count and room, growing by halves: a vector
// of their addresses was 8 bytes a symbol, doubling room, and a block of
// its own for the vector's three words. A symbol no longer recorded is
// passed over.
class SymbolLists {
public:
    SymbolLists() = default;
    SymbolLists(const SymbolLists &) = delete;
    SymbolLists &operator=(const SymbolLists &) = delete;
    ~SymbolLists() { std::free(block_); }
    inline void add(Symbol *s);
    // The records of one kind (0 to 2) in the order added.
    class Kind {
    public:
        class iterator {
        public:
            iterator(const uint32_t *at, const uint32_t *end, int kind) : at_(at), end_(end), kind_(kind) { skip(); }
            Symbol *operator*() const { return symbol(*at_); }
            iterator &operator++()
            {
                ++at_;
                skip();
                return *this;
            }
            bool operator==(const iterator &other) const { return at_ == other.at_; }
            bool operator!=(const iterator &other) const { return at_ != other.at_; }

        private:
            inline void skip();
            const uint32_t *at_, *end_;
            int kind_;
        };
        Kind(const uint32_t *from, const uint32_t *to, int kind) : from_(from), to_(to), kind_(kind) {}
        iterator begin() const { return iterator(from_, to_, kind_); }
        iterator end() const { return iterator(to_, to_, kind_); }
        size_t size() const
        {
            size_t n = 0;
            for (auto it = begin(); it != end(); ++it)
                n++;
            return n;
        }
        bool empty() const { return begin() == end(); }

    private:
        const uint32_t *from_, *to_;
        int kind_;
    };
    Kind of(int kind) const
    {
        return block_ ? Kind(block_->ids(), block_->ids() + block_->count, kind) : Kind(nullptr, nullptr, kind);
    }
    // The records of one kind ("*" takes all), no list end; false for an
    // unknown kind.
    bool list(Obuff *out, int kind, const char *pattern) const;

private:
    struct Block {
        uint32_t count, room;
        uint32_t *ids() { return reinterpret_cast<uint32_t *>(this + 1); }
        const uint32_t *ids() const { return reinterpret_cast<const uint32_t *>(this + 1); }
    };
    static Symbol *symbol(uint32_t id) { return recordids::find_as<Symbol>(id, RecordKind::Symbol); }
    Block *block_ = nullptr;
};

// A file's line table: per code segment, the lines that hold code. Nothing
// fills it from source, so every lookup reports not found until a run-time
// model adds segments.
struct Line {
    uint16_t line;
    uint32_t offset;
    std::string variable;   // comes into scope at this line
};
struct SegLines {
    uint16_t segment;
    std::vector<Line> lines;   // in ascending offset
};
class Lines {
public:
    void add(uint16_t segment, uint16_t line, uint32_t offset, const char *variable = nullptr);
    // 1 with the segment and entry of the first entry for that line, else 0.
    int find(int line, unsigned short *segment, Line **entry);
    SegLines *segment(unsigned short segment);
    // The entry whose code holds the offset (the last at or below it).
    Line *lookup(unsigned short segment, uint32_t offset);
    int contains(unsigned short segment, uint32_t offset) { return lookup(segment, offset) != nullptr; }
    bool empty() const { return !segsD || segsD->empty(); }

private:
    // Made with the first segment: nothing from source fills a line table,
    // and a load records a file for every source and header it reads.
    std::unique_ptr<std::vector<SegLines>> segsD;
};

// Records by id, each as its step from the one before (zigzag, 7 bits a
// byte; see idsteps.h), for lists kept for the engine's life whose ids
// mostly rise by little: the files a module entered, its own file first (a
// top file enters a hundred headers or more: Qt's widgets examples' 680
// modules, 60,000 entries), the functions a file declares or defines (ids
// given one after the other as the file is read). Most steps take one or
// two bytes where an id took four and an address eight. Read back in
// order as the records, none (nullptr) for a record no longer kept.
template <class Record, RecordKind kKind> class IdStepList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record *;
        using difference_type = std::ptrdiff_t;
        using pointer = Record *const *;
        using reference = Record *;
        const_iterator() = default;
        Record *operator*() const
        {
            const uint8_t *at = at_;
            return record(step(at, before_));
        }
        const_iterator &operator++()
        {
            before_ = step(at_, before_);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator &other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator &other) const { return at_ != other.at_; }

    private:
        friend class IdStepList;
        explicit const_iterator(const uint8_t *at) : at_(at) {}
        const uint8_t *at_ = nullptr;
        uint32_t before_ = 0;   // the id of the record before
    };
    const_iterator begin() const { return const_iterator(bytes_.data()); }
    const_iterator end() const { return const_iterator(bytes_.data() + bytes_.size()); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Read from the first: a list is walked, not indexed, but for tests.
    Record *operator[](size_t i) const
    {
        auto it = begin();
        while (i--)
            ++it;
        return *it;
    }
    Record *front() const { return *begin(); }
    void push_back(const Record *f)
    {
        uint32_t id = id_of(f);
        put(bytes_, last_, id);
        last_ = id;
        count_++;
    }
    // Only ever at the front (a module's own file, entered once its
    // headers may have been): the list is written anew.
    void insert(const_iterator at, const Record *f)
    {
        std::vector<uint32_t> ids;
        ids.reserve(count_ + 1);
        uint32_t before = 0;
        for (const uint8_t *p = bytes_.data(), *e = p + bytes_.size(); p != e;)
            ids.push_back(before = step(p, before));
        size_t index = 0;
        for (auto it = begin(); it != at; ++it)
            index++;
        ids.insert(ids.begin() + ptrdiff_t(index), id_of(f));
        bytes_.clear();
        last_ = 0;
        count_ = 0;
        for (uint32_t id : ids) {
            put(bytes_, last_, id);
            last_ = id;
            count_++;
        }
    }
    // The list is complete: its room for more goes.
    void shrink_to_fit() { bytes_.shrink_to_fit(); }

private:
    static uint32_t id_of(const Record *f) { return f ? uint32_t(f->id) : 0; }
    static Record *record(uint32_t id) { return id ? recordids::find_as<Record>(id, kKind) : nullptr; }
    static void put(std::vector<uint8_t> &to, uint32_t before, uint32_t id)
    {
        uint8_t step[idsteps::kLongest];
        for (const uint8_t *at = step, *end = idsteps::put(step, before, id); at != end; ++at)
            to.push_back(*at);
    }
    static uint32_t step(const uint8_t *&at, uint32_t before) { return idsteps::read(at, before); }
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
    uint32_t last_ = 0;   // the id of the last record
};
using ModuleFiles = IdStepList<SourceFile, RecordKind::SourceFile>;

// One file the parser read: a module's own file or one it included.
class SourceFile {
public:
    explicit SourceFile(const char *name, Module *module = nullptr);
    ~SourceFile();
    // Opens the file for reading directly and along the source path, in the
    // order the priority switch gives; 1 when open.
    int open();
    int close();
    int open_check();
    // The path the file was last found under; looked up when not known.
    const std::string &fullname();
    // "%lx;%s;" with the full name, or the name when the file is not found.
    void format(Obuff *out);
    void add(const Function *f) { functions.push_back(f); }
    // False for a name holding ";", which no reply can carry.
    bool listable() const { return name.find(';') == std::string::npos; }

    unsigned long id;
    Module *module;
    std::string name;
    FILE *stream = nullptr;
    // What the file declares or defines, in the order read; a function no
    // longer kept reads as none.
    IdStepList<Function, RecordKind::Function> functions;
    SymbolLists symbols;
    Lines lines;
    // The file's symbols of one kind, no list end.
    void list_symbols(Obuff *out, int kind, const char *pattern) const;

private:
    bool open_via_source_path();
    bool open_default();
    // The name opened as it stands (in the default order), and as the
    // path of the last place it was found (empty: not known). Both begin
    // as the name and are nearly always the name: a load records a file
    // for every source and header it reads, and two more copies of each
    // path took two heap blocks a file.
    const std::string &search_name() const { return searchable_ ? name : none(); }
    const std::string &full_name() const { return full_is_name_ ? name : full_ ? *full_ : none(); }
    void set_full_name(const std::string &text);
    static const std::string &none();
    bool searchable_ = true;
    bool full_is_name_ = true;
    // Kept whole, however long; none while it is the name or not known
    // (a string in each record was 32 bytes).
    std::unique_ptr<std::string> full_;
};

// Whether the source path is searched before the recorded name is opened.
extern int source_path_priority;

class SourcePosition {
public:
    // A position of its own (a test's, or one made outside a load), found
    // by its id through its address while it lives.
    SourcePosition(SourceFile *file, int line);
    SourcePosition(const SourcePosition &) = delete;
    SourcePosition &operator=(const SourcePosition &) = delete;
    ~SourcePosition();
    // A position kept in its id's own slot of the registry, for the
    // engine's life or until its owner (`recordids::open_owner`) closes:
    // how a load records them. Never deleted.
    static SourcePosition *make(SourceFile *file, int line, unsigned owner);
    // "%lx;%d;": the file's id and the line; nothing when there is no file.
    void format(Obuff *out) const;
    // The file by its id (null for none, or a file no longer recorded).
    SourceFile *file() const;
    // Found from the record's place: a load records a position per call,
    // declaration and definition (60,000 on this project's own tree,
    // 78,000 on Qt's widgets examples), and one is only reached through
    // its id. Kept in its id's slot it costs that slot's 8 bytes; a
    // record of its own with its id was 12 bytes more.
    uint32_t id() const;
    // The file is its id (ids stay below 2^31), found again through the
    // id registry; the line is 24 bits of the record's last word, beside
    // the registry's kind byte of its slot (a position is 8 bytes with
    // it). A line past them (8 million) is kept beside the positions.
    uint32_t file_id;
    int line() const { return line_ != kLineAside ? line_ : line_aside(); }

private:
    static constexpr int kLineBits = 24;
    static constexpr int kLineAside = -(1 << (kLineBits - 1));   // the least a field holds
    void set_line(int line);
    int line_aside() const;
    int32_t line_ : kLineBits;
    // The slot's kind byte when the position is kept in its id's slot, 0
    // for a position of its own.
    uint32_t slot_tag_ : 8;
    struct InSlot {
        uint8_t tag;
    };
    SourcePosition(InSlot, SourceFile *file, int line);
};
static_assert(sizeof(SourcePosition) <= recordids::kSlotSize && alignof(SourcePosition) <= recordids::kSlotSize);

struct VirtualBaseClass {
    long offset = 0;
    Class *cls = nullptr;
    static unsigned ninstances;
};

struct BaseClass {
    std::string name;
    Class *cls = nullptr;
    unsigned protection = 0;   // 0 public, 1 protected, 2 private
    int is_virtual = 0;
    long offset = -1;
    VirtualBaseClass *vbase = nullptr;
    int non_genuine = 0;
    static unsigned ninstances;
};

// A text many records share, kept once for the engine's life: a function's
// return type or a member's type ("void", "int", "const char *" stand for
// thousands). Reads as the string it holds.
class SharedText {
public:
    SharedText() = default;
    SharedText &operator=(std::string_view text);
    std::string_view str() const
    {
        const char *t = text();
        return t ? std::string_view(t, size_of(t)) : std::string_view();
    }
    operator std::string_view() const { return str(); }
    const char *c_str() const { return place_ ? text() : ""; }   // ends with a NUL
    const char *data() const { return c_str(); }
    size_t size() const { return place_ ? size_of(text()) : 0; }
    size_t length() const { return size(); }
    size_t find(std::string_view what, size_t from = 0) const { return str().find(what, from); }
    size_t find(char what, size_t from = 0) const { return str().find(what, from); }
    size_t rfind(std::string_view what, size_t from = std::string_view::npos) const { return str().rfind(what, from); }
    size_t rfind(char what, size_t from = std::string_view::npos) const { return str().rfind(what, from); }
    char operator[](size_t i) const { return text()[i]; }
    int compare(std::string_view other) const { return str().compare(other); }
    std::string substr(size_t from, size_t n = std::string_view::npos) const { return std::string(str().substr(from, n)); }
    friend bool operator==(const SharedText &a, std::string_view b) { return a.str() == b; }
    friend bool operator!=(const SharedText &a, std::string_view b) { return a.str() != b; }
    friend bool operator==(std::string_view a, const SharedText &b) { return a == b.str(); }
    friend bool operator!=(std::string_view a, const SharedText &b) { return a != b.str(); }
    friend bool operator==(const SharedText &a, const SharedText &b) { return a.same(b); }
    friend bool operator!=(const SharedText &a, const SharedText &b) { return !a.same(b); }
    friend std::string operator+(const std::string &a, const SharedText &b) { return a + std::string(b.str()); }
    friend std::string operator+(const SharedText &a, const std::string &b) { return std::string(a.str()) + b; }
    friend std::string operator+(const char *a, const SharedText &b) { return a + std::string(b.str()); }
    friend std::string operator+(const SharedText &a, const char *b) { return std::string(a.str()) + b; }
    bool empty() const { return !place_ || size_of(text()) == 0; }
    // Two shared texts are one text when they are one record of the store
    // (or both empty): no characters are read.
    bool same(const SharedText &other) const { return place_ == other.place_ || (empty() && other.empty()); }
    // The store's text equal to `text`, empty (no text) when the store has
    // none: a record whose text is not in the store cannot hold it.
    static SharedText existing(std::string_view text);
    bool held() const { return place_ != 0; }
    // A number of the text, equal for equal texts (0 for none).
    uint32_t tag() const { return empty() ? 0 : place_; }

    // The store's blocks, for reading a place: block number (16 bits) and
    // the offset of the text's first character (16 bits), plus one (0: no
    // text).
    static constexpr unsigned kOffsetBits = 16;
    static char *const *blocks;
    // The byte before a text of this size or more is this mark, and its
    // size is the 4 bytes before the mark.
    static constexpr unsigned char kLongSize = 0xff;

private:
    const char *text() const
    {
        if (!place_)
            return nullptr;
        uint32_t p = place_ - 1;
        return blocks[p >> kOffsetBits] + (p & ((1u << kOffsetBits) - 1));
    }
    // The store keeps a text's size in the byte before its characters, or
    // past 254 in 4 bytes before that byte.
    static uint32_t size_of(const char *text)
    {
        unsigned char short_size = static_cast<unsigned char>(text[-1]);
        if (short_size != kLongSize)
            return short_size;
        uint32_t n;
        std::memcpy(&n, text - 1 - sizeof n, sizeof n);
        return n;
    }
    // 4 bytes where an address took 8: a function record holds three.
    uint32_t place_ = 0;
};

// A function's name ("f", "C::f", "ns::C::f") as two shared texts: what
// stands before its last "::" (its scope, empty for a name without one)
// and what follows. Most of a load's functions are members, and their
// qualified names were more than half of the shared texts (21,500 texts,
// 0.6 MB on Qt's widgets examples), each repeating its class's name; the
// parts are texts the store holds for the class and the other records of
// the name anyway. The name is the same text as before wherever it is
// read: `str()` joins the parts, and two names are equal when their parts
// are the same texts (one text always splits at the same "::").
class FunctionName {
public:
    FunctionName &operator=(std::string_view text);
    // The whole name, joined (a load joins one only where a table hashes
    // it; every other reader is a query or a dump).
    std::string str() const;
    // The whole name, in `buffer` unless the name is one text: valid while
    // `buffer` is unchanged.
    std::string_view view(std::string &buffer) const;
    size_t size() const { return scope_.empty() ? last_.size() : scope_.size() + 2 + last_.size(); }
    bool empty() const { return scope_.empty() && last_.empty(); }
    const SharedText &scope() const { return scope_; }
    const SharedText &last() const { return last_; }
    // Where `text` splits (the position of its last "::"), npos when it is
    // one part: a "::" that begins the text splits nothing.
    static size_t split_at(std::string_view text)
    {
        size_t at = text.rfind("::");
        return at == 0 ? std::string_view::npos : at;
    }
    // False when no name was ever given the text `text`: then it is no
    // function's (true may be a name never given).
    static bool maybe_given(std::string_view text);
    bool same(const FunctionName &other) const { return scope_.same(other.scope_) && last_.same(other.last_); }
    friend bool operator==(const FunctionName &a, const FunctionName &b) { return a.same(b); }
    friend bool operator!=(const FunctionName &a, const FunctionName &b) { return !a.same(b); }
    friend bool operator==(const FunctionName &a, std::string_view b) { return a.equals(b); }
    friend bool operator!=(const FunctionName &a, std::string_view b) { return !a.equals(b); }

private:
    bool equals(std::string_view text) const
    {
        std::string_view l = last_.str();
        if (scope_.empty())
            return l == text;
        // The last part first: the records a search compares are of its
        // bucket and tag, and share a scope more often than a last part.
        std::string_view s = scope_.str();
        size_t n = s.size();
        return text.size() == n + 2 + l.size() && text[n] == ':' && text[n + 1] == ':' &&
               (l.empty() || std::memcmp(text.data() + n + 2, l.data(), l.size()) == 0) &&
               std::memcmp(text.data(), s.data(), n) == 0;
    }
    SharedText scope_, last_;
};

// A load records every macro of every header it reads (Poco's headers:
// 20,000), so the record is small: 24 bytes with its name and value as
// shared texts. A block of its own for "name\0value\0" cost each symbol
// 16 bytes of the record and, with the allocator's head and rounding, 32
// to 64 more; the shared texts keep a name once however many headers
// define it, and the values repeat ("", "1", an export macro's
// attribute).
class Symbol : public Pooled<Symbol> {
public:
    Symbol(const char *name, const char *value, SymbolKind kind);
    Symbol(const Symbol &) = delete;
    Symbol &operator=(const Symbol &) = delete;
    ~Symbol();
    void format(Obuff *out) const;   // "%lx;%d;%s;%lx;"
    std::string_view name() const { return name_.str(); }
    const char *name_text() const { return name_.c_str(); }   // ends with a NUL
    std::string_view value() const { return value_.str(); }
    // 4 bytes (ids stay below 2^31).
    uint32_t id;
    // By id, 4 bytes each.
    recordids::Ref<Class, RecordKind::Class> cls;
    recordids::Ref<SourcePosition, RecordKind::SourcePosition> position;

private:
    SharedText name_, value_;

public:
    SymbolKind kind;
};

void SymbolLists::add(Symbol *s)
{
    uint32_t count = block_ ? block_->count : 0, room = block_ ? block_->room : 0;
    if (count == room) {
        uint32_t more = room < 4 ? room + 2 : room + room / 2;
        auto *b = static_cast<Block *>(std::realloc(block_, sizeof(Block) + size_t(more) * sizeof(uint32_t)));
        if (!b)
            throw std::bad_alloc();
        b->count = count;
        b->room = more;
        block_ = b;
    }
    block_->ids()[block_->count++] = s->id;
}

void SymbolLists::Kind::iterator::skip()
{
    for (; at_ != end_; ++at_)
        if (const Symbol *s = symbol(*at_); s && s->kind == kind_)
            break;
}

class MemberVariable : public Pooled<MemberVariable> {
public:
    MemberVariable(const char *name, long offset, int protection);
    ~MemberVariable();
    unsigned long id;
    // Shared like the type text: a load records thousands of members
    // (6,000 on this project's own tree) and their names repeat across
    // classes ("name", "size", "next"); a string was 32 bytes and, past 15
    // characters, a heap block.
    SharedText name;
    // As the parser spelled it; not written. Shared like a function's
    // return type: "int", "bool" and a few class names stand for most of
    // a load's members.
    SharedText type_text;
    long offset;
    recordids::Ref<SourcePosition, RecordKind::SourcePosition> position;   // by id
    // The null type for members read from source, made the first time it
    // is asked for: only the run-time model reads a member's type, and the
    // 48 bytes of a type in each record were most of it.
    DType &type() const;
    int protection;
    static unsigned ninstances;
    void print() const;

private:
    mutable std::unique_ptr<DType> type_;
};

// One reference of a calls or callers list as read: the other function (the
// callee in a calls list, the caller in a callers list) and where the call
// is, each by its id, read back through the registry.
class FunctionCallRef {
public:
    FunctionCallRef(uint32_t function, uint32_t position) : function_(function), position_(position) {}
    Function *function() const { return recordids::find_as<Function>(function_, RecordKind::Function); }
    SourcePosition *position() const
    {
        return position_ ? recordids::find_as<SourcePosition>(position_, RecordKind::SourcePosition) : nullptr;
    }

private:
    uint32_t function_, position_;
};

// The database's calls, one entry a call in the order they were added
// (`CallLog` in functions.cpp): its caller, callee and position by id.
struct FunctionCall {
    uint32_t caller, callee, position;
};
static_assert(sizeof(FunctionCall) == 12);
const FunctionCall &function_call(uint32_t number);

// A function's calls or its callers as read: the references in the order
// added. A list holds the numbers of its calls in the log, from an index
// made when the lists are first read after a call was added: it stays good
// until the next call is added.
class CallRefs {
public:
    enum Side : uint8_t { Calls = 0, Callers = 1 };
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FunctionCallRef;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = FunctionCallRef;
        iterator() = default;
        iterator(const uint32_t *at, Side side) : at_(at), side_(side) {}
        FunctionCallRef operator*() const { return ref_of(*at_, side_); }
        iterator &operator++()
        {
            ++at_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const iterator &other) const { return at_ == other.at_; }

    private:
        const uint32_t *at_ = nullptr;
        Side side_ = Calls;
    };
    CallRefs(const uint32_t *first, uint32_t size, Side side) : first_(first), size_(size), side_(side) {}
    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() const { return iterator(first_, side_); }
    iterator end() const { return iterator(first_ + size_, side_); }
    FunctionCallRef operator[](uint32_t i) const { return ref_of(first_[i], side_); }

private:
    static FunctionCallRef ref_of(uint32_t number, Side side)
    {
        const FunctionCall &c = function_call(number);
        return FunctionCallRef(side == Calls ? c.callee : c.caller, c.position);
    }
    const uint32_t *first_;
    uint32_t size_;
    Side side_;
};

// The calls (Calls) or callers (Callers) of the function of that id.
CallRefs function_call_refs(uint32_t function, CallRefs::Side side);
// The calls the log holds: it lets them go with the last function.
uint32_t function_calls_kept();

enum FunctionFlags : uint32_t {
    FN_METHOD = 1,
    FN_STATIC = 2,
    FN_CONSTRUCTOR = 4,
    FN_DESTRUCTOR = 8,
    FN_STATINIT = 32,
    FN_VIRTUAL = 64,
    FN_EXPORTED = 16,
    FN_EXCLUDED = 0x400,
    FN_RSP = 0x2000,
    FN_LEAF = 0x4000000,
    FN_STOP1 = 0x8000,
    FN_STOP2 = 0x10000,
    FN_COPY = 0x10000000,
};
// A function's flags fit the low bits of its record's word of small fields
// (see Function::flags); the builder's own mark takes the highest of them.
inline constexpr unsigned kFunctionFlagBits = 29;
static_assert(FN_COPY < (1u << kFunctionFlagBits) && FN_LEAF < (1u << kFunctionFlagBits));

// Where the argument text of a function's given name starts: at its first
// "(" (npos: none), except in the call operator, whose "()" is its name
// ("C::operator ()(int)").
size_t function_arguments_at(std::string_view given);

class Function : public Pooled<Function> {
public:
    // `name` as the parser gives it: "f", "f(int)", "C::f(int)".
    explicit Function(const char *name);
    Function(const Function &) = delete;
    Function &operator=(const Function &) = delete;
    ~Function();
    // The name and argument text as one (both are "f(int)"), made the first
    // time it is asked for and kept for the record's life (callers keep its
    // text).
    const std::string &um_name() const;
    const std::string &full_um_name() const { return um_name(); }
    void format(Obuff *out) const;
    void list_function_calls(Obuff *out);
    void list_function_callers(Obuff *out);
    void add_copy(Function *other);
    bool excluded() const { return flags & FN_EXCLUDED; }
    // The dump; returns the static bit.
    int print() const;

    // 4 bytes (ids stay below 2^31), with the four texts' places in the
    // record's first 20: a load records thousands of functions (27,000 on
    // Qt's widgets examples).
    uint32_t id;
    // Before the first "(". Shared like the argument text: a name is read
    // far more than it is made, the overloads of a name and the records of
    // one name in several classes' tables are one name, and the record
    // keeps 8 bytes of it (a string was 32 and, past 15 characters, a
    // heap block: most qualified names). Its scope and last part are
    // texts of their own (see FunctionName).
    FunctionName name;
    // From that "(" on ("()" when the name had none). The full name is made
    // only when asked for (a load asks for none): a load records thousands
    // of functions, and most argument texts fit in the string itself where
    // most full names took a heap block.
    std::string_view arguments() const { return argumentsD.str(); }
    const SharedText &shared_arguments() const { return argumentsD; }
    SharedText return_type;

private:
    // Shared like the return type: a load's argument texts repeat (a
    // declaration and its definition, overloads, "(int)", "(const char
    // *name)"), about one in six is new.
    SharedText argumentsD;

public:
    // By id, 4 bytes each: read and set as addresses.
    recordids::Ref<SourcePosition, RecordKind::SourcePosition> declaration;
    recordids::Ref<SourcePosition, RecordKind::SourcePosition> implementation;
    recordids::Ref<Module, RecordKind::Module> module;
    recordids::Ref<Class, RecordKind::Class> cls;
    // FunctionFlags, and beside them the small fields, in one word: a load
    // records thousands of functions, and three bytes of their own after
    // the flags' word made a record 44 bytes where it is 40. The record's
    // own two marks are the free top bits of its module and class links,
    // and whether its full name was made is the table of full names' to
    // tell.
    uint32_t flags : kFunctionFlagBits = 0;
    uint32_t protection : 2 = 0;   // 0 public, 1 protected, 2 private
    // Set while a listing of calls or callers has written the function
    // (see Function::list_function_calls).
    uint32_t listed : 1 = 0;
private:
    friend class FlookUp;
    // A copy follows: the link is kept beside the records (copies are the
    // few functions that headers define, one per other module).
    bool has_copy() const { return module.mark(); }
    // A function table took the record as its own (`FlookUp::adopt`) and
    // deletes it with itself.
    bool table_owned() const { return cls.mark(); }
    void set_table_owned(bool on) { cls.set_mark(on); }
public:
    // The functions it calls and those that call it, each with the
    // position of the call, read from the database's one log of calls: a
    // record holds no lists of its own.
    CallRefs calls() const { return function_call_refs(id, CallRefs::Calls); }
    CallRefs callers() const { return function_call_refs(id, CallRefs::Callers); }
    // The next copy of this function, made for another module (nullptr: none).
    Function *next_copy() const;
};
static_assert(sizeof(Function) == 40 && alignof(Function) == 4, "a function's small fields share its flags' word");

// A class's tables keep their members by id in their small lists (8 bytes
// an entry, 12 by address): most of a load's functions and data members
// are in such lists.
template <> struct TableIds<Function> {
    static constexpr bool kById = true;
    static uint32_t id(const Function *f) { return f->id; }
    static Function *find(uint32_t id) { return recordids::find_as<Function>(id, RecordKind::Function); }
};
template <> struct TableIds<MemberVariable> {
    static constexpr bool kById = true;
    static uint32_t id(const MemberVariable *m) { return uint32_t(m->id); }
    static MemberVariable *find(uint32_t id)
    {
        return recordids::find_as<MemberVariable>(id, RecordKind::MemberVariable);
    }
};

// A function's name as the function tables hash and compare it (joined in
// a buffer of the thread's, so a table reads one view at a time).
std::string_view function_key(const Function *f);
// Whether the function's name is `name`, read in place.
bool function_named(const Function *f, std::string_view name);

// One call: a reference in the caller's calls and one in the callee's callers.
void add_function_call(Function *caller, Function *callee, SourcePosition *where);

enum ClassFlags : uint32_t {
    CL_IGNORE = 1,
    CL_VIZO = 2,
    CL_STRUCT = 4,
    CL_GLOBAL = 16,
    CL_PLACEHOLDER = 128,
    CL_NO_CONSTRUCTOR = 0x2000,
    CL_HAS_CONSTRUCTOR = 0x4000,
};

// What few of a load's classes have, kept beside the class and made when
// first set: the run-time model's counts of its objects, the sizes of an
// object's parts, its virtual bases. A load records thousands of classes
// (1,800 on Qt's widgets examples) and sets none of these; in the record
// they were 64 of its 264 bytes.
struct ClassExtras {
    // Objects made, alive now and most alive at once; the fourth is spare.
    unsigned counters[4] = {0, 0, 0, 0};
    long non_virtual_size = -1, base_size = -1;
    int containment_level = -1;
    std::vector<std::unique_ptr<VirtualBaseClass>> virtual_bases;
    // What a class without extras reads: made when first read, never
    // destroyed (a static object of its own was made and registered for
    // its destruction at every engine's start).
    static const ClassExtras &none();
};

class Class : public Pooled<Class> {
public:
    Class(const char *name, long size);
    // A nonzero type index gives the class its own descriptor of kind class.
    Class(const char *name, long size, unsigned long type_index);
    ~Class();
    void add_baseclass(const BaseClass &base)
    {
        bases.push_back(base);
        BaseClass::ninstances++;
    }
    // A virtual base looked up by name in the class table, with its own
    // virtual-base entry.
    BaseClass *add_virtualbaseclass(const char *name);
    BaseClass *find_immediate_baseclass(const std::string &name);
    VirtualBaseClass *find_virtual_baseclass(const std::string &name);
    Function *first_constructor() const;
    int active_constructor();
    Function *destructor();
    Class *common_baseclass(Class *other);
    void inc_objects();
    void dec_objects();
    int has_excluded_mfs() const { return 0; }
    int used_count() const { return 0; }
    // Containment levels are not computed: each call leaves a fault line.
    void set_containment_level();
    void print_containment(Obuff *) const {}
    void print() const;
    bool add_member_variable(MemberVariable *member);
    bool add_member_function(Function *function);

    MemberVariable *find_member_variable(const std::string &name) const;
    Function *find_member_function(const std::string &name) const;
    BaseClass *find_baseclass(const std::string &name, long offset, long *out);
    void set_derivation_level();

    // Writers.
    SourcePosition *format(Obuff *out) const;
    int print_hierarchy(Obuff *out) const;
    void format_data_members_list(Obuff *out) const;
    void format_data_members_RE_list(Obuff *out, const char *pattern) const;
    void format_member_functions_RE_list(Obuff *out, const char *pattern) const;
    // Own and (when inherited) base members, each name and argument list once.
    void format_member_functions_list(Obuff *out, int inherited) const;

    bool included() const { return !(flags & CL_IGNORE); }

    // A load records thousands of classes (1,800 on Qt's widgets
    // examples): the definition is held by id, the small fields fill the
    // room the larger ones' alignment leaves, and what a load never sets
    // is kept aside (`extras`).
    unsigned long id;
    recordids::Ref<SourcePosition, RecordKind::SourcePosition> definition;   // by id
    uint32_t flags = 0;
    std::string name;
    int derivation_level = -1;
    int anonymous = 0;
    long size;
    std::vector<BaseClass> bases;
    BucketTable<Function> member_functions;
    // The class owns its data members: those the table took are deleted
    // with it (a list of them beside the table cost each class 24 bytes
    // and, with members, a heap block).
    BucketTable<MemberVariable> members;
    Cluster *cluster = nullptr;
    std::unique_ptr<DType> type;
    SymbolLists symbols;
    // Read: the class's own, or `ClassExtras::none()` while it has none.
    const ClassExtras &extras() const { return extrasD ? *extrasD : ClassExtras::none(); }
    bool has_extras() const { return extrasD != nullptr; }
    // To set them: made the first time.
    ClassExtras &extras_to_set()
    {
        if (!extrasD)
            extrasD = std::make_unique<ClassExtras>();
        return *extrasD;
    }
    static unsigned ninstances;
    // The class's symbols of one kind, then "0".
    void list_symbols(Obuff *out, int kind, const char *pattern) const;

private:
    std::unique_ptr<ClassExtras> extrasD;
};
static_assert(sizeof(Class) == 200, "what a load never sets is kept aside");

class Classes {
public:
    explicit Classes(unsigned buckets = 1024);   // the engine table, with "[Global]"
    Classes(int temporary_buckets, bool);          // a temporary table
    ~Classes();
    Class *global_class = nullptr;
    // Makes and inserts a class; an existing class of that name is returned.
    Class *add(const char *name);
    bool insert(Class *cls) { return tableD.insert(cls); }
    Class *find(const std::string &name) const { return tableD.seek(name); }
    template <class F> void walk(F visit) const { tableD.walk(visit); }

    bool visible(const Class *c) const;
    void format_excluded(Obuff *out, int mode) const;
    void list_RE_matches(Obuff *out, const char *pattern) const;
    void set_derivation_levels();
    void print_hierarchy(Obuff *out);
    void print_limited_hierarchy(const char *name, Obuff *out);

    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    void limit(const std::vector<std::string> &ids, int exclude);
    int break_regexps(const std::vector<std::string> &ids);
    void ids_to_names(const std::vector<std::string> &ids, std::vector<std::string> *names) const;
    bool filtered() const;
    void clean();
    void de_ignore();
    void store(FILE *file) const;
    void retrieve(FILE *file);
    void reinitialise();
    void set_cluster(const std::vector<std::string> &ids, Cluster *cluster, int add);
    // "%lx;" for each class of the cluster in table order, then "0".
    void format_cluster_classes(Obuff *out, const Cluster *cluster) const;
    // Containment is not computed: every class but "[Global]" leaves the
    // per-class fault line, and the listing is an empty payload.
    void set_containment_levels(int level);
    char *print_containment(char *buffer, int level);
    // Dumps every class but "[Global]"; names of classes without a
    // constructor or destructor.
    void print() const;
    void check_constructors() const;
    void check_destructors() const;
    size_t count() const { return tableD.count(); }

    MRegExps patterns;
    uint32_t flags = 0;   // 1 structs switch, 2 levels computed

private:
    BucketTable<Class> tableD;
    bool ownsD;
};

class FlookUp {
public:
    explicit FlookUp(unsigned buckets = 4096);
    ~FlookUp();
    // Makes the record; an equal one (name and arguments) already in the
    // table is returned instead.
    Function *add(const char *name, Class *cls);
    // Enters a record made elsewhere, which the table owns from then on; an
    // equal one already there is returned instead and `f` is deleted.
    Function *adopt(std::unique_ptr<Function> f);
    // The same for a record the caller knows to be of a name no record in
    // the table has: no search for an equal one.
    Function *adopt_new(std::unique_ptr<Function> f);
    bool insert(Function *f) { return tableD.insert(f); }
    Function *find(std::string_view name, std::string_view arguments) const;
    // The same with the arguments as a shared text already.
    Function *find(std::string_view name, const SharedText &arguments) const;
    Function *find_name(std::string_view name) const { return tableD.seek(name); }
    // The first record of that name that `match` accepts.
    template <class P> Function *find_if(std::string_view name, P match) const { return tableD.seek(name, match); }
    template <class F> void walk(F visit) const { tableD.walk(visit); }

    void list(Obuff *out, const char *pattern) const;
    void list_RE_matches(Obuff *out, const char *pattern) const;
    long count(const char *pattern) const;
    void list_excluded(Obuff *out, int mode) const;

    bool filtered() const;
    bool global_filtered() const;
    void exclude_ordinary(int on);
    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    void limit(const std::vector<std::string> &ids, int exclude);
    int break_regexps(const std::vector<std::string> &ids);
    void clean();
    void de_ignore();
    void store(FILE *file) const;
    void retrieve(FILE *file);
    // Stop-point marks: listed, and written to and read from their own
    // filter-database section ("name;entry;exit" lines).
    bool bps() const;
    void list_bps(Obuff *out) const;
    void list_file_bps(Obuff *out, SourceFile *file) const;
    void store_stoppoints(FILE *file) const;
    void retrieve_stoppoints(FILE *file);
    size_t count() const { return tableD.count(); }

    MRegExps patterns;

private:
    // The records it adopted are marked so in themselves, not listed
    // beside the table: a list of them cost 8 bytes a function and, as it
    // doubled, up to as many again (32,768 places on Qt's widgets examples,
    // 27,000 records).
    BucketTable<Function> tableD;
};

// One table's section of the filter database: the start line, its
// patterns, the patterns' end line, then names of records excluded one by
// one, then the end line. Reading also takes the older form without a
// pattern part (`old_start`), and a section cut short is applied as far as
// it goes.
struct FdbSection {
    const char *start, *old_start, *patterns_end, *end;
};
template <class F> void store_fdb_section(FILE *file, const FdbSection &s, const MRegExps &patterns, F names)
{
    fprintf(file, "%s\n", s.start);
    patterns.store(file);
    fprintf(file, "%s\n", s.patterns_end);
    names([file](const std::string &name) { fprintf(file, "%s\n", name.c_str()); });
    fprintf(file, "%s\n", s.end);
}
void retrieve_fdb_section(FILE *file, const FdbSection &s, const std::function<void(const std::string &)> &pattern,
                          const std::function<void(const std::string &)> &name);

enum ModuleFlags : uint32_t {
    MOD_EXCLUDED = 0x2,
    MOD_PLACEHOLDER = 0x8,
    MOD_SYMBOLS_PENDING = 0x20,
    MOD_SYMBOLS_LOADED = 0x40,
};

// Whether module symbols are read on demand (".monitorrc" "lazy_reading").
extern int lazy_reading;


class Module {
public:
    explicit Module(const char *name);
    ~Module();
    void format(Obuff *out) const;
    void format_files_matching_RE(Obuff *out, const char *pattern) const;
    void list_functions_matching_RE(Obuff *out, const char *pattern) const;
    void list_symbols(Obuff *out, int kind, const char *pattern) const;
    bool excluded() const { return flags & MOD_EXCLUDED; }
    void format_files(Obuff *out) const;
    // Marks a pending module loaded while lazy reading is on.
    void check_loaded();
    // A module-level function by code segment and offset (none from source).
    Function *find_function(unsigned short segment, long offset) const;
    // The module's files of exactly that name asked for the line.
    int find_line(const char *file, int line, SourceFile **f, Line **l) const;
    // The entry holding the code offset in the module's line tables.
    int line(unsigned short segment, uint32_t offset, SourceFile **f, Line **l) const;

    unsigned long id;
    std::string name;
    uint32_t flags = 0;
    ModuleFiles files;                 // its own file first, then those entered
    std::vector<Function *> functions; // the module-level function list
    ExtVars variables;                 // the module-level variable list
    EXEinfo *exeinfo = nullptr;        // the description whose parse made it
};

// The module list (creation order) and the module table with the module
// exclusion patterns.
class MlookUp {
public:
    explicit MlookUp(unsigned buckets = 256);
    ~MlookUp();
    // A new module in the list and the table; nullptr when the name is taken.
    Module *add(const char *name);
    Module *find(const std::string &name) const { return tableD.seek(name); }
    const std::vector<Module *> &modules() const { return listD; }

    void list_RE_matches(Obuff *out, const char *pattern) const;
    void list(Obuff *out, int mode) const;
    void limit(const std::vector<std::string> &ids, int exclude);
    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    int break_regexps(const std::vector<std::string> &ids);
    bool filtered() const;
    void clean();
    void store(FILE *file) const;
    void retrieve(FILE *file);

    // The module list's own listings and lookups, in creation order.
    void format(Obuff *out, int functions_only) const;
    void format_files(Obuff *out);
    char *format_global_functions(char *out) const;
    void format_global_data_members_list(Obuff *out) const;
    void format_global_data_members_RE_list(Obuff *out, const char *pattern) const;
    // The run-time model's global-variable text of every module.
    void format_globals(Obuff *out) const;
    bool extvars_type_and_ptr(const char *name, DType **type, GPtr *where) const;
    Function *find_function(unsigned short segment, long offset) const;
    int find_line(const char *file, int line, Module **m, SourceFile **f, Line **l) const;
    int find_line(unsigned short segment, int offset, SourceFile **f, Line **l) const;
    void load_all_modules();
    Module *current() const { return listD.empty() ? nullptr : listD.back(); }

    MRegExps patterns;

private:
    BucketTable<Module> tableD;
    std::vector<Module *> listD;
};

// The table of every source file, keyed by name.
class SFlookUp {
public:
    SFlookUp() : tableD(4096, key, same) {}
    ~SFlookUp();
    // The record of that name, made (and given to `module`) when new; a
    // name holding ";" is recorded with a fault line and never written.
    SourceFile *add(const char *name, Module *module);
    SourceFile *find(const std::string &name) const { return tableD.seek(name); }
    void list(Obuff *out, const char *pattern) const;

private:
    static std::string_view key(const SourceFile *f) { return f->name; }
    static bool same(const SourceFile *a, const SourceFile *b) { return a->name == b->name; }
    BucketTable<SourceFile> tableD;
};

// Writes the run-time model's global-variable text of one module's
// variable list; installed by the run-time model.
using GlobalsFormatter = void (*)(Obuff *out, ExtVars *vars);
void set_globals_formatter(GlobalsFormatter formatter);

// Macro, enumeration and constant symbols of the whole project by name.
class SymLookup {
public:
    explicit SymLookup(unsigned buckets = 2048) : tableD(buckets, key, same) {}
    void insert(Symbol *s) { tableD.insert(s); }
    Symbol *find(std::string_view name) const { return tableD.seek(name); }
    size_t count() const { return tableD.count(); }

private:
    static std::string_view key(const Symbol *s) { return s->name(); }
    static bool same(const Symbol *a, const Symbol *b) { return a == b; }
    BucketTable<Symbol> tableD;
};

// The database's global tables, made once for the engine's life by the
// first symbol builder (create_database_tables), sized from the engine's
// options.
struct TableSizes {
    unsigned functions = 4096, modules = 256, classes = 1024, globals = 2048, consts = 2048;
};
extern Classes *classes;
extern FlookUp *function_lookup;
extern MlookUp *module_lookup;
extern SFlookUp *source_lookup;
extern SymLookup *enum_lookup, *macro_lookup, *const_lookup;
extern ExtVarLookup *global_lookup;
// Makes the tables that do not exist yet; the sizes round up to a power of two.
void create_database_tables(const TableSizes &sizes = TableSizes());
// The size report of the record kinds: count, record size, their product.
void print_sizes();

class MRegExp;
// The named namespace a class or a file-level function was recorded in
// ("testing::internal"), kept beside the records: most of a load's records
// stand in none, and a function record has no room to spare. Empty: none.
void set_class_namespace(const Class *c, std::string_view ns);
void set_function_namespace(const Function *f, std::string_view ns);
const std::string &class_namespace(const Class *c);
// A member function's is its class's.
const std::string &function_namespace(const Function *f);
// Whether the pattern matches the name as the compiler prints it, its
// namespace before it ("testing::TestInfo"). Only a pattern that writes a
// "::" is asked: one without keeps matching the names alone, so "t*" does
// not take in all of namespace "testing".
bool matches_in_namespace(const MRegExp &re, const char *pattern, const std::string &ns, std::string_view name);

// A source path that holds ";" cannot travel as a reply item: such a file
// is refused with a fault line naming it. True when the name can be kept.
bool source_name_ok(const char *name, const char *unit);

// Calls `apply` with the live record of each id text of that kind; any other
// text is skipped with a fault line of `unit`.
template <class T, class F>
void for_each_id(const std::vector<std::string> &ids, RecordKind kind, const char *unit, F apply)
{
    for (const std::string &item : ids) {
        if (T *record = recordids::find_as<T>(item.c_str(), kind))
            apply(record);
        else
            report_fault(unit, __LINE__, "Unable to translate %s", item.c_str());
    }
}

// The pattern and id steps the class, function and module tables share.
// `walk` visits every record of the table, `name` gives the text patterns
// match, and `bit` in a record's flags marks it excluded.

// Keeps the pattern and marks excluded every record it matches.
template <class Walk, class Name>
void exclude_matching(MRegExps *patterns, const char *pattern, uint32_t bit, Walk walk, Name name)
{
    MRegExp *re = patterns->append(pattern);
    walk([&](auto *r) {
        if (!(r->flags & bit) && re->match(name(r)))
            r->flags |= bit;
    });
}

// Drops the pattern and includes again what it matched and no pattern left
// matches; a pattern that is not kept is a fault line of `unit`.
template <class Walk, class Name>
void include_matching(MRegExps *patterns, const char *pattern, uint32_t bit, const char *unit, Walk walk, Name name)
{
    MRegExp *re = patterns->find(pattern);
    if (!re) {
        report_fault(unit, __LINE__, "mre %s not found", pattern ? pattern : "");
        return;
    }
    std::unique_ptr<MRegExp> gone = patterns->take(re);
    walk([&](auto *r) {
        const char *n = name(r);
        if ((r->flags & bit) && gone->match(n) && !patterns->match(n))
            r->flags &= ~bit;
    });
}

// Marks each record named by id excluded, or included again.
template <class T>
void limit_ids(const std::vector<std::string> &ids, RecordKind kind, const char *unit, uint32_t bit, int exclude)
{
    for_each_id<T>(ids, kind, unit, [&](T *r) {
        if (exclude)
            r->flags |= bit;
        else
            r->flags &= ~bit;
    });
}

// Reads one filter-database line into `line` without its line end; false
// at end of file.
bool read_fdb_line(FILE *file, std::string *line);
// Splits "a;b;c" items.
std::vector<std::string> split_items(const char *text, char separator = ';');
