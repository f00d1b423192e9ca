// Per-file symbol cache: for every file read, what reading it did to the
// parser's tables, in order (names defined and removed, the headers it
// included, the names whose kind it tested, class variables), so a later
// top file can put a header's effects back instead of reading it again.
// Records are keyed by the path the include search found, so a name that
// finds another file from another directory is another record, and a path
// keeps a reading for each set of surroundings it was read in. A header is
// replayed only when its replay leaves the tables exactly as reading it
// would: every name it tested (in "#ifdef", "#if" and by the scanner's
// kinds) tests the same here, every include it made finds the same file,
// every header it read has a reading that replays there too, and the
// builder records nothing from reading it again; otherwise it is read
// again. A class head's name before ";", "{" or ":" is tested only for
// being unknown or a class, and a base clause's names only for not being
// macros: the grammar reads them alike either way. A header
// whose parse met an error is replayed all the same: read again in the
// same surroundings it gives the same tokens and the same error, and the
// builder records a header once (only a parse that failed as a top file
// of its own is recorded again, by its next parse through an includer).
// The least recently used records go when the cache grows past its limit.
#pragma once
#include "symtab.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// CachedName, the cache's text of a name, is declared with the scanner's
// table entries that hold it (symtab.h).
using CachedText = const CachedName *;CachedText symcache_text(std::string_view text);
CachedText symcache_text(std::string_view text, unsigned hash);  // its hash worked out already
CachedText symcache_text(uint32_t id);  // by its number
// What an entry keeps of the path of the file that entered it
// (PSymbol::file): never 0, which stands for no file.
inline uint32_t symcache_file_number(CachedText path) { return path->id + 1; }

// One effect of reading a file, in the order it happened (4 bytes: a
// header's record holds one per name it tested, 112,000 on Qt's widgets
// examples). Define effects take the file's copies of what they entered in
// order, Include and ClassVar effects its second texts in order.
struct PSymOp {
    // PassedDefine and PassedRemove stand only in a stored reading's walk
    // (see PSymFile::walk): a Define and a Remove the replay check passes
    // over. So does Run: the number (`name`) of effects after it that are
    // all tests (value kRunOfTests), which the replay steps over at once,
    // or all PassedDefine (kRunOfPassed), which a check that is not exact
    // steps over.
    enum Kind : uint8_t { Define, Remove, Include, Test, ClassVar, PassedDefine, PassedRemove, Run };
    static constexpr int kRunOfTests = 0, kRunOfPassed = 1;
    Kind kind : 3;
    // Test: the kind the name had (-1 none); Include: 1 between
    // declarations; Define: the kind of the entry (a replay check reads it
    // here, not through the copy's record); Remove: kUndef for an
    // "#undef", which takes the name away only where it is a macro.
    int value : 4;
    uint32_t name : 25;  // the number of the name's text (Include: as written)
    // Names numbered past this do not fit an effect: a reading made once
    // the load has that many is not kept.
    static constexpr uint32_t kMaxName = (1u << 25) - 1;
    // A test of a name the cache has no text of (no table, no view, no
    // effect of this load ever held it: it was unknown, and is unknown
    // wherever it still has none) keeps the name's hash alone, where a
    // text took its entry, its characters and a slot (18,500 of Qt's
    // widgets examples' 35,000 texts, 0.5 MB at the peak). Its value is the
    // test's plus kByHash and `name` numbers the hash among the reading's
    // (Effects::hashes). A test by hash stands for every text of that
    // hash made since, of which the name is one if it has a text at all:
    // each must pass it, so a hash shared by two names can only make a
    // header be read again, never replayed where it would read otherwise.
    static constexpr int kByHash = -4;
    // An "#undef" leaves its name no macro whatever it was: a reading
    // where the name was unknown and one where it was a macro do the same
    // and are kept as one (Qt's qopenglfunctions.h takes away the
    // `glActiveTexture` an OpenGL example defines first), where the first
    // had no effect and was refused wherever the name was a macro.
    static constexpr int kUndef = 1;
    bool by_hash() const { return kind == Test && unsigned(value - (kByHash - 3)) < 3u; }
    int tested() const { return by_hash() ? value - kByHash : value; }
};
static_assert(sizeof(PSymOp) == 4);

// A reading's effects in order, and the hashes its tests by hash name.
struct Effects {
    std::vector<PSymOp> ops;
    std::vector<unsigned> hashes;
};

// A stored reading's effects, packed: each the difference of its name's
// number from the one before and its kind and value in a varint (two or
// three bytes for most, where an effect took four). The replay and its
// check walk the reading's walk; the effects themselves are read whole
// only where a walk is made anew, a top file's exact check and two
// readings compared, a few times a load for each, so a stored reading
// keeps them packed (Qt's widgets examples: 0.39 MB as effects).
class PackedOps {
public:
    // A test by hash takes its hash's four bytes besides.
    void pack(const std::vector<PSymOp> &ops, const std::vector<unsigned> &hashes = {});
    void pack(const Effects &e) { pack(e.ops, e.hashes); }
    // Unpacked into `to`, in order.
    void unpack(std::vector<PSymOp> &to, std::vector<unsigned> *hashes = nullptr) const;
    void unpack(Effects &to) const { unpack(to.ops, &to.hashes); }
    size_t size() const { return count_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t count_ = 0;
    uint32_t hashes_ = 0;  // of its tests by hash
};

// The names a reading tested already, with the kind each had: one block of
// slots, found by the name's number (a header tests thousands of names, a
// heap node each in a general map, all freed when the top file ends).
class TestedNames {
public:
    // The name's kind and whether it was entered now (with `kind`).
    // A name the cache has no text of is found by its hash (see
    // PSymOp::kByHash): `name` null.
    std::pair<int *, bool> try_emplace(CachedText name, unsigned hash, int kind)
    {
        uint64_t key = name ? uint64_t(name->id + 1) << 1 : uint64_t(hash) << 1 | 1;
        if (2 * (countD + 1) > slotsD.size())
            grow();
        size_t mask = slotsD.size() - 1;
        for (size_t i = spot(key, mask);; i = (i + 1) & mask) {
            Slot &s = slotsD[i];
            if (s.key == key)
                return {&s.kind, false};
            if (!s.key) {
                s = Slot{key, kind};
                ++countD;
                return {&s.kind, true};
            }
        }
    }
    size_t size() const { return countD; }
    // Lets the slots go (a stored record tests no more names).
    void release()
    {
        std::vector<Slot>().swap(slotsD);
        countD = 0;
    }

private:
    struct Slot {
        uint64_t key = 0;  // the text's number + 1 or the hash, and which; 0 empty
        int kind = 0;
    };
    static size_t spot(uint64_t key, size_t mask) { return (uint32_t(key >> 1) * 0x9E3779B1u) & mask; }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(16, 2 * slotsD.size()));
        old.swap(slotsD);
        size_t mask = slotsD.size() - 1;
        for (const Slot &s : old)
            if (s.key) {
                size_t i = spot(s.key, mask);
                while (slotsD[i].key)
                    i = (i + 1) & mask;
                slotsD[i] = s;
            }
    }
    std::vector<Slot> slotsD;
    size_t countD = 0;
};

// A text of the cache read as the string it holds (a record's name and
// path are texts the cache keeps anyway: a copy of each took two strings
// and, for most paths, a heap block).
struct CachedRef {
    CachedText text = nullptr;
    const char *c_str() const { return text ? text->c_str() : ""; }
    size_t size() const { return text ? text->size() : 0; }
};

// A reading's entry, let go when the reading goes unless other readings
// of its header keep it too.
struct ReadingEntryRelease {
    void operator()(PSymbol *entry) const;
};
using ReadingEntry = std::unique_ptr<PSymbol, ReadingEntryRelease>;

struct PSymFile {
    CachedRef name;  // as the first #include gave it (for the progress texts)
    // Where the file was found and opened: the path's text, the key.
    CachedText key = nullptr;
    // What only a reading in progress keeps, let go once it is stored: its
    // effects so far and the names it tested already (a load keeps a
    // thousand readings, and these took 56 bytes of each). A source top
    // file's record, which keeps no effects, has none (a header's keeps
    // them: see symcache_top_opened).
    struct Recording {
        Effects effects;
        TestedNames tested;  // names tested already, by kind
    };
    std::unique_ptr<Recording> live;
    // Its effects, packed once it is stored.
    PackedOps packed;
    // Its effects in order: the live ones, or once stored the packed ones
    // unpacked into `scratch`.
    const Effects &effects(Effects &scratch) const
    {
        if (!stored) {
            if (live)
                return live->effects;
            scratch.ops.clear();
            scratch.hashes.clear();
            return scratch;
        }
        packed.unpack(scratch);
        return scratch;
    }
    size_t live_effects() const { return live ? live->effects.ops.size() + live->tested.size() : 0; }
    // Its effects as its replay and its replay check walk them: every
    // effect but the tests of names that have never been a macro (nine in
    // ten of a header's tests, which hold wherever no such name is a
    // macro, and a replay does nothing for a test), in order, the entries
    // and removals of such names as PassedDefine and PassedRemove (they
    // change no test the check reads). Made when the reading is stored,
    // and anew once a name it leaves out has become a macro (`walk_epoch`
    // is then behind the cache's count of such names' first macros);
    // `walk_checked`: how many of its effects the walk checked when made
    // (see refresh_walk). Runs of three or more tests and of as many
    // PassedDefine stand behind a Run effect that counts them: a third of
    // a walk's effects are tests, which a replay passes over, and a third
    // PassedDefine, which the check passes over, each as a turn of its
    // loop.
    std::vector<PSymOp> walk;
    uint32_t walk_epoch = 0;
    uint32_t walk_checked = 0;
    // The stamp of the scanner's table its last replay linked its entries
    // in (see PSymbols::stamp): they are linked while that stamp lives.
    uint32_t replayed_in = 0;
    // The unnamed classes' numbers its reading took (its headers' not
    // counted): a replay takes as many, so later unnamed classes get the
    // numbers a reading of every header again gives them.
    int anonymous = 0;
    // What its Define effects entered, in order: the entries themselves,
    // which the scanner's table links (an equal one an earlier reading of
    // the path made is shared).
    std::vector<ReadingEntry> defined;
    // Their names' hashes, made when the reading is stored: a replay links
    // the entries by them without reading the entries.
    std::vector<unsigned> defined_hash;
    // Its ClassVar effects' global objects as a replay links them, made at
    // its first replay (each replay made and freed one per object).
    std::vector<std::unique_ptr<PSymbol>> class_vars;
    std::vector<uint32_t> second;  // Include: the path found ("" none); ClassVar: the class
    std::list<PSymFile *>::iterator use_place;  // in the most-recently-used list
    long last_use = 0;  // when it was last read or replayed, in the cache's count
    long stored_size = -1;  // size() once stored
    bool top = false;
    bool cplusplus = true;  // read as C++ (else as C): another configuration
    bool stored = false;  // read to its end and kept for later top files
    // Included between declarations and ended between them, braces
    // balanced: its tokens are whole declarations of their own, which a
    // replay may leave out of the includer's parse.
    bool whole = false;
    bool included_between = false;
    // The builder recorded its file from this reading (its first), or from
    // one of the same surroundings that this one took the place of: a top
    // file of that path may be recorded from the builder's log of it.
    bool records_builder = false;
    bool in_use_list = false;
    // Stored while the top files were read from another directory than
    // its own: the names its effects touch are marked (CachedName::shared).
    bool shares_names = false;
    long size() const;
    int symbols() const;  // the names it defined
};
static_assert(sizeof(PSymFile) <= 208, "a stored reading keeps nothing of its reading in progress");

// Information texts of the cache and the include handling go here.
using InfoHook = void (*)(const char *text);
extern InfoHook info_hook;
void parser_info(const char *format, ...) __attribute__((format(printf, 1, 2)));

void symcache_begin_top(const char *path);
// The top file was opened with the load's options in force: a header's
// reading is recorded to be kept for its later includers.
void symcache_top_opened();
void symcache_end_top(long limit);  // stores the records, prunes to the limit
void symcache_clear();
// The load has read every top file of the directory and reads none of it
// again: the readings of the headers beside them go. A load of many small
// projects side by side (Qt's widgets examples: 163 directories, 265
// headers of their own) held every one's headers to its end, where the
// load peaks, though later directories' files include their own.
void symcache_leave_directory(std::string_view directory);
// How many times the cache's texts were cleared: entries made before then
// name texts that are gone.
uint32_t symcache_texts_cleared();
// The include names no file was found for since the last call, each with
// the file that first included it, in the order met.
std::vector<std::pair<std::string, std::string>> symcache_take_not_found();
// Handles one #include by the name it gives: replays, skips or finds and
// opens it for reading.
// `between`: the #include stands between declarations (not inside one).
void symcache_include(const std::string &name, bool between);
// A file's end was read; `between`: between declarations, braces balanced.
void symcache_file_ended(PSymFile *r, bool between);
// The include search: the path under which a name opens, or "".
using IncludeResolver = std::string (*)(std::string_view name);
void symcache_set_resolver(IncludeResolver resolver);
// The include search's answer as a cached text, for the search path in
// force while a top file is read (the cache keeps it by that path's
// number: include_search_path_number).
CachedText include_search_text(CachedText name);
// A name's kind was tested (`symbol` is what the table holds for it, or
// null): a dependency of the file being read on what its includers defined.
void symcache_macro_test(const char *name, const PSymbol *symbol);
// A name's text and its hash in the scanner's table (psym_name_hash).
struct NameKey {
    std::string_view text;
    unsigned hash;
};
// The scanner met a name; `symbol` is what the table holds for it.
void symcache_name_seen(NameKey name, const PSymbol *symbol);
// The scanner met a name right after "class", "struct" or "union": what
// it tests is told with the token after it (symcache_head_name_settled).
// Before ";", "{" or ":" a class head reads the same whether its name is
// unknown or a class already (a forward declaration "class GString;" in a
// header, whose includers may or may not have defined the class first):
// the header's record then tests only that it is one of the two, so one
// reading replays for both kinds of includer.
void symcache_head_name_seen(NameKey name, const PSymbol *symbol);
bool symcache_head_name_waits();
void symcache_head_name_settled(int next_token);
// The scanner met a name in a class's base clause, which the token filter
// reads as text: it only matters whether the name is a macro.
void symcache_base_name_seen(NameKey name, const PSymbol *symbol);
// The tests of a class head's name (unknown or a class) and of a base's
// (no macro).
constexpr int kUnknownOrClass = -2;
constexpr int kNoMacro = -3;
// The test of an "#ifndef" that guards one line defining its own name
// ("#ifndef APIENTRY" / "#define APIENTRY" / "#endif"): the name was no
// macro, and a macro of the very body that line gives reads alike, as the
// line then defines nothing and the name stands as the line would leave
// it (see symcache_endif). So does a guard over whole declarations that
// enter types besides ("#ifndef __pid_t_defined" / "typedef __pid_t
// pid_t;" / "#define __pid_t_defined" / "#endif"), where each of those
// names is there already with the kind the block gives it: each entry
// then fails, as the block read would leave the table.
constexpr int kUnknownOrSameMacro = -8;
// An "#ifndef" tested its name (`symbol` what the table holds for it) and
// opened the conditional at `depth`, on `line` of the file being read; an
// "#endif" on `line` closes the one at `depth`. `place` is the scanner's
// (scanner_declaration_place) at each.
void symcache_ifndef(const char *name, const PSymbol *symbol, int line, int depth, int place);
void symcache_endif(int line, int depth, int place);
// An "#else" or "#elif": a guarded block with another branch is no lone
// guard's (the branch reads where the name is a macro).
void symcache_branch();
// A global variable of a class type declared by the file being read.
void symcache_class_var(const char *name, const char *class_name);
// An unnamed class took the next number (1) or gave it back (-1) while the
// current file was read.
void symcache_anonymous(int taken);
// Removes a name the file being read takes away (a redefinition, the
// grammar's own removals).
void PSymbols_remove(PSymbol *sym);
// An "#undef" of the name in the file being read, which takes a macro of
// it away and leaves any other kind: its reading records the same effect
// whether the name was a macro, unknown or another kind.
void symcache_undef(const char *name);
// The record of the innermost file being read (null for macro texts only).
PSymFile *symcache_current();
// The record of the top file being parsed.
PSymFile *symcache_top();
// A header the builder recorded as an include, now a top file of its own:
// when the reading that recorded it reads the same here (every name it
// tested of the same kind, not only as macro or not, each include finding
// the same file, every header it read replaying), its effects are put back
// instead of reading it, and true is returned; the builder records the
// file's own text from its log of that reading. False leaves all as it was.
bool symcache_replay_top();
int symcache_records();
