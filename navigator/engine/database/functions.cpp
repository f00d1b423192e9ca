#include "progrecords.h"

#include "idsteps.h"

#include "listreply.h"
#include "obuff.h"

#include "navbase/dll.h"
#include "navbase/fault.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Every call the database holds, once, in the order added: the caller, the
// callee and the position by id, 12 bytes. Each function kept a word of
// its own for its two lists (two thirds of them had neither) and each call
// was a reference in both the caller's and the callee's list, blocks that
// grew by halves: on Qt's widgets examples 27,000 words and 0.6 MB of
// blocks at the load's end, where its peak is. A load reads no list; the
// lists are read after it, through an index of the log by caller and by
// callee, made when a list is first read after a call was added.
//
// The peak is the load's last moment, with the header cache still held,
// and no call is read before the load ends: a call added is kept packed
// (each id as its step from the one of the call before, zigzag, seven bits
// a byte: one byte for the caller, who mostly made the call before too,
// one or two for the position, made just before, three for the callee;
// 5-6 bytes where an entry took 12), and the calls are laid out as entries
// when one is first read, after the load, where the header cache has gone.
class CallLog {
public:
    void add(const FunctionCall &call)
    {
        if (sizeD == UINT32_MAX)
            throw std::length_error("the calls' log");
        if (packed_leftD < kLongestPacked) {
            // Not cleared: a byte is written before it is read. A call never
            // spans two blocks; the few bytes left at a block's end are not
            // read (the block's count of calls tells where it ends).
            packedD.push_back({std::make_unique_for_overwrite<uint8_t[]>(kPackedBlock), 0});
            packed_leftD = kPackedBlock;
        }
        PackedBlock &block = packedD.back();
        uint8_t *at = block.bytes.get() + (kPackedBlock - packed_leftD);
        uint8_t *from = at;
        at = idsteps::put(at, lastD.caller, call.caller);
        at = idsteps::put(at, lastD.callee, call.callee);
        at = idsteps::put(at, lastD.position, call.position);
        packed_leftD -= size_t(at - from);
        block.calls++;
        lastD = call;
        sizeD++;
    }
    uint32_t size() const { return sizeD; }
    const FunctionCall &operator[](uint32_t number)
    {
        if (number >= unpackedD)
            unpack();
        return chunksD[number >> kChunkBits][number & (kChunk - 1)];
    }
    CallRefs refs(uint32_t function, CallRefs::Side side)
    {
        std::vector<uint32_t> &order = byD[side];
        if (indexedD != sizeD)
            index();
        auto of = [&](uint32_t number) { return side == CallRefs::Calls ? entry(number).caller : entry(number).callee; };
        auto from = std::lower_bound(order.begin(), order.end(), function,
                                     [&](uint32_t number, uint32_t id) { return of(number) < id; });
        auto to = std::upper_bound(from, order.end(), function,
                                   [&](uint32_t id, uint32_t number) { return id < of(number); });
        return CallRefs(order.data() + (from - order.begin()), uint32_t(to - from), side);
    }
    // No function is left: no list can be read again (ids are not given
    // twice), and the log goes.
    void clear()
    {
        chunksD.clear();
        packedD.clear();
        packed_leftD = 0;
        lastD = unpacked_lastD = FunctionCall{};
        sizeD = unpackedD = indexedD = 0;
        std::vector<uint32_t>().swap(byD[0]);
        std::vector<uint32_t>().swap(byD[1]);
    }

private:
    struct PackedBlock {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t calls;
    };
    const FunctionCall &entry(uint32_t number) const { return chunksD[number >> kChunkBits][number & (kChunk - 1)]; }
    // The packed calls as entries, after those laid out before; the packed
    // blocks go.
    void unpack()
    {
        FunctionCall call = unpacked_lastD;
        for (const PackedBlock &block : packedD) {
            const uint8_t *at = block.bytes.get();
            for (uint32_t k = 0; k < block.calls; ++k) {
                call.caller = idsteps::read(at, call.caller);
                call.callee = idsteps::read(at, call.callee);
                call.position = idsteps::read(at, call.position);
                if ((unpackedD & (kChunk - 1)) == 0)
                    // Not cleared: an entry is written before it is read.
                    chunksD.push_back(std::make_unique_for_overwrite<FunctionCall[]>(kChunk));
                chunksD.back()[unpackedD & (kChunk - 1)] = call;
                unpackedD++;
            }
        }
        unpacked_lastD = call;
        std::vector<PackedBlock>().swap(packedD);
        packed_leftD = 0;
    }
    // The calls' numbers by caller and by callee, each function's in the
    // order they were added.
    void index()
    {
        if (unpackedD != sizeD)
            unpack();
        for (int side = 0; side < 2; ++side) {
            std::vector<uint32_t> &order = byD[side];
            order.resize(sizeD);
            for (uint32_t i = 0; i < sizeD; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return side == 0 ? entry(a).caller < entry(b).caller : entry(a).callee < entry(b).callee;
            });
        }
        indexedD = sizeD;
    }
    // Chunks of 1,024 entries (12 KB) that never move: the log's slack is
    // its last chunk's tail, and it is never copied as it grows.
    static constexpr unsigned kChunkBits = 10;
    static constexpr uint32_t kChunk = uint32_t(1) << kChunkBits;
    std::vector<std::unique_ptr<FunctionCall[]>> chunksD;
    // Calls not yet laid out, in blocks of 16 KB (about 3,000 calls each).
    static constexpr size_t kPackedBlock = 16 * 1024;
    static constexpr size_t kLongestPacked = 3 * idsteps::kLongest;
    std::vector<PackedBlock> packedD;
    size_t packed_leftD = 0;
    FunctionCall lastD{};           // the last call added
    FunctionCall unpacked_lastD{};  // the last call laid out
    uint32_t sizeD = 0;
    uint32_t unpackedD = 0;
    uint32_t indexedD = 0;
    std::vector<uint32_t> byD[2];
};

// Never destroyed: a function torn down after the statics still counts.
CallLog &call_log()
{
    static auto *log = new CallLog;
    return *log;
}

// The functions alive, to let the log go with the last of them.
size_t live_functions = 0;

}  // namespace

std::string_view function_key(const Function *f)
{
    // The tables hash and compare the whole name; a name in two parts is
    // joined here, and a table reads the view before it asks for another.
    static std::string joined;
    return f->name.view(joined);
}

bool function_named(const Function *f, std::string_view name) { return f->name == name; }

namespace {
bool function_same(const Function *a, const Function *b)
{
    return a->name == b->name && a->shared_arguments().same(b->shared_arguments());
}
// The records of one name are told apart by their argument texts.
uint32_t function_tag(const Function *f) { return f->shared_arguments().tag(); }
}  // namespace

size_t function_arguments_at(std::string_view given)
{
    size_t paren = given.find('(');
    if (paren == std::string::npos || given.compare(paren, 2, "()") != 0)
        return paren;
    size_t word = given.find_last_not_of(' ', paren - 1);
    if (word == std::string::npos || word < 7 || given.compare(word - 7, 8, "operator") != 0)
        return paren;
    return given.find('(', paren + 2);
}

namespace {
// The shared texts: each text once, as its size (one byte, or past 254 a
// mark and 4 bytes), its characters and a NUL, edge to edge in blocks of 64
// KB, found again through an open table of their places (block and offset
// in 4 bytes). A set of strings cost each text a node, a string and (past
// 15 characters) a block of its own: a load's argument texts are long
// ("(const QModelIndex &index, const QVariant &value)"), and a table of
// addresses cost 8 bytes a slot. Nearly every text is short (names, types,
// argument lists of 30 characters or so), and a 4-byte size with each
// entry rounded to 4 bytes cost 4 to 7 bytes a text beside its characters.
class TextStore {
public:
    // The place of the text (0: not in the store).
    uint32_t find(std::string_view text) const { return find(text, hash(text)); }
    uint32_t add(std::string_view text)
    {
        // One hash for the look and the entry: most texts a load adds are
        // new (a record's name and argument text).
        size_t h = hash(text);
        if (uint32_t place = find(text, h))
            return place;
        if (text.size() > UINT32_MAX - 8)
            throw std::length_error("shared text");
        // Three quarters full at most: a load keeps tens of thousands of
        // texts (function, member and argument texts: 40,000 on Qt's
        // widgets examples), and a half-full index of 4-byte places was
        // 512 KB there, with the old one beside it while it grew.
        if ((count_ + 1) * 4 > slots_.size() * 3)
            grow();
        uint32_t place = keep(text);
        put(place, h);
        count_++;
        return place;
    }

private:
    uint32_t find(std::string_view text, size_t h) const
    {
        if (slots_.empty())
            return 0;
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (!slots_[i])
                return 0;
            const char *t = at(slots_[i]);
            // An empty view may have no characters at all (a null
            // address), which memcmp must not be given.
            if (size_of(t) == text.size() && (text.empty() || std::memcmp(t, text.data(), text.size()) == 0))
                return slots_[i];
        }
    }
    static constexpr size_t kBlock = 64 * 1024;
    static constexpr unsigned kOffsetBits = SharedText::kOffsetBits;
    static_assert(kBlock <= (size_t(1) << kOffsetBits));
    static constexpr size_t kMaxBlocks = (size_t(1) << (32 - kOffsetBits)) - 1;
    static constexpr unsigned char kLongSize = SharedText::kLongSize;
    static size_t head_of(size_t size) { return size < kLongSize ? 1 : 1 + sizeof(uint32_t); }
    static uint32_t size_of(const char *t)
    {
        auto short_size = static_cast<unsigned char>(t[-1]);
        if (short_size != kLongSize)
            return short_size;
        uint32_t n;
        std::memcpy(&n, t - 1 - sizeof n, sizeof n);
        return n;
    }
    // The base library's word hash: the store is asked for every record's
    // name and argument text, and the standard library's hash took some 75
    // instructions a text.
    static size_t hash(std::string_view text) { return WordHash(text); }
    const char *at(uint32_t place) const
    {
        uint32_t p = place - 1;
        return blocks_[p >> kOffsetBits] + (p & ((1u << kOffsetBits) - 1));
    }
    char *new_block(size_t size)
    {
        if (blocks_.size() >= kMaxBlocks)
            throw std::length_error("shared texts");
        auto *b = static_cast<char *>(std::malloc(size));
        if (!b)
            throw std::bad_alloc();
        blocks_.push_back(b);
        SharedText::blocks = blocks_.data();
        return b;
    }
    uint32_t keep(std::string_view text)
    {
        size_t head = head_of(text.size());
        size_t need = head + text.size() + 1;
        if (need > left_) {
            if (need > kBlock / 4) {
                // A long text has a block of its own; the block being
                // filled goes on.
                fill(new_block(need), text);
                return uint32_t((blocks_.size() - 1) << kOffsetBits | head) + 1;
            }
            next_ = new_block(kBlock);
            current_ = blocks_.size() - 1;
            left_ = kBlock;
        }
        char *to = next_;
        next_ += need;
        left_ -= need;
        fill(to, text);
        return uint32_t(current_ << kOffsetBits | (size_t(to - blocks_[current_]) + head)) + 1;
    }
    // The size's bytes, then the characters and a NUL.
    static void fill(char *to, std::string_view text)
    {
        uint32_t n = uint32_t(text.size());
        if (n < kLongSize) {
            *to++ = char(n);
        } else {
            std::memcpy(to, &n, sizeof n);
            to += sizeof n;
            *to++ = char(kLongSize);
        }
        if (n)
            std::memcpy(to, text.data(), n);
        to[n] = '\0';
    }
    void put(uint32_t place, size_t h)
    {
        size_t i = h & (slots_.size() - 1);
        while (slots_[i])
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = place;
    }
    void grow()
    {
        std::vector<uint32_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        old.swap(slots_);
        for (uint32_t place : old)
            if (place) {
                const char *t = at(place);
                put(place, hash(std::string_view(t, size_of(t))));
            }
    }
    // Kept for the engine's life, as the records that read them.
    std::vector<char *> blocks_;
    size_t current_ = 0;   // the block being filled
    char *next_ = nullptr;
    size_t left_ = 0;
    std::vector<uint32_t> slots_;   // a power of two, at most three quarters full
    size_t count_ = 0;
};

TextStore &shared_texts()
{
    // Never destroyed: records that outlive the statics still read theirs.
    static TextStore *texts = new TextStore;
    return *texts;
}
}  // namespace

char *const *SharedText::blocks = nullptr;

SharedText SharedText::existing(std::string_view text)
{
    SharedText found;
    found.place_ = shared_texts().find(text);
    return found;
}

SharedText &SharedText::operator=(std::string_view text)
{
    place_ = shared_texts().add(text);
    return *this;
}

namespace {
// The scope of the last name split: a class's members come one after the
// other, and each name's scope was a look in the store.
thread_local SharedText recent_scope;

bool is_recent_scope(std::string_view scope) { return recent_scope.held() && recent_scope.str() == scope; }

// Every name a function was ever given, as two bits of a filter of 2^18
// (32 KB): a name with either bit clear is no function's. The builder asks
// at every declaration and most are of a new function; the store's look
// for the whole name answered that while names were one text.
class NamesGiven {
public:
    void add(std::string_view text)
    {
        if (words_.empty())
            words_.assign(size_t(1) << (kBits - 6), 0);
        auto [a, b] = spots(text);
        words_[a >> 6] |= uint64_t(1) << (a & 63);
        words_[b >> 6] |= uint64_t(1) << (b & 63);
    }
    bool maybe(std::string_view text) const
    {
        if (words_.empty())
            return false;
        auto [a, b] = spots(text);
        return (words_[a >> 6] >> (a & 63) & 1) && (words_[b >> 6] >> (b & 63) & 1);
    }

private:
    static constexpr unsigned kBits = 18;
    static std::pair<uint32_t, uint32_t> spots(std::string_view text)
    {
        uint32_t h = WordHash(text);
        return {h & ((1u << kBits) - 1), (h * 0x9E3779B1u) >> (32 - kBits)};
    }
    std::vector<uint64_t> words_;
};

NamesGiven &names_given()
{
    // Never destroyed, as the records that were given the names.
    static auto *given = new NamesGiven;
    return *given;
}
}  // namespace

FunctionName &FunctionName::operator=(std::string_view text)
{
    names_given().add(text);
    size_t at = split_at(text);
    if (at == std::string_view::npos) {
        scope_ = SharedText();
        last_ = text;
        return *this;
    }
    std::string_view scope = text.substr(0, at);
    if (!is_recent_scope(scope))
        recent_scope = scope;
    scope_ = recent_scope;
    last_ = text.substr(at + 2);
    return *this;
}

std::string FunctionName::str() const
{
    if (scope_.empty())
        return std::string(last_.str());
    std::string out(scope_.str());
    out.append("::", 2).append(last_.str());
    return out;
}

std::string_view FunctionName::view(std::string &buffer) const
{
    if (scope_.empty())
        return last_.str();
    // Into a buffer that only grows: the tables join a name at every
    // insertion.
    std::string_view s = scope_.str(), l = last_.str();
    size_t n = s.size() + 2 + l.size();
    if (buffer.size() < n)
        buffer.resize(n + n / 2);
    char *to = buffer.data();
    std::memcpy(to, s.data(), s.size());
    to[s.size()] = ':';
    to[s.size() + 1] = ':';
    if (!l.empty())
        std::memcpy(to + s.size() + 2, l.data(), l.size());
    return {to, n};
}

bool FunctionName::maybe_given(std::string_view text) { return names_given().maybe(text); }

Function::Function(const char *given) : id(recordids::give(this, RecordKind::Function))
{
    ++live_functions;
    // Read in place: the texts go to the shared store, and a qualified name
    // copied into a string took a heap block or two for each record made.
    std::string_view text = given ? given : "";
    size_t paren = function_arguments_at(text);
    if (paren == std::string::npos) {
        name = text;
        argumentsD = "()";
    } else {
        name = text.substr(0, paren);
        argumentsD = text.substr(paren);
    }
}

namespace {
// Full names made so far, by record; never destroyed, so a record that
// outlives the statics still finds it.
std::unordered_map<const Function *, std::string> &full_names()
{
    static auto *names = new std::unordered_map<const Function *, std::string>;
    return *names;
}

// Each record's next copy, for the records that have one.
std::unordered_map<const Function *, Function *> &next_copies()
{
    static auto *copies = new std::unordered_map<const Function *, Function *>;
    return *copies;
}
}  // namespace

Function::~Function()
{
    // A load makes no full name: the table is empty then.
    if (auto &names = full_names(); !names.empty())
        names.erase(this);
    if (has_copy())
        next_copies().erase(this);
    recordids::drop(id);
    if (--live_functions == 0)
        call_log().clear();
}

Function *Function::next_copy() const { return has_copy() ? next_copies().find(this)->second : nullptr; }

const std::string &Function::um_name() const
{
    auto [at, made] = full_names().try_emplace(this);
    if (made)
        at->second = name.str() + std::string(argumentsD.str());
    return at->second;
}

void Function::format(Obuff *out) const
{
    const SourcePosition *where = implementation ? implementation : declaration;
    out->store("%lx;%s%s%s;%s;%s;%d;%d;%d;%d;0;1;%x;%lx;%d;", (unsigned long)id, "", (flags & FN_VIRTUAL) ? "virtual " : "", " ",
               name.str().c_str(), argumentsD.c_str(), protection, excluded() ? 0 : 1, (flags & FN_STOP1) ? 1 : 0,
               (flags & FN_STOP2) ? 1 : 0, cls ? unsigned(cls->id) : 0u, where ? (unsigned long)where->id() : 0UL,
               implementation ? 0 : 1);
}

namespace {
// Each function once, in the order of its first reference. A caller that
// is gone leaves its calls in the log, read as no function: it is not
// listed.
void list_once(Obuff *out, const CallRefs &refs)
{
    for (const FunctionCallRef &r : refs)
        if (Function *f = r.function(); f && !f->listed) {
            out->store("%lx;", (unsigned long)f->id);
            f->listed = 1;
        }
    for (const FunctionCallRef &r : refs)
        if (Function *f = r.function())
            f->listed = 0;
}
}  // namespace

void Function::list_function_calls(Obuff *out) { list_once(out, calls()); }
void Function::list_function_callers(Obuff *out) { list_once(out, callers()); }

void Function::add_copy(Function *other)
{
    Function *f = this;
    while (Function *next = f->next_copy())
        f = next;
    next_copies()[f] = other;
    f->module.set_mark(true);
    other->flags |= FN_COPY;
}

const FunctionCall &function_call(uint32_t number) { return call_log()[number]; }

uint32_t function_calls_kept() { return call_log().size(); }

CallRefs function_call_refs(uint32_t function, CallRefs::Side side) { return call_log().refs(function, side); }

void add_function_call(Function *caller, Function *callee, SourcePosition *where)
{
    call_log().add(FunctionCall{caller->id, callee->id, where ? uint32_t(where->id()) : 0u});
}

// ---- the function table ----

FlookUp::FlookUp(unsigned buckets) : tableD(buckets, function_key, function_same, function_tag, function_named)
{
    // The builder enters most functions as new names (22,000 of Qt's
    // widgets examples' 27,000): linked at their chain's end without a walk.
    tableD.keep_ends();
}
FlookUp::~FlookUp()
{
    // Gathered first, so no record is deleted while the walk reads it; a
    // record entered with `insert` stays its maker's.
    std::vector<Function *> owned;
    owned.reserve(tableD.count());
    tableD.walk([&](Function *f) {
        if (f->table_owned())
            owned.push_back(f);
    });
    for (Function *f : owned)
        delete f;
}

Function *FlookUp::add(const char *given, Class *cls)
{
    // Looked up before a record is made: a record made only to be thrown
    // away took an id and two allocations.
    std::string_view text = given ? given : "";
    size_t paren = function_arguments_at(text);
    Function *old = paren == std::string::npos ? find(text, "()") : find(text.substr(0, paren), text.substr(paren));
    if (old)
        return old;
    auto f = std::make_unique<Function>(given);
    f->cls = cls;
    Function *raw = adopt(std::move(f));
    if (cls)
        cls->add_member_function(raw);
    return raw;
}

Function *FlookUp::adopt(std::unique_ptr<Function> f)
{
    // The table's own test of an equal record (name and arguments) is the
    // search: one walk of the chain, not a search and then an insertion.
    // Let go only once the table holds it: a table that could not take it
    // (no room) leaves it to be deleted here, as it does an equal one.
    Function *raw = f.get();
    raw->set_table_owned(true);
    if (Function *old = tableD.insert_or_find(raw)) {
        raw->set_table_owned(false);
        return old;
    }
    f.release();
    return raw;
}

Function *FlookUp::adopt_new(std::unique_ptr<Function> f)
{
    Function *raw = f.get();
    raw->set_table_owned(true);
    tableD.append(raw);
    f.release();
    return raw;
}

Function *FlookUp::find(std::string_view n, std::string_view arguments) const
{
    // Every record's argument text is in the shared store: when the text
    // asked for is not, no record holds it, and otherwise a record's text
    // is compared as one reference, not by its characters (a project's
    // tests define hundreds of functions of one name: "TEST_F").
    SharedText wanted = SharedText::existing(arguments);
    if (!wanted.held() && !arguments.empty())
        return nullptr;
    return find(n, wanted);
}

Function *FlookUp::find(std::string_view n, const SharedText &arguments) const
{
    return tableD.seek_tagged(n, arguments.tag(), [&](Function *f) { return f->shared_arguments().same(arguments); });
}

// A pattern names a function by its name and arguments ("Dialog::move*",
// "Dialog::move(int)"); one that holds no "(" also by its name alone, so
// that the exact name "Dialog::move" finds every one of that name. A
// pattern that writes a "::" names it also with its namespace before
// ("testing::internal::GetUnitTestImpl", "ui::*").
static bool names_function(const MRegExp &re, const char *pattern, bool with_arguments, const Function *f)
{
    if (re.match(f->um_name().c_str()) || (!with_arguments && re.match(f->name.str().c_str())))
        return true;
    const std::string &ns = function_namespace(f);
    return matches_in_namespace(re, pattern, ns, f->um_name()) ||
           (!with_arguments && matches_in_namespace(re, pattern, ns, f->name.str()));
}

void FlookUp::list(Obuff *target, const char *pattern) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    MRegExp re(pattern ? pattern : "*");
    bool with_arguments = pattern && strchr(pattern, '(');
    walk([&](Function *f) {
        batch.maybe_flush();
        if (names_function(re, pattern, with_arguments, f))
            f->format(out);
    });
}

void FlookUp::list_RE_matches(Obuff *out, const char *pattern) const
{
    list(out, pattern);
    out->store("0");
}

long FlookUp::count(const char *pattern) const
{
    if (!pattern)
        return long(tableD.count());
    MRegExp re(pattern);
    bool with_arguments = strchr(pattern, '(');
    long n = 0;
    walk([&](Function *f) { n += names_function(re, pattern, with_arguments, f) ? 1 : 0; });
    return n;
}

void FlookUp::list_excluded(Obuff *target, int mode) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    walk([&](Function *f) {
        batch.maybe_flush();
        if (!f->excluded() || (f->flags & FN_STATINIT))
            return;
        bool matched = patterns.match(f->um_name().c_str()) != nullptr;
        if ((mode == 2 && !matched) || (mode == 3 && matched))
            f->format(out);
    });
    out->store("0");
}

bool FlookUp::filtered() const
{
    if (!patterns.empty())
        return true;
    bool any = false;
    walk([&](Function *f) { any = any || f->excluded(); });
    return any;
}

bool FlookUp::global_filtered() const
{
    bool any = false;
    walk([&](Function *f) { any = any || (f->excluded() && f->cls && (f->cls->flags & CL_GLOBAL)); });
    return any;
}

void FlookUp::exclude_ordinary(int on)
{
    walk([&](Function *f) {
        if (f->flags & (FN_CONSTRUCTOR | FN_DESTRUCTOR))
            return;
        if (on)
            f->flags |= FN_EXCLUDED;
        else
            f->flags &= ~FN_EXCLUDED;
    });
}

// Function patterns mark the records they match, as class patterns do.
void FlookUp::exclude_regexp(const char *pattern)
{
    exclude_matching(&patterns, pattern, FN_EXCLUDED, [&](auto visit) { walk(visit); },
                     [](Function *f) { return f->um_name().c_str(); });
}

void FlookUp::include_regexp(const char *pattern)
{
    include_matching(&patterns, pattern, FN_EXCLUDED, "function", [&](auto visit) { walk(visit); },
                     [](Function *f) { return f->um_name().c_str(); });
}

void FlookUp::limit(const std::vector<std::string> &ids, int exclude)
{
    limit_ids<Function>(ids, RecordKind::Function, "function", FN_EXCLUDED, exclude);
}

int FlookUp::break_regexps(const std::vector<std::string> &ids)
{
    std::vector<std::string> names;
    for_each_id<Function>(ids, RecordKind::Function, "function", [&](Function *f) { names.push_back(f->um_name()); });
    MRegExps removed;
    return patterns.get_broken_REs_to_remove(names, &removed);
}

void FlookUp::clean() { patterns.clear(); }

void FlookUp::de_ignore()
{
    walk([](Function *f) { f->flags &= ~FN_EXCLUDED; });
}

namespace {
const FdbSection kFunctionsSection{"#FunctionsStart1", "#FunctionsStart", "#FunctionsREsEnd", "#FunctionsEnd"};
}

void FlookUp::store(FILE *file) const
{
    store_fdb_section(file, kFunctionsSection, patterns, [&](auto put) {
        walk([&](Function *f) {
            if (f->excluded() && !patterns.match(f->um_name().c_str()))
                put(f->name.str());
        });
    });
}

// Patterns exclude at once; a name excludes every function of that name
// (overloads share it).
void FlookUp::retrieve(FILE *file)
{
    retrieve_fdb_section(
        file, kFunctionsSection, [&](const std::string &p) { exclude_regexp(p.c_str()); },
        [&](const std::string &n) {
            bool found = false;
            walk([&](Function *f) {
                if (f->name == n) {
                    f->flags |= FN_EXCLUDED;
                    found = true;
                }
            });
            if (!found)
                report_fault("function", __LINE__, "no function %s", n.c_str());
        });
}

// ---- stop-point marks ----

bool FlookUp::bps() const
{
    bool any = false;
    walk([&](Function *f) { any = any || (f->flags & (FN_STOP1 | FN_STOP2)); });
    return any;
}

void FlookUp::list_bps(Obuff *out) const
{
    walk([&](Function *f) {
        if (f->flags & (FN_STOP1 | FN_STOP2))
            f->format(out);
    });
    out->store("0");
}

// Functions carry no per-file stop points: the list is only its end.
void FlookUp::list_file_bps(Obuff *out, SourceFile *) const { out->store("0"); }

namespace {
const char kStopPointsStart[] = "#FunctionSPsStart";
const char kStopPointsEnd[] = "#FunctionSPsEnd";
}  // namespace

void FlookUp::store_stoppoints(FILE *file) const
{
    fprintf(file, "%s\n", kStopPointsStart);
    walk([&](Function *f) {
        if (f->flags & (FN_STOP1 | FN_STOP2))
            fprintf(file, "%s;%d;%d\n", f->name.str().c_str(), (f->flags & FN_STOP1) ? 1 : 0, (f->flags & FN_STOP2) ? 1 : 0);
    });
    fprintf(file, "%s\n", kStopPointsEnd);
}

// Reads the section back when it comes next: each "name;entry;exit" line
// marks the functions of that name; a line that does not parse is skipped
// with a fault line. Without the section nothing is read, so the sections
// after it stay for their own readers.
void FlookUp::retrieve_stoppoints(FILE *file)
{
    std::string line;
    long here = ftell(file);
    if (!read_fdb_line(file, &line))
        return;
    if (line != kStopPointsStart) {
        if (here >= 0)
            fseek(file, here, SEEK_SET);
        return;
    }
    while (read_fdb_line(file, &line) && line != kStopPointsEnd) {
        size_t b = line.rfind(';'), a = b == std::string::npos || b == 0 ? std::string::npos : line.rfind(';', b - 1);
        std::string first = a == std::string::npos ? "" : line.substr(a + 1, b - a - 1), second = b == std::string::npos ? "" : line.substr(b + 1);
        if (a == std::string::npos || (first != "0" && first != "1") || (second != "0" && second != "1")) {
            report_fault("function", __LINE__, "bad stop point line %s", line.c_str());
            continue;
        }
        std::string n = line.substr(0, a);
        walk([&](Function *f) {
            if (f->name != n)
                return;
            f->flags &= ~(FN_STOP1 | FN_STOP2);
            f->flags |= (first == "1" ? uint32_t(FN_STOP1) : 0u) | (second == "1" ? uint32_t(FN_STOP2) : 0u);
        });
    }
}
