#include "symcache.h"

#include "actions.h"
#include "parser.h"
#include "symparser.h"

#include <navbase/dll.h>
#include <navbase/fault.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <unordered_set>

InfoHook info_hook = nullptr;

void parser_info(const char *format, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (info_hook)
        info_hook(buf);
    else if (parser_flags & SYMP_VERBOSE)
        fprintf(stderr, "%s\n", buf);
}

namespace {

struct FaultRun {
    std::string key;     // place and text of the last line written
    std::string source;
    int line = 0;
    int repeats = 0;     // identical lines held back since
} fault_run;

}  // namespace

void parser_fault(const char *source, int line, const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::string key = std::string(source ? source : "") + ":" + std::to_string(line) + ":" + text;
    if (key == fault_run.key) {
        ++fault_run.repeats;
        return;
    }
    parser_faults_flush();
    fault_run.key = key;
    fault_run.source = source ? source : "";
    fault_run.line = line;
    report_fault(source, line, "%s", text);
}

void parser_faults_flush()
{
    if (fault_run.repeats > 0)
        report_fault(fault_run.source.c_str(), fault_run.line, "the line above %d more times", fault_run.repeats);
    fault_run = FaultRun{};
}

namespace {

// A set of hashes that may answer yes for a hash it does not hold, never no
// for one it does: three bits of 2^kBits for each.
template <unsigned kBits>
struct HashMarks {
    std::vector<uint64_t> words;
    static constexpr unsigned kSpread[3] = {1u, 0x9E3779B1u, 0x85EBCA6Bu};
    static unsigned bit(unsigned hash, int k) { return (hash * kSpread[k]) >> (32 - kBits); }
    void mark(unsigned hash)
    {
        if (words.empty())
            words.assign(size_t(1) << (kBits - 6), 0);
        for (int k = 0; k < 3; ++k)
            words[bit(hash, k) >> 6] |= uint64_t(1) << (bit(hash, k) & 63);
    }
    bool marked(unsigned hash) const
    {
        if (words.empty())
            return false;
        for (int k = 0; k < 3; ++k)
            if (!(words[bit(hash, k) >> 6] >> (bit(hash, k) & 63) & 1))
                return false;
        return true;
    }
    void clear() { std::vector<uint64_t>().swap(words); }
};
// The hashes of the names stored readings test by hash (PSymOp::kByHash):
// a text made since of such a hash may be such a name, and is marked as the
// text the test would have made is (see build_walk). 64 KB where a set of
// Qt's examples' 20,000 took 256 KB; a hash that only seems marked (one in
// 800) costs its text marks it needs not, its first macro a look at the
// walks that leave a name out.
HashMarks<19> tested_hashes;
// The hashes of the texts once a macro: a test by hash of none of them is
// left out of a walk without a look at the texts (a walk's count of its
// checked effects is made again 900 times a load on Qt's examples). 32 KB
// for Qt's 7,000 macros, one in 2,000 seeming marked.
HashMarks<18> macro_hashes;

// Texts kept once for the whole load: their characters in blocks, their
// entries in a deque (addresses that stay), found through an open table of
// entry numbers by the scanner's hash.
struct TextStore {
    // Entries in chunks of a power of two: numbers index them directly.
    static constexpr uint32_t kChunkBits = 10;
    std::vector<std::unique_ptr<CachedName[]>> chunks;
    uint32_t count = 0;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<char *> starts;  // the blocks' starts, read through CachedName::blocks
    size_t block_left = 0;
    size_t block_used = 0;
    std::vector<uint32_t> slots;  // entry number + 1, 0 empty; a power of two

    // A block's offsets fit a place's offset bits.
    static constexpr size_t kBlock = size_t(1) << CachedName::kOffsetBits;

    CachedName &at(uint32_t id) { return chunks[id >> kChunkBits][id & ((1u << kChunkBits) - 1)]; }
    // The text's place: its block's number and its offset there.
    uint32_t keep(std::string_view text)
    {
        size_t need = text.size() + 1;
        if (need > block_left) {
            if (blocks.size() >> (32 - CachedName::kOffsetBits))
                throw std::bad_alloc();  // more blocks than a place can number
            size_t size = std::max(need, kBlock);
            // Not cleared: each text is copied in with its NUL before it is
            // read, so the last block's tail stays untouched pages.
            blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            starts.push_back(blocks.back().get());
            CachedName::blocks = starts.data();
            block_left = size;
            block_used = 0;
        }
        char *to = starts.back() + block_used;
        memcpy(to, text.data(), text.size());
        to[text.size()] = 0;
        uint32_t place = uint32_t(blocks.size() - 1) << CachedName::kOffsetBits | uint32_t(block_used);
        block_used += need;
        block_left -= need;
        return place;
    }
    void place(const CachedName &n)
    {
        size_t mask = slots.size() - 1;
        for (size_t i = n.hash & mask;; i = (i + 1) & mask)
            if (!slots[i]) {
                slots[i] = n.id + 1;
                return;
            }
    }
    void grow()
    {
        std::vector<uint32_t>(std::max<size_t>(1024, slots.size() * 2), 0).swap(slots);
        for (uint32_t id = 0; id < count; ++id)
            place(at(id));
    }
    // Every text of the hash, in no order.
    template <class Visit>
    void each_of_hash(unsigned hash, Visit visit)
    {
        if (slots.empty())
            return;
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask; slots[i]; i = (i + 1) & mask) {
            CachedName &n = at(slots[i] - 1);
            if (n.hash == hash)
                visit(n);
        }
    }
    CachedText find(std::string_view text, unsigned hash)
    {
        if (slots.empty())
            return nullptr;
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask; slots[i]; i = (i + 1) & mask) {
            const CachedName &n = at(slots[i] - 1);
            if (n.hash == hash && n.text() == text)
                return &n;
        }
        return nullptr;
    }
    CachedText find_or_add(std::string_view text, unsigned hash)
    {
        if (CachedText found = find(text, hash))
            return found;
        if ((count + 1) * 4 > slots.size() * 3)
            grow();
        if ((count >> kChunkBits) == chunks.size())
            chunks.push_back(std::make_unique<CachedName[]>(1u << kChunkBits));
        CachedName &n = at(count);
        n = CachedName{};
        n.place = keep(text);
        n.short_size = uint16_t(std::min<size_t>(text.size(), CachedName::kLongText));
        n.hash = hash;
        n.id = count;
        // A name a stored reading tested by hash: as its text made then
        // would be, it is marked by that reading's walk.
        if (tested_hashes.marked(hash))
            n.dormant = n.shared = true;
        ++count;
        place(n);
        return &n;
    }
    void clear()
    {
        chunks.clear();
        count = 0;
        blocks.clear();
        starts.clear();
        CachedName::blocks = nullptr;
        block_left = 0;
        block_used = 0;
        slots.clear();
    }
} texts;

// Every reading of one path kept for replay, and how often the top file
// being parsed met the path. A header may read differently in different
// surroundings (a header tested a macro one includer defines): each
// reading is kept, up to kMaxReadings, and the one whose tested names test
// the same here replays.
struct KeptPlan;
struct PathRecords {
    PathRecords();
    ~PathRecords();
    std::vector<std::unique_ptr<PSymFile>> readings;  // oldest first
    // Counts the readings added and dropped: a plan kept (see KeptPlan)
    // holds the count of each path it replays.
    uint32_t changes = 0;
    // How many top files began with the path, and the plan of the last
    // replay of it as a top file's first include, kept for the next top
    // file that begins with it once kPlanKeptFrom began with it (most
    // paths begin one top file or two: an example's own header).
    uint32_t first_includes = 0;
    std::unique_ptr<KeptPlan> kept;
    // Read, replayed or skipped in the top file numbered `met_top`: each
    // top file counts anew without a walk over every path.
    int met = 0;
    uint32_t met_top = 0;
    bool fresh = false;  // a reading was added in this top file
    // Read by the replay check numbered `seen` (see ReplayCheck).
    mutable uint32_t seen = 0;
};
constexpr size_t kMaxReadings = 8;
// A plan of Qt's headers holds some 6 KB: one for each path that began two
// top files took 0.4 MB at the peak of Qt's widgets examples, where
// <QApplication> alone begins 80.
constexpr uint32_t kPlanKeptFrom = 2;
std::unordered_map<CachedText, PathRecords> records;  // by path
// How many times records of a path were erased: a kept plan holds the
// records of the paths it replays, and is void after an erasure.
uint32_t records_erased = 0;
// The paths given a reading in this top file (stored when it ends), and the
// sizes of the stored readings: the end of a top file walks what it read,
// not the whole cache.
std::vector<CachedText> fresh_paths;
// The paths in the directory of the top files being read that were given
// a reading: let go when the load leaves the directory (see
// symcache_leave_directory).
std::vector<CachedText> local_paths;
long stored_total = 0;
int stored_count = 0;
std::unique_ptr<PSymFile> top_record;
std::list<PSymFile *> use_list;  // most recently used first
long use_clock = 0;
CachedText top_path = nullptr;
// Include names no file was found for in this load, each with the file
// that first included it, in the order met: told once when the load ends
// (a system header a project does not read is missed by nearly every top
// file, and one text per top file hid everything else on the console).
// Looked up by the name's own characters: a load meets the same missing
// names again in every top file that includes them, and a string was made
// for each look. (Kept as strings: the names outlive a clear of the cache's
// texts until they are taken.)
std::unordered_set<std::string, WordHasher, std::equal_to<>> missing;
std::vector<std::pair<std::string, std::string>> missing_order;

void note_missing(CachedText name)
{
    std::string_view text = name->text();
    if (missing.find(text) != missing.end())
        return;
    missing.emplace(text);
    const char *includer = input_current_file();
    missing_order.emplace_back(std::string(text), includer ? includer : "");
}

bool caching() { return (parser_flags & SYMP_FILE_CACHING) != 0; }

PathRecords *find(CachedText path)
{
    auto it = records.find(path);
    return it == records.end() ? nullptr : &it->second;
}

uint32_t tops_begun = 0;

// The path each include name found, by the name's number: along the
// search path numbered `in` (see resolving_in). Include
// names are a few thousand of the cache's texts: their answers are kept
// here, not in every text.
class Resolutions {
public:
    struct Answer {
        uint32_t name = 0;  // the name's number + 1, 0 for an empty slot
        uint32_t in = 0, path = 0;
    };
    Answer &of(uint32_t name)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        size_t mask = slots_.size() - 1;
        for (size_t i = spot(name, mask);; i = (i + 1) & mask) {
            Answer &a = slots_[i];
            if (a.name == name + 1)
                return a;
            if (!a.name) {
                a.name = name + 1;
                ++count_;
                return a;
            }
        }
    }
    void clear()
    {
        std::vector<Answer>().swap(slots_);
        count_ = 0;
    }

private:
    static size_t spot(uint32_t name, size_t mask) { return (name * 0x9E3779B1u) & mask; }
    void grow()
    {
        std::vector<Answer> old(std::max<size_t>(256, 2 * slots_.size()));
        old.swap(slots_);
        size_t mask = slots_.size() - 1;
        for (const Answer &a : old)
            if (a.name) {
                size_t i = spot(a.name - 1, mask);
                while (slots_[i].name)
                    i = (i + 1) & mask;
                slots_[i] = a;
            }
    }
    std::vector<Answer> slots_;
    size_t count_ = 0;
} resolutions;

// How often this top file met the path, and one more meeting.
int met_count(const PathRecords *e) { return e && e->met_top == tops_begun ? e->met : 0; }
// The top file numbered so met a path (read, replayed or skipped): its
// table then holds more than its predefined and project macros.
uint32_t last_met_top = 0;
void meet(PathRecords &e, int count = 1)
{
    last_met_top = tops_begun;
    if (e.met_top != tops_begun) {
        e.met_top = tops_begun;
        e.met = 0;
    }
    e.met += count;
}

// Whether this top file has met the path already (the top file itself
// too): an include of it is skipped.
bool met_here(CachedText path, const PathRecords *e) { return met_count(e) > 0 || path == top_path; }

void touch(PSymFile *r)
{
    // Moved to the front in place: a replay touches every header it puts
    // back, and a node freed and made anew for each was an allocation a
    // replayed header.
    if (r->in_use_list) {
        use_list.splice(use_list.begin(), use_list, r->use_place);
    } else {
        use_list.push_front(r);
        r->use_place = use_list.begin();
        r->in_use_list = true;
    }
    r->last_use = ++use_clock;
}

// Readings gone from the cache whose entered names the scanner's table
// still links (a replay put them in; the table is cleared when the next
// top file starts): freed once it links none of them.
std::vector<std::unique_ptr<PSymFile>> unlinked_later;

bool linked_in_table(const PSymFile &r)
{
    // A replay links its entries without marking them: the reading holds
    // the stamp of the table it replayed into.
    if (PSymbols::live(r.replayed_in))
        return true;
    auto linked = [](const auto &d) { return psym_linked(d.get()); };
    return std::any_of(r.defined.begin(), r.defined.end(), linked) ||
           std::any_of(r.class_vars.begin(), r.class_vars.end(), linked);
}

void bury(std::unique_ptr<PSymFile> r)
{
    if (r && linked_in_table(*r))
        unlinked_later.push_back(std::move(r));
}

void free_unlinked()
{
    unlinked_later.erase(std::remove_if(unlinked_later.begin(), unlinked_later.end(),
                                        [](const auto &r) { return !linked_in_table(*r); }),
                         unlinked_later.end());
}

// A path's directory: what comes before its last "/" ("" for none).
std::string_view directory_of(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

void drop(PSymFile *r)
{
    if (r->in_use_list)
        use_list.erase(r->use_place);
    r->in_use_list = false;
    PathRecords *e = find(r->key);
    if (!e)
        return;
    auto &v = e->readings;
    auto it = std::find_if(v.begin(), v.end(), [r](const std::unique_ptr<PSymFile> &x) { return x.get() == r; });
    if (it == v.end())
        return;
    if ((*it)->stored) {
        stored_total -= (*it)->stored_size;
        --stored_count;
    }
    bury(std::move(*it));
    v.erase(it);
    ++e->changes;
}

IncludeResolver resolver = nullptr;


// The number of the search path the top file being read searches along:
// the top files of one directory search alike, so an include name is
// searched once per directory, not once per top file (Qt's examples
// asked the search for each of the few hundred names <QtWidgets> brings
// in each of 679 top files).
uint32_t resolving_in = 0;

CachedText resolve(CachedText name)
{
    Resolutions::Answer &a = resolutions.of(name->id);
    if (a.in != resolving_in) {
        a.path = (resolver == include_search ? include_search_text(name)
                  : symcache_text(resolver ? resolver(name->text()) : std::string()))
                     ->id;
        a.in = resolving_in;
    }
    return symcache_text(a.path);
}

// Starts reading a record's file: the builder gets the new source, the
// input stack a record for it.
bool open_for_reading(PSymFile *r)
{
    if (!input_push_file(r->key->c_str())) {
        parser_info("failed to open %s", r->name.c_str());
        drop(r);
        return false;
    }
    if (parser_flags & SYMP_VERBOSE)
        parser_info("   parsing include %s", r->key->c_str());
    r->records_builder = symbuilder && !symbuilder->recorded(r->key->c_str(), default_directory);
    void *source = symbuilder ? symbuilder->setSource(r->key->c_str(), 0, 0, default_directory) : nullptr;
    input_set_top(r, source);
    return true;
}

// The check of a replay: a view of the names the replayed effects change,
// laid on the table, the paths it reads, and the reading chosen for each
// header it reads, in the order met. Each change is logged so that a
// reading found not to fit is taken back and the next one tried.
// The view lives on the texts themselves, a bit and a kind: asking a name
// of it is one test, and a check starts with an empty view by taking back
// what the check before it laid, from its log. The paths it read are
// marked with the check's number (they may be gone by the next check).
uint32_t checks_made = 0;
// How many names that a stored reading's walk leaves out have become a
// macro: a reading whose walk was made at another count looks at its
// left-out names again before it is checked.
uint32_t dormant_epoch = 0;

// Makes a stored reading's walk from its effects (see PSymFile::walk): left
// out are the tests of names never a macro so far, and only the tests, the
// includes and what touches a name once a macro are checked.
// Whether a stored reading's walk checks an effect as it stands: a test of
// a name a macro or once one, and an entry or removal of a name once a
// macro (see build_walk). A name's mark only ever comes, so the effects
// checked only ever grow in number.
bool checked_in_walk(const PSymOp &op, CachedText name);
// How many of its tests a walk checks for an effect: a test by hash one
// for each text of the hash once a macro (see PSymOp::kByHash).
uint32_t checks_in_walk(const PSymOp &op, const Effects &effects)
{
    if (!op.by_hash())
        return checked_in_walk(op, symcache_text(op.name));
    unsigned hash = effects.hashes[op.name];
    if (!macro_hashes.marked(hash))
        return 0;
    uint32_t n = 0;
    texts.each_of_hash(hash, [&n](const CachedName &t) { n += t.ever_macro; });
    return n;
}

bool checked_in_walk(const PSymOp &op, CachedText name)
{
    switch (op.kind) {
    case PSymOp::Define:
        return op.value == PSYM_MACRO || name->ever_macro || name->guard_typed;
    case PSymOp::Test:
        return op.value == PSYM_MACRO || name->ever_macro;
    case PSymOp::Remove:
        return name->ever_macro;
    default:
        return false;
    }
}

// Puts a Run effect before each run of tests and of PassedDefine long
// enough that stepping over it at once spares the loop that passes over
// them more turns than the Run costs the other.
void mark_runs(std::vector<PSymOp> &walk)
{
    constexpr size_t kShortest = 3;
    std::vector<PSymOp> marked;
    marked.reserve(walk.size() + walk.size() / 8);
    for (size_t i = 0; i < walk.size();) {
        PSymOp::Kind kind = walk[i].kind;
        size_t end = i + 1;
        if (kind == PSymOp::Test || kind == PSymOp::PassedDefine)
            while (end < walk.size() && walk[end].kind == kind && end - i < PSymOp::kMaxName)
                ++end;
        if (end - i >= kShortest) {
            PSymOp run;
            run.kind = PSymOp::Run;
            run.value = kind == PSymOp::Test ? PSymOp::kRunOfTests : PSymOp::kRunOfPassed;
            run.name = uint32_t(end - i);
            marked.push_back(run);
        }
        marked.insert(marked.end(), walk.begin() + long(i), walk.begin() + long(end));
        i = end;
    }
    marked.shrink_to_fit();
    walk.swap(marked);
}

// `share`: the reading being stored marks the names it enters, removes
// and tests as a library header's (see CachedName::shared).
void build_walk(PSymFile *r, bool share = false)
{
    r->walk.clear();
    r->walk_checked = 0;
    r->shares_names = r->shares_names || share;
    Effects scratch;
    const Effects &effects = r->effects(scratch);
    for (const PSymOp &op : effects.ops) {
        if (op.by_hash()) {
            // Walked as a test of each text of the hash once a macro; the
            // others, and the texts of the hash made later, are marked as
            // the name's own text would be.
            unsigned hash = effects.hashes[op.name];
            tested_hashes.mark(hash);
            texts.each_of_hash(hash, [&](CachedName &t) {
                t.shared = t.shared || share;
                if (t.ever_macro) {
                    r->walk.push_back({PSymOp::Test, op.tested(), t.id});
                    ++r->walk_checked;
                } else {
                    t.dormant = true;
                }
            });
            continue;
        }
        CachedText name = symcache_text(op.name);
        if (share && (op.kind == PSymOp::Define || op.kind == PSymOp::Remove || op.kind == PSymOp::Test))
            name->shared = true;
        bool checked = checked_in_walk(op, name);
        r->walk_checked += checked;
        switch (op.kind) {
        case PSymOp::Define:
        case PSymOp::Remove:
            // Checked where it may answer a later test: when the name is
            // a macro, or has been one.
            r->walk.push_back(op);
            if (!checked) {
                name->dormant = true;
                r->walk.back().kind = op.kind == PSymOp::Define ? PSymOp::PassedDefine : PSymOp::PassedRemove;
            }
            break;
        case PSymOp::Include:
        case PSymOp::ClassVar:
            r->walk.push_back(op);
            break;
        case PSymOp::Test:
            if (checked)
                r->walk.push_back(op);
            else
                name->dormant = true;
            break;
        case PSymOp::PassedDefine:
        case PSymOp::PassedRemove:
        case PSymOp::Run:
            break;  // only ever in a walk
        }
    }
    mark_runs(r->walk);
    r->walk_epoch = dormant_epoch;
}

// The walk fits the names' marks of now: made anew when a name it left
// out has been a macro since, which the count of the effects it would
// check now tells. The count is made from the effects, as a list of the
// names left out took more than the walk itself (Qt's examples: 0.25 MB
// at the peak, 0.13 MB of walks), and a walk is looked at again only when
// a left-out name somewhere became a macro (900 times a load on Qt's).
void refresh_walk(PSymFile *r)
{
    if (r->walk_epoch == dormant_epoch)
        return;
    uint32_t checked = 0;
    Effects scratch;
    const Effects &effects = r->effects(scratch);
    for (const PSymOp &op : effects.ops)
        checked += checks_in_walk(op, effects);
    if (checked != r->walk_checked) {
        build_walk(r);
        return;
    }
    r->walk_epoch = dormant_epoch;
}

struct ReplayCheck {
    uint32_t number = 0;
    // The scanner's table, asked for the kind of every name a check looks
    // up (a million looks on Qt's widgets examples): taken once a check,
    // not through the guard of its first use at every look.
    PSymbols &table = psymbols();
    // A change of the view: the name's number and the kind it had in the
    // view before, if it had one (8 bytes: a check of Qt's headers logs
    // tens of thousands, and a pointer and an optional took 16).
    struct Undo {
        uint32_t name;
        int8_t before;
        bool viewed, looked;
    };
    std::vector<Undo> undo;
    // The macros walked effects entered into the view under a name a lone
    // guard tests, newest last: a guard's test holds where the view's macro
    // is of the body the guarded line defines, as where the table's is
    // (Qt's qopengl.h defines `APIENTRY` as qopenglext.h's guarded line
    // does, and a check that walks both refused the second).
    std::vector<std::pair<uint32_t, const PSymbol *>> guarded;
    std::vector<const PathRecords *> seen_order;
    std::vector<PSymFile *> plan;
    // The records of every path an include the check walked found, in the
    // order walked: the replay walks the same includes in the same order,
    // and takes each include's records from here rather than looking the
    // path up again (a replay of Qt's headers meets a few hundred paths).
    std::vector<PathRecords *> paths;
    // Where the check may be kept (see KeptPlan): every include it walks,
    // its name's and its path's numbers.
    bool logs_includes = false;
    std::vector<std::pair<uint32_t, uint32_t>> includes;
    // The reading whose tests must find each name of the very kind it had
    // (a top file recorded from its log: the kinds steer what the grammar
    // hands the builder).
    const PSymFile *exact = nullptr;
    // Whether every name a replay enters or removes is in the view (not
    // only those once a macro): an exact test reads them all.
    bool full_view = false;
    // A header its builder wants recorded again (its parse as a top file
    // failed) may be replayed where its log records it (`may_rerecord`):
    // its reading that recorded it is then checked exactly, over a view
    // of every name the check's replays enter or remove, laid from the
    // check's start. A check without that view only tells it wants one
    // (`wants_rerecord`), to be made again with it; `rerecord` is the
    // reading chosen so, one a check at most.
    bool may_rerecord = false, wants_rerecord = false;
    PSymFile *rerecord = nullptr;
    // Whether the last reading refused failed a test of its own, before
    // it walked any include, of a name no view held: its answer came
    // from the table alone, and the same readings before it over the
    // same table refuse it again. Every reading refused before an older
    // one of its path was chosen failed so (`refusals_settled`), and
    // marked the names it touches (`refused_share_names`): see KeptPlan.
    bool refused_at_own_test = false;
    bool refusals_settled = true;
    bool refused_share_names = true;
    bool refuse(bool at_own_test = false)
    {
        refused_at_own_test = at_own_test;
        return false;
    }

    // A new check (its lists keep their storage from the last one). The
    // views the last check laid are taken back: no name is in the view of
    // a check that has not laid it. No name was in a view when that check
    // began, so each name its log holds leaves the view, in any order.
    void begin()
    {
        for (const Undo &u : undo)
            symcache_text(u.name)->in_view = false;
        number = ++checks_made;
        exact = nullptr;
        full_view = false;
        may_rerecord = wants_rerecord = false;
        rerecord = nullptr;
        undo.clear();
        guarded.clear();
        seen_order.clear();
        plan.clear();
        paths.clear();
        logs_includes = false;
        includes.clear();
        refusals_settled = true;
        refused_share_names = true;
    }
    // The texts are gone (the load ended): the log names none of them.
    void forget() { undo.clear(); }
    // A top file's end: a log grown past kKeptUndo changes gives its
    // storage back, its views taken back first as the next check's start
    // would. One check of Qt's headers logs tens of thousands of changes,
    // most a few hundred: the longest log's room stayed to the load's end.
    static constexpr size_t kKeptUndo = 4096;
    void trim()
    {
        if (undo.capacity() <= kKeptUndo)
            return;
        for (const Undo &u : undo)
            symcache_text(u.name)->in_view = false;
        std::vector<Undo>().swap(undo);
    }

    // The kind a name has at this point of the walk. The table does not
    // change while a check runs, so its answer is laid in the view too, as
    // `looked`: a check asks again of the same names in many headers (two
    // looks in five of Qt's checks were of a name the same check had
    // looked up), and each look reads a slot and the entry behind it.
    int kind_now(CachedText name)
    {
        if (name->in_view)
            return name->view_kind;
        int kind = table.kind_of_text(name->c_str(), name->hash);
        undo.push_back({name->id, name->view_kind, false, false});
        name->in_view = true;
        name->looked = true;
        name->view_kind = int8_t(kind);
        return kind;
    }
    // An entry of the name: it fails where the name is there already. One
    // change of the view either way (the kind looked up, or the entry).
    // Whether the view took the entry's kind.
    bool enter(CachedText name, int kind)
    {
        if (name->in_view) {
            if (name->view_kind >= 0)
                return false;
            set(name, kind);
            return true;
        }
        int now = table.kind_of_text(name->c_str(), name->hash);
        undo.push_back({name->id, name->view_kind, false, false});
        name->in_view = true;
        name->looked = now >= 0;
        name->view_kind = int8_t(now >= 0 ? now : kind);
        return now < 0;
    }
    // The entry `r` makes as its `entry`-th went into the view: kept where
    // a lone guard tests its name. The entry itself is read only then (the
    // check reads a Define's kind from the effect, not through the entry).
    [[gnu::noinline]] void keep_guarded(CachedText name, int kind, const PSymFile *r, size_t entry)
    {
        if (kind == PSYM_MACRO)
            guarded.emplace_back(name->id, r->defined[entry].get());
    }
    // The entry the view holds for a name a walked effect entered last.
    const PSymbol *guarded_entry(CachedText name) const
    {
        for (auto g = guarded.rbegin(); g != guarded.rend(); ++g)
            if (g->first == name->id)
                return g->second;
        return nullptr;
    }
    // Whether the table alone answers for the name here: no effect the
    // check walked laid a view of it.
    static bool table_answers(CachedText name) { return !name->in_view || name->looked; }
    void set(CachedText name, int kind)
    {
        undo.push_back({name->id, name->view_kind, name->in_view, name->looked});
        name->in_view = true;
        name->looked = false;
        name->view_kind = int8_t(kind);
    }
    // A Remove effect of the name (`value` as the effect's): an "#undef"
    // leaves a class or a typedef of the name as it is.
    void remove(CachedText name, int value)
    {
        if (value != PSymOp::kUndef || kind_now(name) == PSYM_MACRO)
            set(name, -1);
    }
    void take_back_views(size_t to)
    {
        for (; undo.size() > to; undo.pop_back()) {
            const Undo &u = undo.back();
            CachedText name = symcache_text(u.name);
            name->view_kind = u.before;
            name->in_view = u.viewed;
            name->looked = u.looked;
        }
    }
    bool seen(const PathRecords *path) const { return path->seen == number; }
    void see(const PathRecords *path)
    {
        path->seen = number;
        seen_order.push_back(path);
    }
    struct Mark {
        size_t undo, guarded, seen, plan, paths, includes;
        PSymFile *rerecord;
    };
    Mark mark() const
    {
        return {undo.size(), guarded.size(), seen_order.size(), plan.size(), paths.size(), includes.size(), rerecord};
    }
    void back_to(const Mark &m)
    {
        rerecord = m.rerecord;
        take_back_views(m.undo);
        guarded.resize(m.guarded);
        for (; seen_order.size() > m.seen; seen_order.pop_back())
            seen_order.back()->seen = 0;
        plan.resize(m.plan);
        paths.resize(m.paths);
        includes.resize(m.includes);
    }
};

bool choose_reading(const PathRecords &e, ReplayCheck &c);
bool choose_rerecord(const PathRecords &e, ReplayCheck &c);

// One check's storage serves every include and every top file recorded
// from its log: no lists are made and freed per check, and the two kinds
// of check, which never run at once (a replay reads no file), do not each
// hold logs as long as their longest check's.
ReplayCheck &the_check()
{
    static ReplayCheck check;
    return check;
}

// Whether a name of the kind it has now passes a recorded test.
// What the preprocessor sees counts: whether the name is a macro. A name's
// other kinds (a class, a typedef) steer how the grammar reads a
// declaration, not what the builder records (a header is recorded once, by
// its first reading); counting them made a library's headers be read again
// in nearly every top file (Poco's "Ptr", a typedef of every class). A
// typedef of a name already known enters nothing, yet its reading keeps
// the entry it would make (the declarator's and the alias's enter it all
// the same), so a replay where the name is unknown enters it as reading the
// header there would ("Two::Ptr p" after Poco's TypeHandler.h): a name
// known then and unknown now needs no reading of its own (Poco's headers
// read the C library's "size_t" users and their member typedefs' users
// again for it).
bool test_holds(int tested, int now)
{
    bool was_macro = tested == PSYM_MACRO;
    return was_macro == (now == PSYM_MACRO);
}

// Whether a name of the kind it has now is read as it was by a test that
// must hold exactly: a class head's name may be unknown or a class, a base
// clause's anything but a macro, any other the very kind.
bool exact_test_holds(int tested, int now)
{
    if (tested == kUnknownOrSameMacro)
        return now == -1;
    if (tested == kUnknownOrClass)
        return now == -1 || now == PSYM_CLASS;
    if (tested == kNoMacro)
        return now != PSYM_MACRO;
    return tested == now;
}

// Whether the builder would record nothing from reading the file again (a
// header it wants read again, after a failed parse as a top file of its
// own, is read).
bool builder_has(const char *path) { return !symbuilder || symbuilder->recorded(path, default_directory); }

// Whether the name is a macro here, in the table or as an effect the
// check walked entered it, of the very body as the macro `r` enters next
// (from its `defined`-th entry on), and every type it enters before that
// is there already with the kind it enters (each entry then fails): the
// test of a lone guard's "#ifndef" then holds.
bool same_macro_as_defined(const PSymFile *r, size_t defined, CachedText name, ReplayCheck &c)
{
    if (c.kind_now(name) != PSYM_MACRO)
        return false;
    for (; defined < r->defined.size() && r->defined[defined]->kind() != PSYM_MACRO; ++defined) {
        const PSymbol *type = r->defined[defined].get();
        if (c.kind_now(type->name.text()) != type->kind())
            return false;
    }
    if (defined >= r->defined.size())
        return false;
    const PSymbol *own = r->defined[defined].get();
    const PSymbol *now = ReplayCheck::table_answers(name) ? psymbols().find_text(name->c_str(), name->hash)
                                                          : c.guarded_entry(name);
    return now && own->name == now->name && own->kind() == PSYM_MACRO && now->kind() == PSYM_MACRO &&
           static_cast<const PPDefine *>(own)->same_body(*static_cast<const PPDefine *>(now));
}

// Whether a replay of `r` here does exactly what reading it would: walks
// its effects and those of the headers it read, in order, over the check's
// view of the names they change.
bool replayable(PSymFile *r, ReplayCheck &c)
{
    if (!r->stored || !r->whole || r->cplusplus != (cplusplusmodule != 0)) {
        if (parser_flags & SYMP_VERBOSE)
            parser_info("    %s is %s, reparsing", r->name.c_str(),
                        !r->stored ? "not stored" : !r->whole ? "not whole" : "another language");
        return c.refuse();
    }
    refresh_walk(r);
    size_t second = 0, defined = 0;
    bool walked_include = false;
    // A top file recorded from its log tests every name it tested, of the
    // very kind it had: its own effects are walked whole, not as the walk
    // that leaves out the names never a macro.
    Effects whole;
    const std::vector<PSymOp> &effects = r == c.exact ? r->effects(whole).ops : r->walk;
    for (const PSymOp *step = effects.data(), *end = step + effects.size(); step != end; ++step) {
        const PSymOp &op = *step;
        // The name's text is taken where it is read: a passed entry outside
        // an exact check reads nothing, and a Run's name is its count.
        CachedText name = nullptr;
        switch (op.kind) {
        case PSymOp::Define:
            ++defined;
            name = symcache_text(op.name);
            // An entry fails when the name is there already: it stays as it is.
            // The view answers whether a name is a macro, and whether a
            // name a later test found known is known: every entry the
            // replay makes of a name once a macro has its place in it
            // (no test looks at the others).
            if (c.enter(name, op.value) && name->lone_guarded)
                c.keep_guarded(name, op.value, r, defined - 1);
            break;
        case PSymOp::Remove:
            name = symcache_text(op.name);
            if (name->ever_macro || c.full_view)
                c.remove(name, op.value);
            break;
        case PSymOp::Test:
            if (r == c.exact && op.by_hash()) {
                // Only an exact check walks tests by hash: every text of
                // the hash must read as the name did (one that has none is
                // unknown here).
                CachedText other = nullptr;
                texts.each_of_hash(whole.hashes[op.name], [&](const CachedName &t) {
                    if (!other && !exact_test_holds(op.tested(), c.kind_now(&t)))
                        other = &t;
                });
                if (other) {
                    if (parser_flags & SYMP_VERBOSE)
                        parser_info("    [%s] of another kind in %s, reparsing", other->c_str(), r->name.c_str());
                    return c.refuse();
                }
                break;
            }
            name = symcache_text(op.name);
            if (r == c.exact) {
                if (!exact_test_holds(op.value, c.kind_now(name))) {
                    if (parser_flags & SYMP_VERBOSE)
                        parser_info("    [%s] of another kind in %s, reparsing", name->c_str(), r->name.c_str());
                    return c.refuse();
                }
                break;
            }
            // Most tested names were never a macro in this load: whether
            // they are one now needs no look at the table. Nine tests in
            // ten of a check are of such names (Qt's examples). A name that
            // was known is looked up: it may be unknown here.
            if (op.value != PSYM_MACRO && !name->ever_macro)
                break;
            if (op.value == kUnknownOrSameMacro && same_macro_as_defined(r, defined, name, c))
                break;
            if (!test_holds(op.value, c.kind_now(name))) {
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    macro [%s] changed in %s, reparsing", name->c_str(), r->name.c_str());
                return c.refuse(!walked_include && ReplayCheck::table_answers(name));
            }
            break;
        case PSymOp::Include: {
            walked_include = true;
            name = symcache_text(op.name);
            CachedText path = symcache_text(r->second[second++]);
            if (c.logs_includes)
                c.includes.push_back({op.name, path->id});
            if (resolve(name) != path) {
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    include [%s] finds another file in %s, reparsing", name->c_str(), r->name.c_str());
                return c.refuse();
            }
            if (path->text().empty())
                break;  // found nowhere, here as there
            if (!op.value) {
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    include [%s] inside a declaration in %s, reparsing", name->c_str(), r->name.c_str());
                return c.refuse();
            }
            PathRecords *n = find(path);
            if (!n) {
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    include [%s] gone from the cache in %s, reparsing", name->c_str(), r->name.c_str());
                return c.refuse();  // dropped from the cache
            }
            c.paths.push_back(n);
            if (met_here(path, n) || c.seen(n))
                break;  // read already in this top file: skipped there too
            if (!builder_has(path->c_str())) {
                if (c.may_rerecord && !c.rerecord && symbuilder->rerecordReady(path->c_str(), default_directory)) {
                    if (!c.full_view) {
                        c.wants_rerecord = true;
                        return c.refuse();
                    }
                    c.see(n);
                    if (!choose_rerecord(*n, c))
                        return c.refuse();
                    break;
                }
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    include [%s] not recorded yet in %s, reparsing", name->c_str(), r->name.c_str());
                return c.refuse();
            }
            c.see(n);
            if (!choose_reading(*n, c))
                return c.refuse();
            break;
        }
        case PSymOp::ClassVar:
            ++second;
            break;
        // Under an exact check the view holds every name the replay
        // enters or removes, as the exact tests after it read them all.
        case PSymOp::PassedDefine:
            ++defined;
            if (c.full_view)
                if (CachedText entered = symcache_text(op.name); c.enter(entered, op.value) && entered->lone_guarded)
                    c.keep_guarded(entered, op.value, r, defined - 1);
            break;
        case PSymOp::PassedRemove:
            if (c.full_view)
                c.remove(symcache_text(op.name), op.value);
            break;
        case PSymOp::Run:
            // What PassedDefine does only under an exact check.
            if (op.value == PSymOp::kRunOfPassed && !c.full_view) {
                step += op.name;
                defined += op.name;
            }
            break;
        }
    }
    return true;
}

// The first of a path's readings, newest first, that replays here; it
// joins the check's plan.
bool choose_reading(const PathRecords &e, ReplayCheck &c)
{
    bool settled = true;
    for (auto it = e.readings.rbegin(); it != e.readings.rend(); ++it) {
        ReplayCheck::Mark m = c.mark();
        c.plan.push_back(it->get());
        if (replayable(it->get(), c)) {
            c.refusals_settled = c.refusals_settled && settled;
            return true;
        }
        settled = settled && c.refused_at_own_test;
        c.refused_share_names = c.refused_share_names && (*it)->shares_names;
        c.back_to(m);
    }
    return c.refuse();
}

// For a header the builder records again from its log (see
// ReplayCheck::rerecord): its reading that recorded it, newest first, where
// it replays here with every name it tested of the very kind it had, as
// for a top file recorded from its log (the kinds steer what the grammar
// hands the builder).
bool choose_rerecord(const PathRecords &e, ReplayCheck &c)
{
    PSymFile *r = nullptr;
    for (auto it = e.readings.rbegin(); it != e.readings.rend() && !r; ++it)
        if ((*it)->records_builder)
            r = it->get();
    if (!r || !c.full_view)
        return c.refuse();
    ReplayCheck::Mark m = c.mark();
    c.plan.push_back(r);
    c.rerecord = r;
    const PSymFile *outer = c.exact;
    c.exact = r;
    bool fits = replayable(r, c);
    c.exact = outer;
    if (!fits) {
        c.back_to(m);
        return c.refuse();
    }
    if (parser_flags & SYMP_VERBOSE)
        parser_info("    %s recorded again from its log", r->name.c_str());
    return true;
}

// Where a replay is in a check's plan: the readings to replay and the
// records of each include's path, in the order the check walked them, and
// the next of each.
struct PlanPlace {
    const std::vector<PSymFile *> &plan;
    const std::vector<PathRecords *> &paths;
    size_t reading = 1, path = 0;
};

// A top file's first include meets a table that holds the predefined and
// project macros alone, the same for every top file of a load, and no path
// met yet: its check comes out as it did for the top file before that
// began with the same include, where nothing it depends on has changed
// since. So does the first library include of a top file's own header
// (<QWidget> in "window.h"), where the table holds besides only what the
// top file and its headers entered themselves (the header's guard), none
// of it a name the library's readings touch (CachedName::shared), and
// none of the paths the check walks was met yet. A check of Qt's headers
// walks tens of thousands of effects, and most of that walk is in a top
// file's first include. Kept only where the check took each path's newest
// reading, or refused each newer one for good: at a test of its own
// before any include, of a name no view held (the table's answer, which
// the same readings before it over the same table give again; a macro
// of Qt's OpenGL examples that a reading of <qopenglext.h> tested kept
// every later <QtWidgets> from its plan), and used where every path still has the same
// readings (they were neither added to nor dropped), the builder still has
// every header, the top file is none of them, and each include walked
// finds the same file (asked again when the top file searches along
// another path). The view the check laid and the names' marks do not enter
// into it: a reading's tests of names never a macro hold in the table the
// macros alone make, and the macros it enters and removes are those of the
// same readings.
struct KeptPlan {
    std::vector<PSymFile *> plan;
    std::vector<PathRecords *> paths;
    // Each planned reading's records and their count of changes then.
    std::vector<PathRecords *> homes;
    std::vector<uint32_t> changes;
    // The includes the check walked: each name's number and its path's,
    // once a name.
    std::vector<std::pair<uint32_t, uint32_t>> includes;
    uint32_t search_path = 0;  // the search path their answers are of
    uint32_t erased = 0;       // records_erased then
    uint32_t layer = 0;        // the table's layer (PSymbols::layer_number)
    bool cplusplus = true;
    // Every planned reading marked the names it touches: the plan serves a
    // table that holds names of the top file's own besides the layer.
    bool shares_names = true;
};

PathRecords::PathRecords() = default;
PathRecords::~PathRecords() = default;

// What the top file entered itself since its start, while nothing was
// replayed into its table: the names its own text and the headers it read
// entered on top of the layer (a header's guard, a few macros), as long as
// they are few and none was taken away.
struct TopChain {
    static constexpr size_t kMostNames = 16;
    bool on = false;
    uint32_t removals = 0;  // the table's count of removals at the start
    std::vector<CachedText> entered;
} top_chain;

// Whether the table holds the layer and what the top file entered itself
// alone (see TopChain).
bool near_top_start()
{
    const PSymbols &t = psymbols();
    return top_chain.on && t.layer_size() > 0 && t.removals() == top_chain.removals &&
           t.count() == t.layer_size() + int(top_chain.entered.size());
}

// Whether no name the top file entered itself is one that a library
// header's reading touches.
bool entered_names_unshared()
{
    return std::none_of(top_chain.entered.begin(), top_chain.entered.end(), [](CachedText n) { return n->shared; });
}

void keep_plan(PathRecords &e, const ReplayCheck &c)
{
    e.kept.reset();
    auto k = std::make_unique<KeptPlan>();
    const PathRecords *top = top_path ? find(top_path) : nullptr;
    for (PathRecords *p : c.paths)
        if (p == top || met_count(p) > 0)
            return;  // skipped as the top file there or met before, read here
    for (PSymFile *r : c.plan) {
        PathRecords *home = find(r->key);
        if (!home || (home->readings.back().get() != r && !c.refusals_settled))
            return;  // an older reading: a newer one failed, maybe not for good
        k->homes.push_back(home);
        k->changes.push_back(home->changes);
        k->shares_names = k->shares_names && r->shares_names;
    }
    k->shares_names = k->shares_names && c.refused_share_names;
    // Names the top file entered that a planned or refused reading may
    // touch: the check's outcome may rest on them.
    if (!top_chain.entered.empty() && (!k->shares_names || !entered_names_unshared()))
        return;
    k->plan = c.plan;
    k->paths = c.paths;
    // Each include name once: a name finds one path along one search path,
    // and the check walked the same few (<qglobal.h>...) from hundreds of
    // headers.
    k->includes = c.includes;
    std::sort(k->includes.begin(), k->includes.end());
    k->includes.erase(std::unique(k->includes.begin(), k->includes.end()), k->includes.end());
    k->includes.shrink_to_fit();
    k->search_path = resolving_in;
    k->erased = records_erased;
    k->layer = psymbols().layer_number();
    k->cplusplus = cplusplusmodule != 0;
    e.kept = std::move(k);
}

// Whether the plan kept for a top file's first include is what its check
// would choose now (see KeptPlan); the caller asked the builder for the
// include's own path.
bool kept_plan_fits(KeptPlan &k)
{
    if (k.erased != records_erased || k.layer != psymbols().layer_number() || k.cplusplus != (cplusplusmodule != 0))
        return false;
    if (!top_chain.entered.empty() && (!k.shares_names || !entered_names_unshared()))
        return false;
    const PathRecords *top = top_path ? find(top_path) : nullptr;
    for (const PathRecords *p : k.paths)
        if (p == top || met_count(p) > 0)
            return false;
    for (size_t i = 0; i < k.plan.size(); ++i) {
        const PSymFile *r = k.plan[i];
        if (k.homes[i]->changes != k.changes[i] || r->key == top_path || (i && !builder_has(r->key->c_str())))
            return false;
    }
    if (k.search_path != resolving_in) {
        for (const auto &[name, path] : k.includes)
            if (resolve(symcache_text(name))->id != path)
                return false;
        k.search_path = resolving_in;
    }
    return true;
}

// The reading a replay's builder records again from its log (see
// ReplayCheck::rerecord), once its own headers are put back.
const PSymFile *replaying_rerecord = nullptr;

// Puts a stored file's effects back in order, its headers' within, each
// header by the reading the check chose (taken from the check's `plan` in
// the order the check met them); `at` holds the reading's path.
// For a top file recorded from the builder's log (`as_top`) nothing reads
// on after the replay: the names go unentered (the table is cleared when
// the file ends), and its own reading is no source the module lists; its
// headers are met and listed as reading it would.
void replay(PSymFile *r, PathRecords &at, PlanPlace &place, bool as_top = false, bool names = true)
{
    touch(r);
    top_chain.on = false;
    // The scanner's table, which every effect below enters into or takes
    // from: taken once a replay.
    PSymbols &table = psymbols();
    r->replayed_in = table.stamp();
    // The module lists the header; nothing new is recorded from it (but
    // from the log of a header recorded again).
    void *source = symbuilder && !as_top ? symbuilder->setSource(r->key->c_str(), 0, 0, default_directory) : nullptr;
    if (parser_flags & SYMP_FULL)
        parser_info("   reinserting %s", r->name.c_str());
    meet(at);
    pa_take_anonymous(r->anonymous);
    size_t defined = 0, second = 0, class_var = 0;
    // An include: its header is replayed too, or met again where this top
    // file read it already.
    auto include = [&](const PSymOp &op) {
        CachedText path = symcache_text(r->second[second++]);
        if (path->text().empty()) {
            note_missing(symcache_text(op.name));
            return;
        }
        // The check found the path's records as it walked this include.
        PathRecords *n = place.paths[place.path++];
        if (met_here(path, n)) {
            if (parser_flags & SYMP_FULL)
                parser_info("   already processed %s", symcache_text(op.name)->c_str());
            meet(*n);
        } else {
            replay(place.plan[place.reading++], *n, place, false, names);
        }
    };
    const PSymOp *step = r->walk.data(), *end = step + r->walk.size();
    if (!names) {
        // Only the includes are put back (and the class objects counted,
        // whose classes' texts the includes' paths stand among): a run of
        // tests or of entries is stepped over at once.
        for (; step != end; ++step) {
            if (step->kind == PSymOp::Include)
                include(*step);
            else if (step->kind == PSymOp::ClassVar)
                ++second;
            else if (step->kind == PSymOp::Run)
                step += step->name;
        }
        return;
    }
    // The walk holds every effect a replay puts back: it leaves out only
    // tests, which a replay passes over.
    for (; step != end; ++step) {
        const PSymOp &op = *step;
        // The name's text is taken where it is read: an entry goes in by
        // the hash kept beside it, and a Run's name is its count.
        switch (op.kind) {
        case PSymOp::Define:
        case PSymOp::PassedDefine:
            // The reading's own copy goes in: kept, the table only links it,
            // by the hash the reading keeps beside it; the copy itself is
            // not read (a replay waited for each copy to come from memory).
            table.add_kept(r->defined[defined].get(), r->defined_hash[defined]);
            ++defined;
            break;
        case PSymOp::Remove:
        case PSymOp::PassedRemove: {
            CachedText name = symcache_text(op.name);
            PSymbol *s = table.find_text(name->c_str(), name->hash);
            if (s && (op.value != PSymOp::kUndef || s->kind() == PSYM_MACRO))
                table.remove(s);
            break;
        }
        case PSymOp::Include:
            include(op);
            break;
        case PSymOp::ClassVar: {
            CachedText class_name = symcache_text(r->second[second++]);
            if (class_var == r->class_vars.size())
                r->class_vars.push_back(GlobClassVars_make(symcache_text(op.name)->c_str(), class_name->c_str()));
            GlobClassVars_link(r->class_vars[class_var++].get());
            break;
        }
        case PSymOp::Test:
            break;
        case PSymOp::Run:
            if (op.value == PSymOp::kRunOfPassed) {
                // A run of entries of names never a macro (a declaration's
                // names, nearly half of what a header enters): linked in one go,
                // without a turn of this loop and a call for each.
                const ReadingEntry *entries = r->defined.data() + defined;
                table.add_kept_run([entries](size_t k) { return entries[k].get(); },
                                        r->defined_hash.data() + defined, op.name);
                defined += op.name;
            }
            step += op.name;
            break;
        }
    }
    if (r == replaying_rerecord && source)
        symbuilder->rerecordFromLog(source);
}

// Whether two readings of a path met the same surroundings: the same names
// tested with the same kinds and the same includes, in the same order. The
// later one then holds what the earlier one would replay.
bool same_surroundings(const PSymFile &a, const PSymFile &b)
{
    // The paths includes found are the second texts of the Include effects.
    if (a.second != b.second)
        return false;
    auto next = [](const std::vector<PSymOp> &ops, size_t i) {
        while (i < ops.size() && ops[i].kind != PSymOp::Test && ops[i].kind != PSymOp::Include)
            ++i;
        return i;
    };
    Effects scratch_a, scratch_b;
    const Effects &fa = a.effects(scratch_a), &fb = b.effects(scratch_b);
    const std::vector<PSymOp> &ea = fa.ops, &eb = fb.ops;
    // A name tested by hash in one reading and by its text in a later one
    // (made between them) is the same name: the readings met the same
    // tokens up to it, as every test and include before it came out alike.
    auto hash_of = [](const PSymOp &op, const Effects &f) {
        return op.by_hash() ? f.hashes[op.name] : symcache_text(op.name)->hash;
    };
    size_t i = next(ea, 0), j = next(eb, 0);
    for (; i < ea.size() && j < eb.size(); i = next(ea, i + 1), j = next(eb, j + 1)) {
        const PSymOp &x = ea[i], &y = eb[j];
        if (x.by_hash() || y.by_hash()) {
            if (x.kind != y.kind || x.tested() != y.tested() || hash_of(x, fa) != hash_of(y, fb))
                return false;
            continue;
        }
        if (x.kind != y.kind || x.value != y.value || x.name != y.name)
            return false;
    }
    return i == ea.size() && j == eb.size();
}

// Whether a record keeps the effects of its reading: not once stored, and
// not a source top file's, which is dropped when the file ends and never
// replayed (it took an effect per name of every function body, nearly all
// of what the cache recorded, to throw them away). A header's reading as a
// top file is kept (see symcache_top_opened).
bool recording(const PSymFile *r) { return r && !r->stored && (!r->top || r->live); }

void record(PSymOp::Kind kind, const PSymName &name)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (recording(r))
        r->live->effects.ops.push_back({kind, 0, name.id()});
}

// The records and what a top file met, the texts kept: names in the
// scanner's table point at them until the next top file clears it.
void clear_records()
{
    use_list.clear();
    for (auto &[path, e] : records)
        for (auto &r : e.readings)
            bury(std::move(r));
    records.clear();
    ++records_erased;
    fresh_paths.clear();
    local_paths.clear();
    stored_total = 0;
    stored_count = 0;
    top_record.reset();
    top_path = nullptr;
}

// A header's extension: a top file with one may be included later.
bool is_header(std::string_view path)
{
    std::string_view base = path.substr(path.rfind('/') + 1);
    size_t dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view ext = base.substr(dot + 1);
    for (std::string_view h : {"h", "H", "hh", "hpp", "hxx"})
        if (ext == h)
            return true;
    return false;
}

// At a top file's end: a header's reading that went to its end between
// declarations joins its path's readings, to be stored with the readings
// its includes made; any other goes (the scanner's table may still link
// what it entered until the next top file clears it).
void keep_top_reading()
{
    std::unique_ptr<PSymFile> r = std::move(top_record);
    if (!r || !r->live || !r->whole || !top_path) {
        bury(std::move(r));
        return;
    }
    r->top = false;
    r->cplusplus = cplusplusmodule != 0;
    PathRecords &e = records[top_path];
    e.readings.push_back(std::move(r));
    ++e.changes;
    touch(e.readings.back().get());
    if (!e.fresh) {
        e.fresh = true;
        fresh_paths.push_back(top_path);
    }
}

}  // namespace

void PackedOps::pack(const std::vector<PSymOp> &ops, const std::vector<unsigned> &hashes)
{
    std::vector<uint8_t> out;
    out.reserve(3 * ops.size() + 4 * hashes.size());
    uint32_t before = 0;
    hashes_ = 0;
    for (const PSymOp &op : ops) {
        if (op.by_hash()) {
            ++hashes_;
            // Its kind and value in a byte of their own, then the hash: its
            // number among the hashes is the count of those before it.
            out.push_back(uint8_t(unsigned(op.kind) << 4 | (unsigned(op.value) & 15)));
            unsigned hash = hashes[op.name];
            for (int b = 0; b < 4; ++b)
                out.push_back(uint8_t(hash >> (8 * b)));
            continue;
        }
        int64_t step = int64_t(op.name) - int64_t(before);
        uint64_t zigzag = step < 0 ? (uint64_t(-step) << 1) - 1 : uint64_t(step) << 1;
        uint64_t v = zigzag << 7 | uint64_t(op.kind) << 4 | (uint64_t(op.value) & 15);
        for (; v >= 0x80; v >>= 7)
            out.push_back(uint8_t(v | 0x80));
        out.push_back(uint8_t(v));
        before = op.name;
    }
    bytes_ = std::make_unique<uint8_t[]>(out.size());
    std::copy(out.begin(), out.end(), bytes_.get());
    count_ = uint32_t(ops.size());
}

// The packed form of a test by hash's kind and value, the first of three
// (PSymOp::by_hash): a byte of its own, as its name takes no step.
constexpr unsigned kFirstByHash = PSymOp::Test << 4 | ((PSymOp::kByHash - 3) & 15);
static_assert(((PSymOp::kByHash - 1) & 15) == (kFirstByHash & 15) + 2);

void PackedOps::unpack(std::vector<PSymOp> &to, std::vector<unsigned> *hashes) const
{
    to.clear();
    to.reserve(count_);
    if (hashes) {
        hashes->clear();
        hashes->reserve(hashes_);
    }
    uint32_t hashes_read = 0;
    const uint8_t *at = bytes_.get();
    uint32_t before = 0;
    for (uint32_t n = 0; n < count_; ++n) {
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            uint8_t b = *at++;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        uint64_t zigzag = v >> 7;
        int64_t step = zigzag & 1 ? -int64_t((zigzag + 1) >> 1) : int64_t(zigzag >> 1);
        PSymOp op;
        op.kind = PSymOp::Kind((v >> 4) & 7);
        op.value = int(v & 15) - (v & 8 ? 16 : 0);
        // A test by hash, told by its byte of kind and value alone.
        if (v - kFirstByHash < 3) {
            unsigned hash = unsigned(at[0]) | unsigned(at[1]) << 8 | unsigned(at[2]) << 16 | unsigned(at[3]) << 24;
            at += 4;
            if (hashes)
                hashes->push_back(hash);
            op.name = hashes_read++;
            to.push_back(op);
            continue;
        }
        op.name = uint32_t(int64_t(before) + step);
        before = op.name;
        to.push_back(op);
    }
}

long PSymFile::size() const
{
    if (stored_size >= 0)
        return stored_size;
    // The measure is as when the record held its path as a second text and
    // its effects unpacked: the cache's limit prunes alike.
    long n = 64 + long(name.size()) + long(key ? key->size() : 0) +
             long((live ? live->effects.ops.size() : 0) * sizeof(PSymOp)) +
             long(second.size() * sizeof(uint32_t));
    for (const auto &d : defined)
        n += d->size() + long(d->name.size()) + 1;
    return n;
}

int PSymFile::symbols() const { return int(defined.size()); }

char *const *CachedName::blocks = nullptr;

CachedText symcache_text(std::string_view text) { return texts.find_or_add(text, psym_name_hash(text)); }

CachedText symcache_text(std::string_view text, unsigned hash) { return texts.find_or_add(text, hash); }

CachedText symcache_text(uint32_t id) { return &texts.at(id); }

PSymName psym_name(std::string_view text)
{
    CachedText t = symcache_text(text);
    return PSymName(t);
}

void psym_macro_entering(const PSymbol *sym)
{
    CachedText name = symcache_text(sym->name.id());
    if (name->ever_macro)
        return;
    // A name some stored walk leaves out: those walks are looked at again.
    if (name->dormant)
        ++dormant_epoch;
    name->ever_macro = true;
    macro_hashes.mark(name->hash);
}

PSymFile *symcache_current() { return static_cast<PSymFile *>(input_current_cache()); }

void symcache_set_resolver(IncludeResolver r) { resolver = r; }

PSymFile *symcache_top() { return top_record.get(); }

void ReadingEntryRelease::operator()(PSymbol *entry) const
{
    if (entry && entry->more_readings)
        --entry->more_readings;
    else
        delete entry;
}

namespace {

// An entry an earlier reading of the same path made in the same place
// among its Define effects and equal to `sym` (name, kind, file, a
// macro's body): the reading in progress keeps that one instead. A header
// read in several surroundings defines most of its names alike in each
// (Poco's headers: 3,800 of its 22,000 entries).
PSymbol *entered_alike_before(const PSymFile *r, const PSymbol *sym)
{
    const PathRecords *e = find(r->key);
    if (!e || e->readings.size() < 2)
        return nullptr;
    size_t at = r->defined.size();
    for (const auto &o : e->readings) {
        if (o.get() == r || at >= o->defined.size())
            continue;
        PSymbol *d = o->defined[at].get();
        if (d->more_readings == UINT8_MAX || d->name != sym->name || d->kind() != sym->kind() ||
            d->file != sym->file)
            continue;
        if (sym->kind() == PSYM_MACRO &&
            !static_cast<const PPDefine *>(d)->same_body(*static_cast<const PPDefine *>(sym)))
            continue;
        return d;
    }
    return nullptr;
}

}  // namespace

bool PSymbols_add(PSymbol *sym)
{
    PSymFile *r = symcache_current();
    if (r) {
        sym->file = symcache_file_number(r->key);
        if (recording(r) && caching()) {
            r->live->effects.ops.push_back({PSymOp::Define, int8_t(sym->kind()), sym->name.id()});
            // The reading keeps the entry itself, which the table only
            // links, rather than a copy beside it: a header's types and
            // macros were made twice while it was read. Kept entries are
            // marked by their owner as they go in.
            sym->kept = true;
            if (sym->kind() == PSYM_MACRO)
                psym_macro_entering(sym);
            if (PSymbol *same = entered_alike_before(r, sym)) {
                delete sym;
                sym = same;
                ++sym->more_readings;
            }
            r->defined.emplace_back(sym);
        }
    }
    if (!top_chain.on)
        return psymbols().add(sym);
    CachedText name = symcache_text(sym->name.id());
    if (!psymbols().add(sym))
        return false;
    if (top_chain.entered.size() < TopChain::kMostNames)
        top_chain.entered.push_back(name);
    else
        top_chain.on = false;
    return true;
}

void PSymbols_remove(PSymbol *sym)
{
    record(PSymOp::Remove, sym->name);
    psymbols().remove(sym);
}

void symcache_undef(const char *name)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (recording(r))
        r->live->effects.ops.push_back({PSymOp::Remove, PSymOp::kUndef, symcache_text(name)->id});
}

namespace {

// The record a test of a name goes to: the file being read, unless the
// name is one of the file's own (no dependency on its includers).
PSymFile *testing_record(const PSymbol *symbol)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    // Files are kept once: the record's own path is the same text.
    if (!recording(r) || (symbol && symbol->file == symcache_file_number(r->key)))
        return nullptr;  // a name of the file's own is not a dependency
    // A template's parameters live for the template only (entered without
    // a file, as no macro is): a name of the file's own too.
    if (symbol && !symbol->file && symbol->kind() != PSYM_MACRO)
        return nullptr;
    return r;
}

// The cache's text of a name the scanner met: the name of the entry the
// table holds for it, when it holds one (an entry's name is that text),
// else looked up by its characters; null when the cache has none (the name
// is tested by its hash: see PSymOp::kByHash).
CachedText met_text(NameKey name, const PSymbol *symbol)
{
    return symbol ? symcache_text(symbol->name.id()) : texts.find(name.text, name.hash);
}

// `t` null: the name of `hash` has no text.
void note_test(PSymFile *r, CachedText t, unsigned hash, int kind)
{
    auto [seen, made] = r->live->tested.try_emplace(t, hash, kind);
    if (!made) {
        if (*seen == kind)
            return;
        *seen = kind;
    }
    Effects &e = r->live->effects;
    if (t) {
        e.ops.push_back({PSymOp::Test, int8_t(kind), t->id});
        return;
    }
    e.ops.push_back({PSymOp::Test, int8_t(kind + PSymOp::kByHash), uint32_t(e.hashes.size())});
    e.hashes.push_back(hash);
}

// A class head's name whose test waits for the token after it.
struct HeadName {
    PSymFile *record = nullptr;
    CachedText name = nullptr;
    unsigned hash = 0;
    int kind = -1;
} head_name;

}  // namespace

namespace {
// Out of line: the scanner tests every name it meets, and its own code
// takes the rest of the test in.
[[gnu::noinline]] void note_met(PSymFile *r, NameKey name, const PSymbol *symbol)
{
    note_test(r, met_text(name, symbol), name.hash, symbol ? symbol->kind() : -1);
}
}  // namespace

void symcache_name_seen(NameKey name, const PSymbol *symbol)
{
    if (PSymFile *r = testing_record(symbol))
        note_met(r, name, symbol);
}

void symcache_head_name_seen(NameKey name, const PSymbol *symbol)
{
    PSymFile *r = testing_record(symbol);
    if (!r)
        return;
    int kind = symbol ? symbol->kind() : -1;
    CachedText t = met_text(name, symbol);
    // The scanner's name and a macro test's are NUL-ended.
    if ((kind != -1 && kind != PSYM_CLASS) || token_filter_drops(name.text.data())) {
        note_test(r, t, name.hash, kind);
        return;
    }
    head_name = {r, t, name.hash, kind};
}

void symcache_base_name_seen(NameKey name, const PSymbol *symbol)
{
    if (PSymFile *r = testing_record(symbol)) {
        int kind = symbol ? symbol->kind() : -1;
        note_test(r, met_text(name, symbol), name.hash, kind == PSYM_MACRO ? kind : kNoMacro);
    }
}

bool symcache_head_name_waits() { return head_name.record != nullptr; }

void symcache_head_name_settled(int next_token)
{
    if (!head_name.record)
        return;
    bool head = next_token == SEMICOLON || next_token == LBRACE || next_token == COLON;
    note_test(head_name.record, head_name.name, head_name.hash, head ? kUnknownOrClass : head_name.kind);
    head_name.record = nullptr;
}

void symcache_macro_test(const char *name, const PSymbol *symbol)
{
    // What the table holds for the name, of whatever kind.
    NameKey key{name, psym_name_hash(name)};
    if (!symbol || symbol->name != name)
        symbol = psymbols().find(name, key.hash);
    symcache_name_seen(key, symbol);
}

namespace {
// The "#ifndef" of the file being read whose test may stand for a macro of
// the body its block gives (see kUnknownOrSameMacro): its reading, the
// place of its test among the effects, its line and depth, the scanner's
// place (scanner_declaration_place) and the reading's count of unnamed
// classes there.
struct LoneGuard {
    PSymFile *record = nullptr;
    size_t test = 0;
    int line = 0, depth = 0, place = -1, anonymous = 0;
} lone_guard;

// Whether the effects of a guard's block after its test, `ops[from..]`,
// are entries of types and then the macro of the tested name, besides
// tests: where each type is there already with its kind, the entries all
// fail, as a block not read leaves the table (the check compares the
// entries up to the reading's next macro). Its macro's place, or 0.
size_t block_defines_types_and_its_macro(const std::vector<PSymOp> &ops, size_t from)
{
    size_t macro = 0;
    for (size_t i = from; i < ops.size(); ++i) {
        const PSymOp &op = ops[i];
        if (op.kind == PSymOp::Test)
            continue;
        if (op.kind != PSymOp::Define || macro)
            return 0;  // an include, a removal, a class object, an entry after the macro
        if (op.value == PSYM_MACRO)
            macro = i;
        else if (op.value != PSYM_CLASS && op.value != PSYM_ENUM && op.value != PSYM_TYPEDEF)
            return 0;
    }
    return macro;
}
}  // namespace

void symcache_branch() { lone_guard.record = nullptr; }

void symcache_ifndef(const char *name, const PSymbol *symbol, int line, int depth, int place)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    size_t before = recording(r) ? r->live->effects.ops.size() : 0;
    symcache_macro_test(name, symbol);
    lone_guard.record = nullptr;
    // Only a first test of the name in this reading, of a name no macro:
    // an earlier test read it already.
    if (!recording(r) || symbol || r->live->effects.ops.size() != before + 1)
        return;
    // A name the cache had no text of is tested by its hash (see
    // PSymOp::kByHash): the define after it makes the text.
    const PSymOp &op = r->live->effects.ops.back();
    if (op.kind == PSymOp::Test && (op.value == -1 || op.value == PSymOp::kByHash - 1))
        lone_guard = {r, before, line, depth, place, r->anonymous};
}

void symcache_endif(int line, int depth, int place)
{
    LoneGuard g = lone_guard;
    lone_guard.record = nullptr;
    if (!g.record || g.depth != depth || symcache_current() != g.record || !recording(g.record))
        return;
    Effects &e = g.record->live->effects;
    std::vector<PSymOp> &ops = e.ops;
    // One line between, and all it did was the macro of the tested name:
    // a "#define" of it, the only effect after the test. Or a block of
    // whole declarations (it starts and ends between declarations, at the
    // same depth of braces, and names no unnamed class) whose effects are
    // entries of types and that one macro, besides tests: the C library
    // guards each of its shared typedefs so, and a top file that read one
    // of them through another header first read every header around such
    // a guard again (`__pid_t_defined` in sched.h and time.h on Poco's
    // headers).
    size_t macro = 0;
    if (line == g.line + 2 && ops.size() == g.test + 2)
        macro = g.test + 1;
    else if (place >= 0 && place == g.place && g.record->anonymous == g.anonymous)
        macro = block_defines_types_and_its_macro(ops, g.test + 1);
    if (!macro)
        return;
    PSymOp &test = ops[g.test];
    const PSymOp &define = ops[macro];
    if (define.kind != PSymOp::Define || define.value != PSYM_MACRO)
        return;
    if (test.by_hash()) {
        // The test of the define's text stands for the hash, the name's
        // own: the hash leaves the reading's, and the tests by hash after
        // it, all in the block, count theirs one less.
        uint32_t own = test.name;
        if (e.hashes[own] != symcache_text(define.name)->hash)
            return;
        e.hashes.erase(e.hashes.begin() + own);
        for (size_t i = g.test + 1; i < ops.size(); ++i)
            if (ops[i].by_hash() && ops[i].name > own)
                ops[i].name = ops[i].name - 1;
        test.name = define.name;
    } else if (define.name != test.name) {
        return;
    }
    test.value = kUnknownOrSameMacro;
    symcache_text(define.name)->lone_guarded = true;
    // The check asks for each type the block enters where the guard's
    // macro stands: an entry of one by a header walked before is laid in
    // its view (a walk that left such an entry out is made anew).
    for (size_t i = g.test + 1; i < ops.size(); ++i)
        if (ops[i].kind == PSymOp::Define && ops[i].value != PSYM_MACRO) {
            CachedText type = symcache_text(ops[i].name);
            if (!type->guard_typed && type->dormant)
                ++dormant_epoch;
            type->guard_typed = true;
        }
}

void symcache_class_var(const char *name, const char *class_name)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (recording(r)) {
        r->live->effects.ops.push_back({PSymOp::ClassVar, 0, symcache_text(name)->id});
        r->second.push_back(symcache_text(class_name)->id);
    }
}

void symcache_anonymous(int taken)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (recording(r))
        r->anonymous += taken;
}

void symcache_begin_top(const char *path)
{
    free_unlinked();
    ++tops_begun;
    resolving_in = include_search_path_number();
    top_path = symcache_text(path);
    head_name.record = nullptr;
    top_record = std::make_unique<PSymFile>();
    top_record->name = {top_path};
    top_record->key = top_path;
    top_record->top = true;
    top_chain.on = true;
    top_chain.removals = psymbols().removals();
    top_chain.entered.clear();
}

void symcache_top_opened()
{
    // A header read as a top file before any file included it is read
    // again by its first includer unless this reading is kept: a
    // directory's files come in the order the directory lists them, and on
    // Qt's widgets examples 135 headers came before the sources including
    // them (12,700 lines read twice). Kept, it replays where its tests hold
    // as any reading does; a source's reading is not kept (sources are
    // seldom included, and their bodies test every name they use), nor
    // one of a header its includers read first (their readings replay for
    // the includers after it: on googletest every header of its include
    // directory comes after the sources).
    const PathRecords *e = top_path ? find(top_path) : nullptr;
    if (caching() && top_record && top_path && is_header(top_path->text()) && (!e || e->readings.empty())) {
        top_record->live = std::make_unique<PSymFile::Recording>();
        top_record->included_between = true;
        // It records the header: should it fail, its next includer
        // records it again, from the builder's log where this reading
        // replays there of the very kinds (see ReplayCheck::rerecord).
        if (symbuilder) {
            top_record->records_builder = true;
            symbuilder->logTopFile();
        }
    }
}

bool symcache_replay_top()
{
    PathRecords *e = caching() && top_path ? find(top_path) : nullptr;
    if (!e)
        return false;
    PSymFile *r = nullptr;
    for (auto it = e->readings.rbegin(); it != e->readings.rend() && !r; ++it)
        if ((*it)->records_builder)
            r = it->get();
    if (!r)
        return false;
    ReplayCheck &check = the_check();
    check.begin();
    check.see(e);
    check.exact = r;
    check.full_view = true;
    check.plan.push_back(r);
    bool fits = replayable(r, check);
    check.exact = nullptr;
    if (!fits)
        return false;
    // Not read here: nothing of this top file is kept as a reading.
    top_record->live.reset();
    PlanPlace place{check.plan, check.paths};
    replay(r, *e, place, true, false);
    return true;
}

void symcache_file_ended(PSymFile *r, bool between)
{
    if (!r->stored) {
        r->whole = r->included_between && between;
        // Only the innermost file being read is tested: an ended one never
        // is again. A top file that includes a library's few hundred
        // headers held every one's table of tested names till its end.
        if (r->live)
            r->live->tested.release();
    }
}

void symcache_include(const std::string &name, bool between)
{
    // The name's text and the path found are the cache's texts, looked up
    // once: the builder is asked by the path's own text, whose place its
    // memo of sources knows, where a copy of the path was made for each
    // include and asked by that.
    CachedText name_text = symcache_text(name);
    CachedText path = resolve(name_text);
    PSymFile *cur = symcache_current();
    if (recording(cur)) {
        cur->live->effects.ops.push_back({PSymOp::Include, int8_t(between ? 1 : 0), name_text->id});
        cur->second.push_back(path->id);
    }
    if (path->size() == 0) {
        note_missing(name_text);
        return;
    }
    PathRecords &e = records[path];
    if (met_here(path, &e)) {
        if (parser_flags & SYMP_FULL)
            parser_info("   already processed %s", name.c_str());
        meet(e);
        return;
    }
    // Counted whether the first include is replayed or read: the plan is
    // kept from the path's third top file on.
    bool first = near_top_start();
    bool began_before = e.first_includes >= kPlanKeptFrom;
    e.first_includes += first;
    // A header its builder wants recorded again replays where its log
    // records it (see ReplayCheck::rerecord); so do its includers.
    bool has = caching() && between && !e.readings.empty() && builder_has(path->c_str());
    bool rerecord = !has && caching() && between && !e.readings.empty() && curly_depth == 0 && symbuilder &&
                    symbuilder->rerecordReady(path->c_str(), default_directory);
    if (has || rerecord) {
        bool replayed = false;
        if (has && first && e.kept && kept_plan_fits(*e.kept)) {
            PlanPlace place{e.kept->plan, e.kept->paths};
            replay(e.kept->plan[0], e, place);
            replayed = true;
        } else {
            ReplayCheck &check = the_check();
            auto begin = [&](bool full_view) {
                check.begin();
                check.see(&e);
                check.may_rerecord = curly_depth == 0;
                check.full_view = full_view;
            };
            begin(rerecord);
            check.logs_includes = has && first && began_before;
            bool fits = rerecord ? choose_rerecord(e, check) : choose_reading(e, check);
            if (!fits && check.wants_rerecord) {
                begin(true);
                fits = choose_reading(e, check);
            }
            if (fits) {
                if (check.logs_includes && !check.rerecord)
                    keep_plan(e, check);
                PlanPlace place{check.plan, check.paths};
                replaying_rerecord = check.rerecord;
                replay(check.plan[0], e, place);
                replaying_rerecord = nullptr;
                replayed = true;
            }
        }
        if (replayed) {
            // The includer's source is current again at once.
            if (symbuilder)
                if (void *source = input_current_source())
                    symbuilder->resumeSource(source);
            return;
        }
    }
    // Read in surroundings no reading kept fits: a reading of its own.
    e.readings.push_back(std::make_unique<PSymFile>());
    ++e.changes;
    PSymFile *r = e.readings.back().get();
    r->name = {name_text};
    r->key = path;
    r->live = std::make_unique<PSymFile::Recording>();
    r->included_between = between;
    r->cplusplus = cplusplusmodule != 0;
    meet(e);
    if (!e.fresh) {
        e.fresh = true;
        fresh_paths.push_back(path);
    }
    touch(r);
    if (!open_for_reading(r))
        e.met = 0;  // not read: a later include tries again
}

void symcache_end_top(long limit)
{
    bool sdiag = parser_flags & SYMP_SDIAGNOSTIC;
    if (!caching()) {
        clear_records();
        return;
    }
    if (!top_record)
        report_fault("cnames1", 429, "No module file found");
    keep_top_reading();
    the_check().trim();
    // The readings of this top file no longer change: stored, with the
    // slack of their lists gone; an older reading of the same surroundings
    // goes (the new one holds what it would replay).
    std::string_view top_dir = top_path ? directory_of(top_path->text()) : std::string_view();
    for (CachedText path : fresh_paths) {
        PathRecords *e = find(path);
        if (!e)
            continue;
        if (!top_dir.empty() && directory_of(path->text()) == top_dir)
            local_paths.push_back(path);
        e->fresh = false;
        std::vector<PSymFile *> stale;
        for (auto &r : e->readings) {
            if (r->stored)
                continue;
            // Its effects may name texts numbered past what an effect
            // holds: it is read again wherever it is met.
            if (texts.count > PSymOp::kMaxName) {
                stale.push_back(r.get());
                continue;
            }
            r->defined.shrink_to_fit();
            r->defined_hash.clear();
            r->defined_hash.reserve(r->defined.size());
            for (const auto &d : r->defined)
                r->defined_hash.push_back(d->name.hash());
            r->second.shrink_to_fit();
            build_walk(r.get(), top_dir.empty() || directory_of(path->text()) != top_dir);
            r->stored_size = r->size();
            r->packed.pack(r->live->effects);
            r->live.reset();
            r->stored = true;
            stored_total += r->stored_size;
            ++stored_count;
            for (auto &old : e->readings)
                if (old != r && old->stored && same_surroundings(*old, *r)) {
                    // It reads as the old one did: the builder's log of
                    // that reading stands for it too.
                    r->records_builder = r->records_builder || old->records_builder;
                    stale.push_back(old.get());
                }
        }
        for (PSymFile *r : stale)
            drop(r);
        // The least recently used readings past the limit of a path go.
        while (e->readings.size() > kMaxReadings)
            drop(std::min_element(e->readings.begin(), e->readings.end(),
                                  [](const auto &a, const auto &b) { return a->last_use < b->last_use; })
                     ->get());
        if (e->readings.empty()) {
            records.erase(path);
            ++records_erased;
        }
    }
    fresh_paths.clear();
    long total = stored_total, used = stored_total;
    if (sdiag) {
        for (const auto &[path, e] : records)
            for (const auto &r : e.readings)
                printf("\n####### %s : %d : %ld : %ld ########\n", r->name.c_str(), r->symbols(), r->size(), r->size());
        printf("\n---------- Files %d: Total size %ld Used %ld -------\n", stored_count, total, used);
    }
    if (total > limit) {
        long bytes = total - limit + limit / 5, removed = 0;
        parser_info("    cache size exceeded!");
        while (!use_list.empty() && removed < bytes) {
            PSymFile *last = use_list.back();
            if (parser_flags & SYMP_VERBOSE)
                parser_info("    cache size exceeded, removing %s from cache", last->name.c_str());
            if (sdiag)
                printf("\n~~~~~~ Pruning %s : %ld (%ld,%ld) ~~~~~~", last->name.c_str(), last->size(), limit, bytes);
            removed += last->size();
            drop(last);
        }
        for (auto it = records.begin(); it != records.end();)
            if (it->second.readings.empty()) {
                it = records.erase(it);
                ++records_erased;
            } else {
                ++it;
            }
    }
}

void symcache_leave_directory(std::string_view directory)
{
    // Only the headers beside the top files themselves. A later
    // directory's file may still include one by the same path ("3rdparty/
    // fbm.h" from the directory above it, once on Qt's examples): it is
    // read there as a header met for the first time is.
    // A path keeps its (empty) records, so the plans kept for other paths
    // stay good; those that replay one of these see its count of changes
    // move and fail.
    for (CachedText path : local_paths) {
        PathRecords *e = directory_of(path->text()) == directory ? find(path) : nullptr;
        if (!e)
            continue;
        while (!e->readings.empty())
            drop(e->readings.back().get());
        e->kept.reset();
    }
    local_paths.clear();
}

namespace {
uint32_t texts_cleared = 0;
}

void symcache_clear()
{
    the_check().forget();
    clear_records();
    texts.clear();
    tested_hashes.clear();
    macro_hashes.clear();
    ++texts_cleared;
    resolutions.clear();
}

uint32_t symcache_texts_cleared() { return texts_cleared; }

std::vector<std::pair<std::string, std::string>> symcache_take_not_found()
{
    std::vector<std::pair<std::string, std::string>> out;
    out.swap(missing_order);
    missing.clear();
    return out;
}

int symcache_records()
{
    int n = 0;
    for (const auto &[path, e] : records)
        n += int(e.readings.size());
    return n;
}
