// Parser of the Rovuzi event log: follows which context runs (task
// switches, interrupt entry and exit), keeps a state word per context that
// every stored event carries, holds events until the next switch tells when
// they took effect, and turns the target's timer counts into seconds.
//
// A parallel load (CParser::bulkBegin) runs the same parser three ways, the
// way a compile-time mode of its code: FULL parses and stores on one thread;
// DRY, on the loading thread, follows the log's state (who runs, the
// contexts and their states, the event stack, the time) and counts the
// events it holds and stores without making them; WET, on a worker, parses
// one chunk again and makes and stores its events. Every chunkRecords
// records or so DRY ends a chunk at a switch, right after the switch stored
// the held events, where nothing is held. For each chunk it keeps the state
// the chunk begins with, the states of the contexts the chunk reads (each
// as the chunk found it), and every choice that needs the contexts' names,
// order or priorities, in turn; WET takes those choices instead of making
// them and touches no context and nothing the loading thread uses. Where
// the chunk ends WET checks its state against DRY's, so that the two never
// part silently.
#include "jvcore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

namespace {

// Event ids of the Rovuzi log that the parser acts on.
enum PvEvent : unsigned {
    EV_CONFIG = 0,
    EV_ROLLOVER = 2,
    EV_TASK_NAME = 3,
    EV_TIMEBASE = JV_EV_TIMEBASE,
    EV_CURRENT_TASK = 5,
    EV_CONTROL_LAST = 49,
    EV_DISPATCH = 52,
    EV_DISPATCH_PENDED = 54,
    EV_IDLE = 56,
    EV_LOCK = 57,
    EV_UNLOCK = 58,
    EV_TICK_ROLLOVER = 59,
    EV_TICK = 60,
    EV_INT_EXIT = 100,
    EV_INT_EXIT_SWITCH = 101,
    EV_INT_FIRST = 102,
    EV_INT_LAST = 599,
    EV_LEVEL2_FIRST = 600,
    EV_LEVEL2_LAST = 9999,
    EV_LEVEL1_FIRST = 10000,
    EV_LEVEL1_LAST = 19999,
};

// Context state bits.
enum : uint32_t {
    ST_TASK_BITS = 0x0f,
    ST_DELETED = 0x08,
    ST_LOCKED = 0x10,
    ST_PENDED = 0x20,
    ST_RUNNING = 0x40,
};

constexpr int INT_STACK_SIZE = 64;
constexpr unsigned NO_TASK = 0xffffffffu;
constexpr unsigned INT_LEVELS = EV_INT_LAST - EV_INT_FIRST + 1;
// Events held back at once before they are stored without waiting for a
// switch: a log that never switches must not grow the parser without bound.
constexpr size_t HELD_EVENTS_LIMIT = 65536;

class PvKernelInfo : public CKernelInfo {
public:
    PvKernelInfo() : CKernelInfo("Rovuzi") {}
    int isCtxSwitchEvent(int id) const override
    {
        return (id >= 52 && id <= 56) || id == 100 || id == 101 || (id >= 102 && id <= 599);
    }
};

struct PvContext {
    uint32_t state = 0;
    uint32_t nest = 0;
    uint32_t index = 0;    // the parser's number of the context, in the order it took it on
    uint32_t chunk = 0;    // of a parallel load, the last chunk told the state
    // The state when the log's time began (its first time stamp after
    // zero): what a context that ends without events shows from the start.
    uint32_t startState = 0;
};

struct event_record {
    CContext *ctx;
    CEvent event;
    // To 64 bytes: held events are placed and found by their index, a
    // shift where 56 bytes took a multiplication.
    uint64_t unused = 0;
    bool operator<(const event_record &o) const { return event.time < o.event.time; }
};
static_assert(sizeof(event_record) == 64);

// The parser's state where a chunk of a parallel load begins (the held
// events and the event stack are empty there), less the contexts' states.
struct PvCore {
    int64_t pending;
    int intDepth;
    CContext *intStack[INT_STACK_SIZE];
    CContext *current, *dummy, *idle;
    uint32_t rollovers;
    bool rollSeen;
    uint32_t noRolloverEvents;
    double period, secsPerTick, now, start;
    uint32_t thin;
    bool f615, f609;
    bool operator==(const PvCore &o) const
    {
        // Times bit for bit: the two parses make them the same way.
        auto same = [](double a, double b) { return memcmp(&a, &b, sizeof a) == 0; };
        return pending == o.pending && intDepth == o.intDepth &&
               std::equal(intStack, intStack + std::max(intDepth + 1, 0), o.intStack) && current == o.current &&
               dummy == o.dummy && idle == o.idle && rollovers == o.rollovers && rollSeen == o.rollSeen &&
               noRolloverEvents == o.noRolloverEvents && same(period, o.period) &&
               same(secsPerTick, o.secsPerTick) && same(now, o.now) && same(start, o.start) && thin == o.thin &&
               f615 == o.f615 && f609 == o.f609;
    }
};

// One chunk of a parallel load, as the loading thread left it for a worker.
struct PvChunk : CParserChunk {
    PvCore start;
    // The contexts found and made, and the way task names fell out, in turn.
    // An array of its own rather than a vector: the loading thread notes a
    // choice at most switches, and the vector's push_back was a call there
    // whenever the compiler's inlining ran short elsewhere in this file.
    struct Choices {
        std::unique_ptr<uintptr_t[]> at;
        size_t size = 0, room = 0;
        [[gnu::always_inline]] void push(uintptr_t v)
        {
            if (size == room) [[unlikely]]
                grow(std::max<size_t>(64, 2 * room));
            at[size++] = v;
        }
        [[gnu::noinline]] void grow(size_t n)
        {
            std::unique_ptr<uintptr_t[]> more(new uintptr_t[n]);
            std::copy(at.get(), at.get() + size, more.get());
            at = std::move(more);
            room = n;
        }
    } choices;
    // The states of the contexts the chunk reads, as where it begins, and
    // as where it ends.
    struct Known {
        uint32_t index, state, nest;
    };
    std::vector<Known> known, after;
    uint32_t contexts = 0;    // the parser's context records when it ended
    PvCore end;               // the loading thread's state there
    unsigned long stored = 0;    // and the events the chunk stored
    // What the worker held and stacked at the chunk's end (of the last
    // chunk of a load).
    std::vector<event_record> held;
    std::vector<estack_item> stack;
    bool parsed = false;
};

[[noreturn]] void astray(const char *what)
{
    throw jv_error(std::string("the parallel load went astray: ") + what, JV_ERR_PARSE, 0);
}

enum Mode { FULL, DRY, WET };

// A worker's table of its chunk's contexts: their states and their runs of
// events, found by their numbers through an index by hash. The worker
// thread keeps it from chunk to chunk and it holds the chunk's contexts
// only, so that a chunk costs what it reads, not what the log holds (a
// table of every context for each worker took 76 MB for a log of 400,000).
// Entries stay where they are while the chunk is parsed.
struct WetTables {
    struct Entry {
        PvContext state;
        int run = -1;
        bool told = false;    // the loading thread gave its state
        uint32_t number = 0;
    };
    // The entry of context number n, made when the chunk had none. A
    // chunk switches among a few contexts again and again: the entries
    // found last are kept by the number's low bits, before the index (256
    // of them: the generated logs' chunks read some 110 contexts, and with
    // 64 pairs of those kept pushing each other out).
    Entry &at(uint32_t n)
    {
        Entry *&near = recent[n % RECENT];
        if (near && near->number == n) [[likely]]
            return *near;
        near = &find(n);
        return *near;
    }
    // For the next chunk, which reads about n contexts.
    void next(size_t n)
    {
        used = 0;
        size_t size = 64;
        while (size < 2 * n)
            size *= 2;
        index.assign(size, EMPTY);
        recent.fill(nullptr);
    }

private:
    static constexpr uint32_t EMPTY = ~0u;
    static constexpr size_t RECENT = 256;
    Entry &find(uint32_t n)
    {
        const size_t mask = index.size() - 1;
        size_t h = (size_t)(n * 0x9E3779B1u) & mask;
        for (; index[h] != EMPTY; h = (h + 1) & mask)
            if (entries[index[h]].number == n)
                return entries[index[h]];
        if (used == entries.size())
            entries.emplace_back();
        Entry &e = entries[used];
        e = Entry{};
        e.number = n;
        index[h] = (uint32_t)used++;
        if (2 * used > index.size())
            grow(2 * index.size());
        return e;
    }
    void grow(size_t size)
    {
        index.assign(size, EMPTY);
        for (size_t k = 0; k < used; k++) {
            size_t h = (size_t)(entries[k].number * 0x9E3779B1u) & (size - 1);
            while (index[h] != EMPTY)
                h = (h + 1) & (size - 1);
            index[h] = (uint32_t)k;
        }
    }
    std::deque<Entry> entries;
    size_t used = 0;
    std::vector<uint32_t> index;
    std::array<Entry *, RECENT> recent{};
};
thread_local WetTables wetTables;

// How a task name record falls out, by the contexts' names (which a worker
// does not read: it takes the loading thread's choice). Among the choices
// an outcome is noted odd (nameChoice), a context by its address, which is
// even, or as 0 for none: a worker that takes an outcome where it looks for
// a context, or the other way round, fails the chunk instead of reading a
// context at the outcome's number.
enum : uintptr_t { NAME_KEEP, NAME_NEW, NAME_GIVEN, NAME_REUSED };
constexpr uintptr_t nameChoice(uintptr_t how) { return how << 1 | 1; }

// Level-1 events that wait on the stack for the level-2 event that
// completes them (or is matched to them).
constexpr unsigned stackedLevel1Ids[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006,
                                         10007, 10010, 10011, 10012, 10015, 10018, 10019,
                                         10021, 10022, 10023, 10025, 10026, 10027};
constexpr uint32_t stackedLevel1Bits = [] {
    uint32_t b = 0;
    for (unsigned id : stackedLevel1Ids)
        b |= 1u << (id - EV_LEVEL1_FIRST);
    return b;
}();
constexpr bool stackedLevel1(unsigned id)
{
    const unsigned k = id - EV_LEVEL1_FIRST;
    return k < 32 && (stackedLevel1Bits >> k & 1);
}

// The commonest records: held for the running context as they come.
constexpr bool heldAsTheyCome(unsigned id)
{
    return id == EV_TICK || (id >= EV_LEVEL1_FIRST && !stackedLevel1(id));
}

// What the loading thread's parse does with a record, by id: the commonest
// kinds have a short way of their own, the rest (K_OTHER) the parser's.
enum DryKind : uint8_t { K_OTHER, K_HELD, K_STACKED, K_TASK_STATE, K_SWITCH, K_INT, K_EXIT, K_LOCK, K_UNLOCK };
struct DryKinds {
    uint8_t kind[65536];
    constexpr DryKinds() : kind()
    {
        for (unsigned id = 0; id < 65536; id++) {
            DryKind k = K_OTHER;
            if (heldAsTheyCome(id))
                k = K_HELD;
            else if (stackedLevel1(id))
                k = K_STACKED;
            else if (id >= 600 && id <= 603)
                k = K_TASK_STATE;
            else if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED || id == EV_IDLE)
                k = K_SWITCH;
            else if (id >= EV_INT_FIRST && id <= EV_INT_LAST)
                k = K_INT;
            else if (id == EV_INT_EXIT || id == EV_INT_EXIT_SWITCH)
                k = K_EXIT;
            else if (id == EV_LOCK)
                k = K_LOCK;
            else if (id == EV_UNLOCK)
                k = K_UNLOCK;
            kind[id] = k;
        }
    }
};
constexpr DryKinds dryKinds;

// The task-state level-2 events (600 to 603): the state bits they set in
// the task's context, the bits added to the stacked state change, and the
// level-1 event matched to them, by which parameter, or made when there is
// none (with its parameter count).
struct TaskStateRule {
    uint32_t mask, bits, extra;
    uint16_t level1;
    int8_t paramIndex;
    uint8_t count;
};
constexpr TaskStateRule taskStateRules[4] = {
    {0x3f, 0x01, 0, 10000, 4, 5},
    {0x3f, 0, ST_DELETED, 10001, 1, 2},
    {0x01, 0x01, 0, 10004, 0, 1},
    {0x01, 0, 0, 10005, 1, 2},
};

// By level-1 type, the parameter a level-2 event matches it by
// (processLevel2Event's level1EventMatchByType), or -1.
constexpr int8_t matchIndex(unsigned type)
{
    switch (type) {
    case 10004: case 10019: case 10021: case 10027:
        return 0;
    case 10001: case 10005: case 10018:
        return 1;
    case 10003: case 10012: case 10015:
        return 2;
    case 10010: case 10011: case 10022:
        return 3;
    case 10000: case 10023:
        return 4;
    default:
        return -1;
    }
}

// The event stack of the loading thread's parse: of each event only what
// the stack's searches read (its type, its task and the parameter it is
// matched by), so that pushing and moving items is cheap. The worker's
// parse keeps the events themselves.
struct DryItem {
    uint16_t type;
    uint32_t taskId;
    uint32_t key;
    // To 16 bytes: an item's place is then a shift of its index.
    uint32_t unused;
};
static_assert(sizeof(DryItem) == 16);
// Its items are written and moved a field at a time, never as a whole: a
// copy of an item (a std::vector's push_back that the compiler left a
// call takes its argument through memory; a task state's move of the
// level-1 item the record before pushed) read the item whole over the
// narrow stores that had just made it, and waited for them to drain. The
// size is kept as a count, so that the held events' limit, tested at most
// records, reads it in one load.
class DryStack {
public:
    DryStack() = default;
    DryStack(const DryStack &) = delete;
    DryStack &operator=(const DryStack &) = delete;
    ~DryStack() { delete[] items_; }
    size_t size() const { return size_; }
    const DryItem &at(size_t i) const { return items_[i]; }
    void clear() { size_ = 0; }
    void push(const CEvent &e, unsigned taskId)
    {
        const int k = matchIndex(e.type);
        push(e.type, taskId, k >= 0 ? e.params[k] : 0);
    }
    [[gnu::always_inline]] void push(uint16_t type, unsigned taskId, uint32_t key)
    {
        if (size_ == capacity_) [[unlikely]]
            grow();
        set(items_[size_++], type, taskId, key);
    }
    // As push, then moveToTop(index) of an item below it, without reading
    // back the item just pushed.
    void pushUnderMoved(uint16_t type, unsigned taskId, uint32_t key, int index)
    {
        if (size_ == capacity_) [[unlikely]]
            grow();
        const Fields moved = lift((size_t)index);
        set(items_[size_ - 1], type, taskId, key);
        set(items_[size_++], (uint16_t)moved.type, moved.taskId, moved.key);
    }
    // The item at index goes to the top, those above it down one.
    void moveToTop(int index)
    {
        if (index < 0 || (size_t)index >= size_)
            throw jv_error("in EventStack::moveToTop()", JV_ERR_RANGE, (unsigned)index);
        const Fields moved = lift((size_t)index);
        set(items_[size_ - 1], (uint16_t)moved.type, moved.taskId, moved.key);
    }
    int findEventByType(unsigned short type, int paramIndex, unsigned value) const
    {
        if (paramIndex != matchIndex(type))
            astray("a level-1 event is matched by another parameter than its own");
        for (int i = (int)size_ - 1; i >= 0; i--)
            if (items_[i].type == type && items_[i].key == value)
                return i;
        return -1;
    }
    int findEventByContext(unsigned taskId, unsigned short type) const
    {
        for (int i = (int)size_ - 1; i >= 0; i--)
            if (items_[i].taskId == taskId && (type == 0xffff || items_[i].type == type))
                return i;
        return -1;
    }

private:
    [[gnu::always_inline]] static void set(DryItem &to, uint16_t type, unsigned taskId, uint32_t key)
    {
        to.type = type;
        to.taskId = taskId;
        to.key = key;
    }
    struct Fields {
        unsigned type, taskId, key;
    };
    // An item's fields, each loaded as wide as it was stored (the empty
    // asm keeps the compiler from merging the loads again).
    [[gnu::always_inline]] static Fields fields(const DryItem &from)
    {
        Fields f{from.type, from.taskId, from.key};
        asm("" : "+r"(f.type), "+r"(f.taskId), "+r"(f.key));
        return f;
    }
    [[gnu::always_inline]] static void copy(DryItem &to, const DryItem &from)
    {
        const Fields f = fields(from);
        set(to, (uint16_t)f.type, f.taskId, f.key);
    }
    // The item at index, read, and those above it moved down one.
    [[gnu::always_inline]] Fields lift(size_t index)
    {
        const Fields f = fields(items_[index]);
        for (size_t i = index + 1; i < size_; i++)
            copy(items_[i - 1], items_[i]);
        return f;
    }
    [[gnu::noinline]] void grow()
    {
        const size_t capacity = std::max<size_t>(64, 2 * capacity_);
        DryItem *items = new DryItem[capacity];
        for (size_t i = 0; i < size_; i++)
            copy(items[i], items_[i]);
        delete[] items_;
        items_ = items;
        capacity_ = capacity;
    }

    DryItem *items_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// The contexts of one task id, in the order made: most have one, held in
// place; the list of more in the same word, told apart by its lowest bit
// (a context's address is even), so that with the id a task costs 16
// bytes.
class TaskContexts {
public:
    TaskContexts() = default;
    TaskContexts(TaskContexts &&o) noexcept : word_(o.word_) { o.word_ = 0; }
    TaskContexts &operator=(TaskContexts &&o) noexcept
    {
        std::swap(word_, o.word_);
        return *this;
    }
    ~TaskContexts() { delete more(); }
    size_t size() const { return more() ? more()->size() : word_ != 0; }
    CContext *front() const { return *begin(); }
    CContext *const *begin() const { return more() ? more()->data() : reinterpret_cast<CContext *const *>(&word_); }
    CContext *const *end() const { return begin() + size(); }
    void push_back(CContext *c)
    {
        if (word_ == 0) {
            word_ = reinterpret_cast<uintptr_t>(c);
            return;
        }
        if (!more()) {
            auto *list = new std::vector<CContext *>{reinterpret_cast<CContext *>(word_)};
            word_ = reinterpret_cast<uintptr_t>(list) | MORE;
        }
        more()->push_back(c);
    }
    void erase(const CContext *c)
    {
        if (std::vector<CContext *> *list = more())
            list->erase(std::remove(list->begin(), list->end(), c), list->end());
        else if (word_ == reinterpret_cast<uintptr_t>(c))
            word_ = 0;
    }

private:
    static constexpr uintptr_t MORE = 1;
    std::vector<CContext *> *more() const
    {
        return word_ & MORE ? reinterpret_cast<std::vector<CContext *> *>(word_ & ~MORE) : nullptr;
    }
    uintptr_t word_ = 0;    // the one context, or the list of more | MORE
};

// The task ids' contexts: lists that stay where they are once made, found
// through an index by the id's hash (open addressing): 24 bytes a task id,
// where a hash map of vectors took 80.
class TaskMap {
public:
    // The id's list, or null.
    const TaskContexts *find(unsigned taskId) const
    {
        if (index_.empty())
            return nullptr;
        for (size_t h = hashOf(taskId);; h = (h + 1) & (index_.size() - 1)) {
            const uint32_t k = index_[h];
            if (k == EMPTY)
                return nullptr;
            if (lists_[k].first == taskId)
                return &lists_[k].second;
        }
    }
    TaskContexts &operator[](unsigned taskId)
    {
        if (const TaskContexts *l = find(taskId))
            return const_cast<TaskContexts &>(*l);
        if (2 * (lists_.size() + 1) > index_.size())
            grow();
        lists_.emplace_back(taskId, TaskContexts());
        place((uint32_t)(lists_.size() - 1));
        return lists_.back().second;
    }

private:
    static constexpr uint32_t EMPTY = ~0u;
    size_t hashOf(unsigned taskId) const { return (size_t)(taskId * 0x9E3779B97F4A7C15ull >> 32) & (index_.size() - 1); }
    void place(uint32_t k)
    {
        size_t h = hashOf(lists_[k].first);
        while (index_[h] != EMPTY)
            h = (h + 1) & (index_.size() - 1);
        index_[h] = k;
    }
    void grow()
    {
        index_.assign(std::max<size_t>(64, 2 * index_.size()), EMPTY);
        for (uint32_t k = 0; k < lists_.size(); k++)
            place(k);
    }
    std::deque<std::pair<unsigned, TaskContexts>> lists_;
    std::vector<uint32_t> index_;
};

class PvParser : public CParser {
public:
    PvParser(CEventBase *base, FILE *dump) : base_(base), dump_(dump) {}

    ~PvParser() override
    {
        if (mode_ == WET)
            return;    // a worker's parser took no context on
        // The event base outlives the parser: its contexts forget our
        // records. (A record another parser gave a context is that live
        // parser's: each parser's ending makes its own forgotten.)
        for (size_t i = 0; i < base_->size(); i++) {
            CContext &c = (*base_)[(unsigned)i];
            const PvContext *p = (const PvContext *)c.parserState;
            if (p && p->index < pctx_.size() && &pctx_[p->index] == p)
                c.parserState = nullptr;
        }
    }

    int beginCollection() override
    {
        idle_ = contextAdd<FULL>("idle", NO_TASK, 256);
        dummy_ = contextAdd<FULL>("dummy", NO_TASK, 257);
        current_ = dummy_;
        return 0;
    }

    int endCollection() override
    {
        if (dummy_) {
            byTask_[dummy_->taskId].erase(dummy_);
            base_->contextDelete(dummy_);
            if (current_ == dummy_)
                current_ = nullptr;
            dummy_ = nullptr;
        }
        if (now_ != 0.0)
            base_->intervalSet(start_, now_);
        int unknown = 1;
        for (size_t i = 0; i < base_->size(); i++) {
            CContext &c = (*base_)[(unsigned)i];
            if (c.size() == 0) {
                // Its one event stands at the start, so it carries the
                // state of the start: the context's state now may come
                // from a switch whose events were still held at the end
                // (the idle context entered at the log's last record),
                // which would show it running all along. A context made
                // after the start had no state before it: 0.
                CEvent e(JV_EV_STATE, start_, 0, nullptr);
                const PvContext &p = pv<FULL>(&c);
                e.state = (uint8_t)(timed_ ? p.startState : p.state);
                base_->eventAdd(&c, e);
            }
            if (c.name.empty())
                c.name = "unknown" + std::to_string(unknown++);
        }
        return 0;
    }

    void parseOneEvent(unsigned short id, int hasTimeStamp, unsigned count, int nParams, unsigned *params) override
    {
        if (mode_ == DRY)
            parseOne<DRY>(id, hasTimeStamp, count, nParams, params);
        else
            parseOne<FULL>(id, hasTimeStamp, count, nParams, params);
    }

    unsigned numEvents() const override { return records_; }
    smart_ptr<CKernelInfo> kernelInfoGet() const override { return smart_ptr<CKernelInfo>(new PvKernelInfo); }

    bool bulkBegin(unsigned chunkRecords) override
    {
        if (dump_)
            return false;
        mode_ = DRY;
        chunkRecords_ = chunkRecords;
        stored_ = base_->numEvents();
        ivStart_ = base_->startTime();
        ivEnd_ = base_->endTime();
        chunkOpen(saveCore());
        return true;
    }

    void bulkRun(JvRun &run) override
    {
        if (run.swap)
            bulkLoop<true>(run);
        else
            bulkLoop<false>(run);
    }

    std::unique_ptr<CParserChunk> bulkCut() override
    {
        chunkClose(*chunkOwned_);
        chunk_ = nullptr;
        return std::move(chunkOwned_);
    }

    void bulkParse(CParserChunk &cp, const JvChunkInput &in, JvStaged &out) const override
    {
        PvChunk &chunk = static_cast<PvChunk &>(cp);
        PvParser w(base_, nullptr);
        w.mode_ = WET;
        w.restoreCore(chunk.start);
        w.startCheck();
        w.chunk_ = &chunk;
        w.out_ = &out;
        WetTables &t = wetTables;
        t.next(chunk.known.size());
        w.wet_ = &t;
        w.wetContexts_ = chunk.contexts;
        for (const PvChunk::Known &k : chunk.known) {
            if (k.index >= chunk.contexts)
                astray("a context read by a chunk is not among its contexts");
            WetTables::Entry &e = t.at(k.index);
            e.state.state = k.state;
            e.state.nest = k.nest;
            e.told = true;
        }
        unsigned strings = in.firstString;
        // The input's fields in the loop's own variables: the parse's
        // stores could reach in for all the compiler knows, which read each
        // again at every record.
        const unsigned char *const bytes = in.bytes;
        const size_t size = in.size;
        const uint32_t *const quick = in.quick;
        const bool swap = in.swap, endsInSwitch = in.endsInSwitch;
        for (size_t pos = 0; pos < size;) {
            const uint16_t id = jvRecordId(bytes + pos, swap);
            const uint32_t q = quick[id];
            if (q & JV_QUICK_KNOWN) [[likely]] {
                // A record without strings, as the one-thread load decodes
                // it: the fields in one copy of fixed size where the chunk
                // holds the bytes, the empty slots after them in another,
                // rather than a word and a test at a time.
                const unsigned recordSize = q & 0xffff;
                if (size - pos < recordSize)
                    astray("a chunk ends inside a record");
                const unsigned hasTime = (q & JV_QUICK_TIME) ? 1 : 0;
                const unsigned nParams = (q >> JV_QUICK_COUNT_SHIFT) & 0xff;
                const unsigned count = hasTime + nParams;
                uint32_t words[1 + 2 * JV_MAX_PARAMS];
                if (size - pos >= 2 + 4 * (1 + JV_MAX_PARAMS))
                    memcpy(words, bytes + pos + 2, 4 * (1 + JV_MAX_PARAMS));
                else
                    memcpy(words, bytes + pos + 2, 4 * count);
                if (swap)
                    for (unsigned k = 0; k < count; k++)
                        words[k] = __builtin_bswap32(words[k]);
                jvParamsClear(words + count);
                const unsigned stamp = count ? words[0] : 0;
                pos += recordSize;
                if (pos == size && endsInSwitch) {
                    w.eventStackFlush<WET>(hasTime ? w.timeStamp(stamp) : 0.0);
                    break;
                }
                if (!w.wetShortWay(id, hasTime, stamp, nParams, words + hasTime))
                    w.parseOne<WET>(id, (int)hasTime, stamp, (int)nParams, words + hasTime);
                continue;
            }
            if (!in.layouts[id].known)
                astray("a chunk holds a record of an unknown layout");
            JvRecord r;
            const size_t n = jvRecordDecode(bytes + pos, size - pos, in.layouts[id], swap, r,
                                            [&strings, &out](const unsigned char *bytes, unsigned length) {
                                                out.stringAdd(bytes, length);
                                                return strings++;
                                            });
            if (!n)
                astray("a chunk ends inside a record");
            pos += n;
            if (pos == size && endsInSwitch) {
                // Of the switch that ends the chunk, its storing of the
                // held events (the next chunk does the rest).
                w.eventStackFlush<WET>(r.hasTimeStamp ? w.timeStamp(r.timeStamp) : 0.0);
                break;
            }
            w.parseOne<WET>(r.id, r.hasTimeStamp, r.timeStamp, r.nParams, r.params);
        }
        if (w.choice_ != chunk.choices.size)
            astray("a chunk took fewer choices than the loading thread made");
        if (!(w.saveCore() == chunk.end) || w.stored_ != chunk.stored)
            astray("a chunk ends in another state than the loading thread's");
        for (const PvChunk::Known &k : chunk.after) {
            const PvContext &c = t.at(k.index).state;
            if (c.state != k.state || c.nest != k.nest)
                astray("a chunk ends with a context in another state than the loading thread's");
        }
        if (in.endsInSwitch && (w.held_ || w.stack_.size()))
            astray("a chunk holds events at its end");
        chunk.held.assign(w.cache_.begin(), w.cache_.begin() + (long)w.held_);
        for (size_t i = 0; i < w.stack_.size(); i++)
            chunk.stack.push_back(w.stack_.at(i));
        chunk.parsed = true;
    }

    void bulkEnd(CParserChunk *last) override
    {
        mode_ = FULL;
        chunk_ = nullptr;
        chunkOwned_.reset();
        base_->intervalRestore(ivStart_, ivEnd_);
        // The parser is back to one record at a time, also when a check
        // fails.
        const bool counted = stored_ == base_->numEvents();
        const size_t stacked = dryStack_.size();
        dryStack_.clear();
        stack_.clear();
        if (!last)
            held_ = 0;
        if (!counted)
            astray("the events stored are not those counted");
        if (!last)
            return;
        const PvChunk &c = static_cast<const PvChunk &>(*last);
        if (!c.parsed || c.held.size() != held_ || c.stack.size() != stacked)
            astray("the events held at the end are not those counted");
        if (cache_.size() < held_)
            cache_.resize(held_);
        std::copy(c.held.begin(), c.held.end(), cache_.begin());
        for (const estack_item &item : c.stack)
            stack_.push(item.event, item.taskId);
    }

private:
    // The loop of the loading thread's parse. The held records are only
    // counted and timed, the commonest other kinds go the short ways below,
    // the rest through the parser's code in its DRY mode. What every record
    // changes (the time, the interval's end, the records taken, the events
    // held and the room before the held events' limit) lives in the loop's
    // own variables: the parser's copies are brought up to date (out) before
    // the calls that read them or may refuse a record, and read back (in)
    // after. The short ways read none of them but the events held, brought
    // up to date before them, and refuse nothing (they fail only when memory
    // does, which fails the load).
    //
    // The time is not made at every record. While the counts of the records
    // rise within the period (the usual case, between two switches as
    // across them), timeStamp would take none of its rare turns and would
    // give each record ((rollovers * period) + count) * secsPerTick, which
    // rises with the count: no record's time falls below the one before it
    // (so no wrap is found), and the interval's end is the last record's
    // time. The loop then keeps only the last count (lazy) and makes the
    // time, bit for bit timeStamp's, when something reads it (made) or a
    // count falls or reaches the period, which go timeStamp's way.
    // A chunk ends at the first switch after it read this many contexts
    // (cutAfter_):
    // its events are kept in runs, one a context, until they are stored,
    // and a log that makes a new context at every switch would otherwise
    // have a few megabytes of runs in each chunk on its way.
    static constexpr size_t CHUNK_CONTEXTS = 2048;

    template <bool Swap> void bulkLoop(JvRun &run)
    {
        const unsigned char *const buf = run.bytes;
        const size_t size = run.size;
        const uint32_t *const quick = run.quick;
        size_t pos = run.pos, start = run.recordStart;
        unsigned long taken = 0, strings = 0;
        unsigned long since0 = sinceCut_;    // the records since the chunk began, less those taken
        const double period = period_, perTick = secsPerTick_;
        // A count from limit on takes the period's turn: a whole count is
        // below the period when it is below the period's ceiling, so the
        // lazy time's test is made on the counts themselves, not on their
        // conversions.
        const uint64_t limit = period > 0 && period < 0x1p40 ? (uint64_t)std::ceil(period) : UINT64_MAX;
        double now = now_;
        double rolled = (double)rollovers_ * period;
        double ivEnd = ivEnd_;
        bool noneStored = stored_ == 0;
        unsigned long held = 0;    // held since held_ was brought up to date
        // The events that may be held before the limit, from where held_
        // was brought up to date (held is 0 wherever room is set).
        long room = (long)HELD_EVENTS_LIMIT - (long)(held_ + dryStack_.size());
        bool lazy = false;    // the time is (rolled + lastCount) * perTick, not made yet
        uint32_t lastCount = 0;
        auto word = [](const unsigned char *q) __attribute__((always_inline)) {
            uint32_t v;
            memcpy(&v, q, 4);
            return Swap ? __builtin_bswap32(v) : v;
        };
        // The time and the interval's end as the records so far left them.
        auto made = [&]() __attribute__((always_inline)) {
            if (lazy) {
                now = (rolled + (double)lastCount) * perTick;
                ivEnd = std::max(now, ivEnd);
                lazy = false;
            }
        };
        bool slow = false;    // the record's time took timeStamp's rare turns
        // As timeStamp: its rare turns (a rollover, a wrap, the first time)
        // by timeStamp itself.
        auto stamp = [&](unsigned count) __attribute__((always_inline)) {
            const double t = count;
            if (lazy) {
                if (count >= lastCount && count < limit) [[likely]] {
                    lastCount = count;
                    return;
                }
                made();
            }
            double secs = (rolled + t) * perTick;
            if ((period > 0 && t >= period) || secs < now || now == 0.0) [[unlikely]] {
                now_ = now;
                secs = timeStamp(count);
                rolled = (double)rollovers_ * period;
                slow = true;
            } else if (!noneStored && secs != 0.0) {
                // The interval's end moves as span would move it; from
                // here on the time rises with the counts.
                ivEnd = std::max(secs, ivEnd);
                lazy = true;
                lastCount = count;
            }
            now = secs;
        };
        // As interval<DRY>, after the record: while events are stored and
        // the start stays, only the end moves.
        auto span = [&]() __attribute__((always_inline)) {
            if (lazy)
                return;
            if (noneStored || slow) [[unlikely]] {
                now_ = now;
                ivEnd_ = ivEnd;
                interval<DRY>();
                ivEnd = ivEnd_;
                slow = false;
            } else {
                ivEnd = std::max(now, ivEnd);
            }
        };
        // The events held brought up to date, before a short way's call.
        auto hold = [&]() __attribute__((always_inline)) {
            held_ += held;
            held = 0;
        };
        // One more event held (the parser's short way for the commonest
        // records), then the interval.
        auto oneHeld = [&]() __attribute__((always_inline)) {
            if ((long)++held > room) [[unlikely]] {
                hold();
                made();
                eventStackFlush<DRY>(now);
                noneStored = stored_ == 0;
                room = (long)HELD_EVENTS_LIMIT - (long)(held_ + dryStack_.size());
            }
            span();
        };
        auto out = [&]() __attribute__((always_inline)) {
            made();
            hold();
            now_ = now;
            ivEnd_ = ivEnd;
            sinceCut_ = since0 + taken;
            since0 = sinceCut_;
            records_ += (unsigned)taken;
            run.pos = pos;
            run.recordStart = start;
            run.records += taken;
            run.strings += strings;
            taken = 0;
            strings = 0;
        };
        for (;;) {
            if (size - pos < 2)
                break;
            const uint16_t id = jvRecordId(buf + pos, Swap);
            const uint32_t q = quick[id];
            const unsigned fixedSize = q & 0xffff;
            const DryKind kind = (DryKind)dryKinds.kind[id];
            if (!(q & JV_QUICK_KNOWN)) {
                // A held record with strings (a user event): its strings
                // count, the workers keep them.
                const record_layout &l = run.layouts[id];
                if (kind != K_HELD || !l.known || !l.strings)
                    break;
                const size_t n = jvRecordSize(buf + pos, size - pos, l, Swap);
                if (!n)
                    break;
                start = pos;
                pos += n;
                taken++;
                strings += l.strings;
                if (l.hasTimeStamp)
                    stamp(word(buf + start + 2));
                oneHeld();
                continue;
            }
            if (size - pos < fixedSize)
                break;
            const bool hasTime = (q & JV_QUICK_TIME) != 0;
            start = pos;
            pos += fixedSize;
            taken++;
            const unsigned char *f = buf + start + 2;
            if (kind == K_HELD) {
                if (hasTime)
                    stamp(word(f));
                oneHeld();
                continue;
            }
            const unsigned nParams = (q >> JV_QUICK_COUNT_SHIFT) & 0xff;
            const bool cut = kind == K_SWITCH && since0 + taken > cutAfter_;
            // The commonest kinds the short way, with the parser's own
            // effects in its own order (a record that would be refused goes
            // the parser's way, which refuses it the same). They read the
            // first two parameters at most, and a stacked event the one it
            // is matched by.
            if (hasTime && nParams < JV_MAX_PARAMS && !cut) {
                auto param = [&](unsigned k) { return k < nParams ? word(f + 4 * (1 + k)) : JV_NO_VALUE; };
                const uint32_t ts = word(f);
                bool done = true;
                hold();
                switch (kind) {
                case K_STACKED: {
                    stamp(ts);
                    const int k = matchIndex(id);
                    dryStack(id, k >= 0 ? param((unsigned)k) : JV_NO_VALUE);
                    break;
                }
                case K_TASK_STATE:
                    stamp(ts);
                    dryTaskState(id, param(0), param(1));
                    break;
                case K_INT:
                    if (intDepth_ + 1 >= INT_STACK_SIZE) {
                        done = false;
                        break;
                    }
                    stamp(ts);
                    dryPreempt(id, param(0), param(1));
                    break;
                case K_EXIT:
                    stamp(ts);
                    dryIntExit();
                    break;
                case K_LOCK:
                case K_UNLOCK:
                    stamp(ts);
                    dryLock(kind == K_LOCK);
                    break;
                case K_SWITCH:
                    stamp(ts);
                    eventStackFlush<DRY>(now);
                    dryPreempt(id, param(0), param(1));
                    break;
                default:
                    done = false;
                    break;
                }
                if (done) {
                    noneStored = stored_ == 0;
                    room = (long)HELD_EVENTS_LIMIT - (long)(held_ + dryStack_.size());
                    span();
                    continue;
                }
            }
            uint32_t params[JV_MAX_PARAMS];
            jvParamsClear(params);
            for (unsigned k = 0; k < nParams; k++)
                params[k] = word(f + 4 * (hasTime + k));
            const uint32_t ts = hasTime ? word(f) : nParams ? params[0] : 0;
            out();
            if (cut) {
                // A chunk ends here: the switch stores what is held, and
                // the next chunk begins with the switch itself, in the
                // state before it (with nothing held).
                const PvCore before = saveCore();
                const double t = hasTime ? timeStamp(ts) : 0.0;
                eventStackFlush<DRY>(t);
                run.ended = chunkOpen(before);
                parseRecord<DRY>(id, t, (int)nParams, params);
                return;
            }
            // The parser's own way, its state the parser's own meanwhile.
            const double t = hasTime ? timeStamp(ts) : 0.0;
            parseRecord<DRY>(id, t, (int)nParams, params);
            now = now_;
            rolled = (double)rollovers_ * period;
            ivEnd = ivEnd_;
            noneStored = stored_ == 0;
            room = (long)HELD_EVENTS_LIMIT - (long)(held_ + dryStack_.size());
            if (period != period_ || perTick != secsPerTick_)
                return;    // a new time base: the loop starts again with it
        }
        out();
    }

    // The loading thread's parse of the commonest kinds, each as the
    // parser's own code in its DRY mode would (for records it does not
    // refuse): the same contexts told, found and made, the same states, the
    // same stack and the same events held and stored, none of them made.
    PvContext &dpv(CContext *c)
    {
        PvContext &p = *(PvContext *)c->parserState;    // a context of this parse: it has one
        if (p.chunk != chunkNo_) [[unlikely]]
            tell(p);
        return p;
    }

    // One more event held (eventAddCache).
    void dryHold()
    {
        held_++;
        if (held_ + dryStack_.size() > HELD_EVENTS_LIMIT) [[unlikely]]
            eventStackFlush<DRY>(now_);
    }

    // A stacked level-1 event (processLevel1Event): on the stack for the
    // running context, whose state its parse on a worker reads.
    // The key is the parameter it is matched by (JV_NO_VALUE when it has
    // none or the record does not hold it).
    void dryStack(unsigned id, uint32_t key)
    {
        dryStack_.push(id, current_->taskId, key);
        if (held_ + dryStack_.size() > HELD_EVENTS_LIMIT) [[unlikely]]
            eventStackFlush<DRY>(now_);
    }

    // 600 to 603 (processLevel2Event).
    // This and dryPreempt are inline in the loop: as calls, the registers
    // each saved and restored were a fifth of their own instructions
    // (some 20 a call of some 90), on the load's sequential part.
    [[gnu::always_inline]] void dryTaskState(unsigned id, uint32_t p0, uint32_t p1)
    {
        const TaskStateRule &r = taskStateRules[id - 600];
        if (CContext *c = contextFind<DRY>(p0, false)) {
            PvContext &p = dpv(c);
            p.state = (p.state & ~r.mask) | (r.bits & r.mask);
        }
        // The state change (whose state only a worker makes) goes on the
        // stack, and the level-1 event it completes above it (the search
        // cannot find the state change, of another type).
        const int i = dryStack_.findEventByType(r.level1, r.paramIndex, p0);
        if (i >= 0) {
            dryStack_.pushUnderMoved(JV_EV_STATE, p0, 0, i);
        } else {
            dryStack_.push(JV_EV_STATE, p0, 0);
            CEvent e(r.level1, 0.0, r.count, nullptr);
            e.params[r.paramIndex] = p0;
            if (id == 600)
                e.params[3] = p1;
            pushForCurrent<DRY>(e);
        }
    }

    // A switch or an interrupt's entry (processPreemptionEvent).
    [[gnu::always_inline]] void dryPreempt(unsigned id, uint32_t tid, uint32_t prio)
    {
        PvContext &cur = dpv(current_);
        if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED || id == EV_IDLE)
            leftPending(cur);
        cur.state &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        if (current_ != dummy_)
            dryHold();
        CContext *next;
        if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED) {
            next = contextFind<DRY>(tid, false);
            if (!next) {
                next = contextAdd<DRY>("", tid, (int)prio);
            } else if (next->priority == -1) {
                next->priority = (int)prio;
                prioritySets_++;
                base_->contextsSort();
            }
            if (id == EV_DISPATCH_PENDED)
                dpv(next).state |= ST_PENDED;
            else
                dpv(next).state &= ~ST_PENDED;
        } else if (id == EV_IDLE) {
            next = idle_;
        } else {
            intStack_[++intDepth_] = current_;
            next = interruptContextFind<DRY>(id - EV_INT_FIRST);
        }
        current_ = next;
        running(dpv(next));
        dryHold();
    }

    // An interrupt's exit (processIntExitEvent).
    void dryIntExit()
    {
        if (intDepth_ < 0)
            return;
        dpv(current_).state &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        CContext *back = intStack_[intDepth_--];
        dryHold();
        current_ = back;
        resumed(dpv(back));
        dryHold();
    }

    void dryLock(bool lock)
    {
        lockCount(dpv(current_), lock);
        dryHold();
    }

    // A lock (or an unlock) of the running context: its lock count, and its
    // locked bit while the count is above zero.
    [[gnu::always_inline]] static void lockCount(PvContext &p, bool lock)
    {
        if (lock) {
            if (++p.nest == 1)
                p.state |= ST_LOCKED;
        } else if (p.nest <= 1) {
            p.nest = 0;
            p.state &= ~ST_LOCKED;
        } else {
            p.nest--;
        }
    }

    // A worker's parse of the task states, the stacked level-1 events and
    // the locks, as the parser's own code in its WET mode would (the same
    // choices taken, states, stack and events held), each event made where
    // it is kept: through the parser's general way each was made, then
    // copied into its place, and a task state's change was pushed and then
    // swapped with the level-1 event it goes under, copies that read back
    // whole what was just stored field by field. Answers whether the
    // record went this way.
    [[gnu::always_inline]] bool wetShortWay(unsigned id, unsigned hasTime, unsigned count, unsigned nParams,
                                            const uint32_t *params)
    {
        const bool taskState = id - 600u < 4u;
        const bool stacked = stackedLevel1(id);
        const bool lock = id == EV_LOCK || id == EV_UNLOCK;
        if (!(taskState || stacked || lock)) {
            if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED || id == EV_IDLE ||
                id - EV_INT_EXIT <= EV_INT_LAST - EV_INT_EXIT)
                return wetPreempt(id, hasTime, count, nParams, params);
            return false;
        }
        const double t = hasTime ? timeStamp(count) : 0.0;
        const uint8_t n = (uint8_t)std::min<unsigned>(nParams, JV_MAX_PARAMS);
        auto make = [&](CEvent &e, uint32_t state) __attribute__((always_inline)) {
            e.type = (uint16_t)id;
            e.time = t;
            e.nParams = n;
            memcpy(e.params, params, sizeof e.params);    // the empty slots too
            e.state = (uint8_t)(state & 0xff);
        };
        if (taskState) {
            wetTaskState(id, params[0], params[1]);
            return true;
        }
        if (stacked) {
            // processLevel1Event's pushForCurrent.
            const uint32_t state = stateOf<WET>(current_);
            make(stack_.pushInPlace(current_->taskId), state);
        } else {
            PvContext &p = pv<WET>(current_);
            lockCount(p, id == EV_LOCK);
            make(holdSlot<WET>(current_).event, p.state);
        }
        if (held_ + stack_.size() > HELD_EVENTS_LIMIT) [[unlikely]]
            eventStackFlush<WET>(now_);
        return true;
    }

    // A switch, an interrupt's entry or its exit on a worker, as parserMain,
    // processPreemptionEvent and processIntExitEvent: the record is held
    // with the peer's number in its first parameter, made in its slot
    // rather than in a copy of the event first (whose parameters the copy
    // into the slot read back whole). A record those would refuse (no
    // parameter free for the peer, interrupts nested too deep) goes their
    // way, before anything is changed.
    [[gnu::noinline]] bool wetPreempt(unsigned id, unsigned hasTime, unsigned count, unsigned nParams,
                                      const uint32_t *params)
    {
        const unsigned n = std::min<unsigned>(nParams, JV_MAX_PARAMS);
        const bool exit = id == EV_INT_EXIT || id == EV_INT_EXIT_SWITCH;
        if (n >= JV_MAX_PARAMS || (id >= EV_INT_FIRST && intDepth_ + 1 >= INT_STACK_SIZE))
            return false;
        const double t = hasTime ? timeStamp(count) : 0.0;
        auto held = [&](CContext *c, unsigned peer) {
            CEvent &e = holdSlot<WET>(c).event;
            e.type = (uint16_t)id;
            e.time = t;
            e.nParams = (uint8_t)(n + 1);
            memcpy(e.params, params, sizeof e.params);    // the empty slots too
            e.params[0] = peer;
            e.state = (uint8_t)(stateOf<WET>(c) & 0xff);
            if (held_ + stack_.size() > HELD_EVENTS_LIMIT) [[unlikely]]
                eventStackFlush<WET>(now_);
        };
        if (exit) {
            if (intDepth_ < 0)
                return true;
            stateOf<WET>(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
            CContext *back = intStack_[intDepth_--];
            held(current_, back->uniqueId());
            current_ = back;
            resumed(pv<WET>(back));
            stateChangeCache<WET>(back, t);
            return true;
        }
        const bool toTask = id == EV_DISPATCH || id == EV_DISPATCH_PENDED;
        if (toTask || id == EV_IDLE) {
            eventStackFlush<WET>(t);
            leftPending(pv<WET>(current_));
        }
        const unsigned peer = current_->uniqueId();
        stateOf<WET>(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        if (current_ != dummy_)
            stateChangeCache<WET>(current_, t);
        CContext *next;
        if (toTask) {
            const unsigned tid = params[0];
            next = contextFind<WET>(tid, false);
            if (!next)
                next = contextAdd<WET>("", tid, (int)params[1]);
            if (id == EV_DISPATCH_PENDED)
                stateOf<WET>(next) |= ST_PENDED;
            else
                stateOf<WET>(next) &= ~ST_PENDED;
        } else if (id == EV_IDLE) {
            next = idle_;
        } else {
            intStack_[++intDepth_] = current_;
            next = interruptContextFind<WET>(id - EV_INT_FIRST);
        }
        current_ = next;
        running(pv<WET>(next));
        held(next, peer);
        return true;
    }

    // A task state on a worker, as processLevel2Event's change and
    // level1EventMatchByType. A call of its own, which keeps the worker's
    // loop smaller: inline, the instructions were the same (2.385 against
    // 2.389 G for a 40 MiB log on four workers).
    [[gnu::noinline]] void wetTaskState(unsigned id, uint32_t p0, uint32_t p1)
    {
        const TaskStateRule &r = taskStateRules[id - 600];
        uint32_t s = r.mask & r.bits;
        if (CContext *c = contextFind<WET>(p0, false)) {
            uint32_t &st = stateOf<WET>(c);
            st = (st & ~r.mask) | (r.bits & r.mask);
            s = st;
        }
        const uint8_t state = (uint8_t)((s | r.extra) & 0x7f);
        const int i = stack_.findEventByType(r.level1, r.paramIndex, p0);
        if (i >= 0) {
            stack_.pushStateUnderMoved(state, p0, i);
        } else {
            CEvent sc(JV_EV_STATE, 0.0, 0, nullptr);
            sc.state = state;
            stack_.push(sc, p0);
            CEvent e(r.level1, 0.0, r.count, nullptr);
            e.params[r.paramIndex] = p0;
            if (id == 600)
                e.params[3] = p1;
            pushForCurrent<WET>(e);
        }
    }

    template <Mode M> void parseOne(unsigned short id, int hasTimeStamp, unsigned count, int nParams, unsigned *params)
    {
        // The counts only the loading thread reads (a worker's parser is
        // the chunk's own).
        if constexpr (M != WET) {
            records_++;
            sinceCut_++;
        }
        double t = hasTimeStamp ? timeStamp(count) : 0.0;
        if ((M == WET || !dump_) && heldAsTheyCome(id)) {    // a worker dumps nothing
            // The commonest records: held for the running context as they
            // come, made in place, with nothing else to do. This path is
            // kept small; the others are a call of their own.
            if constexpr (M == DRY) {
                held_++;
            } else {
                CEvent &ev = holdSlot<M>(current_).event;
                ev.type = id;
                ev.time = t;
                ev.nParams = (uint8_t)std::clamp(nParams, 0, JV_MAX_PARAMS);
                memcpy(ev.params, params, sizeof ev.params);    // the empty slots too
                ev.state = (uint8_t)(stateOf<M>(current_) & 0xff);
            }
            if (held_ + stk<M>().size() > HELD_EVENTS_LIMIT) [[unlikely]]
                eventStackFlush<M>(now_);
            interval<M>();
            return;
        }
        parseRecord<M>(id, t, nParams, params);
    }

    template <Mode M> [[gnu::noinline]] void parseRecord(unsigned short id, double t, int nParams, unsigned *params)
    {
        CEvent e;
        e.type = id;
        e.time = t;
        e.nParams = (uint8_t)std::clamp(nParams, 0, JV_MAX_PARAMS);
        memcpy(e.params, params, sizeof e.params);    // the empty slots too
        if constexpr (M == FULL) {
            if (dump_ && verbosityAllows(id)) {
                std::string line =
                    base_->eventAsString(id, t, current_ ? stateOf<M>(current_) & 0xff : 0, params, nullptr, 1);
                line += "\n";
                fwrite(line.data(), 1, line.size(), dump_);
            }
        }
        parserMain<M>(e);
    }

    bool verbosityAllows(unsigned id) const
    {
        int v = base_->verbosity();
        if (id <= EV_CONTROL_LAST)
            return v >= 1;
        if (id <= EV_INT_LAST)
            return v >= 2;
        if (id <= EV_LEVEL2_LAST)
            return v >= 3;
        return v >= 4;
    }

    // The parser's record of a context; contexts of other logs get one too.
    // A worker has the states of its chunk's contexts; the loading thread's
    // parse tells each chunk those it reads.
    template <Mode M> PvContext &pv(CContext *c)
    {
        if constexpr (M == WET) {
            return chunkState(c);
        } else {
            if (!c->parserState) [[unlikely]]
                adopt(c);
            PvContext &p = *(PvContext *)c->parserState;
            if constexpr (M == DRY) {
                if (p.chunk != chunkNo_) [[unlikely]]
                    tell(p);
            }
            return p;
        }
    }
    template <Mode M> uint32_t &stateOf(CContext *c) { return pv<M>(c).state; }

    // The event stack: the loading thread's parse keeps its own kind.
    template <Mode M> auto &stk()
    {
        if constexpr (M == DRY)
            return dryStack_;
        else
            return stack_;
    }

    [[gnu::noinline]] void adopt(CContext *c)
    {
        pctx_.emplace_back();
        pctx_.back().index = (uint32_t)(pctx_.size() - 1);
        c->parserNumber = pctx_.back().index;
        c->parserState = &pctx_.back();
    }

    [[gnu::noinline]] void tell(PvContext &p)
    {
        chunk_->known.push_back(PvChunk::Known{p.index, p.state, p.nest});
        p.chunk = chunkNo_;
        if (chunk_->known.size() == CHUNK_CONTEXTS)
            cutAfter_ = 0;    // at the next switch
    }

    // A context's number (the loading thread gave it before the worker's
    // chunk was handed over, and never changes it). Read from the context,
    // never from the loading thread's record of it, whose line that
    // thread writes all the time: a worker's read there would cost the
    // loading thread a miss at its next write (the load's sequential part).
    // The last context's entry is kept: a context's events come in runs
    // (those of the running task between two switches), and the table's
    // lookup by hash for each was a tenth of a parallel load's processor
    // time.
    WetTables::Entry &entryOf(const CContext *c) const
    {
        if (c == lastWet_) [[likely]]
            return *lastEntry_;
        const uint32_t i = c->parserNumber;
        if (i >= wetContexts_) [[unlikely]]
            astray("a chunk reads a context made after it");
        WetTables::Entry &e = wet_->at(i);
        lastWet_ = c;
        lastEntry_ = &e;
        return e;
    }

    PvContext &chunkState(const CContext *c)
    {
        WetTables::Entry &e = entryOf(c);
        if (!e.told) [[unlikely]]
            astray("a chunk reads a context it was not told of");
        return e.state;
    }

    // The loading thread's choices, in turn: noted there, taken on a worker.
    [[gnu::always_inline]] void note(uintptr_t v) { chunk_->choices.push(v); }
    uintptr_t take()
    {
        if (choice_ >= chunk_->choices.size) [[unlikely]]
            astray("a chunk takes more choices than the loading thread made");
        return chunk_->choices.at[choice_++];
    }
    // A context taken (none only where a search may find none): a worker
    // that is not where the loading thread was (a wrong start, a choice out
    // of turn) reads what is there as a context only when it is one.
    CContext *takeContext(bool mayBeNone)
    {
        const uintptr_t v = take();
        if ((v & 1) || (!v && !mayBeNone)) [[unlikely]]
            astray("a chunk takes another choice than the loading thread made");
        return (CContext *)v;
    }
    uintptr_t takeName()
    {
        const uintptr_t v = take();
        if (!(v & 1)) [[unlikely]]
            astray("a chunk takes another choice than the loading thread made");
        return v >> 1;
    }

    // The contexts a worker's start names are contexts, and its interrupts
    // fit their stack: the state a chunk begins with is the loading
    // thread's, but the parse must not read through a wrong one (its
    // contexts are checked against the chunk's as they are read).
    void startCheck() const
    {
        bool whole = current_ && idle_ && intDepth_ >= -1 && intDepth_ < INT_STACK_SIZE;
        for (int k = 0; whole && k <= intDepth_; k++)
            whole = intStack_[k] != nullptr;
        if (!whole)
            astray("a chunk begins in a state no parse leaves");
    }

    // What a worker checks where the chunk ends.
    void chunkClose(PvChunk &c)
    {
        c.contexts = (uint32_t)pctx_.size();
        c.end = saveCore();
        c.stored = stored_ - storedAtOpen_;
        c.after.reserve(c.known.size());
        for (const PvChunk::Known &k : c.known) {
            const PvContext &p = pctx_[k.index];
            c.after.push_back(PvChunk::Known{k.index, p.state, p.nest});
        }
    }

    // Ends the chunk being parsed (if any) and opens the next, which begins
    // in state core; answers the one ended.
    std::unique_ptr<CParserChunk> chunkOpen(const PvCore &core)
    {
        std::unique_ptr<PvChunk> done = std::move(chunkOwned_);
        if (done)
            chunkClose(*done);
        chunkOwned_ = std::make_unique<PvChunk>();
        chunkOwned_->start = core;
        // Room for what a chunk of the usual records notes.
        chunkOwned_->choices.grow(std::min<unsigned long>(chunkRecords_, 1ul << 16) / 2 + 16);
        chunkOwned_->known.reserve(64);
        chunk_ = chunkOwned_.get();
        chunkNo_++;
        sinceCut_ = 0;
        cutAfter_ = chunkRecords_;
        storedAtOpen_ = stored_;
        pv<DRY>(current_);    // a held record's parse reads its state
        return done;
    }

    PvCore saveCore() const
    {
        PvCore c;
        c.pending = pending_;
        c.intDepth = intDepth_;
        std::copy(std::begin(intStack_), std::end(intStack_), c.intStack);
        c.current = current_;
        c.dummy = dummy_;
        c.idle = idle_;
        c.rollovers = rollovers_;
        c.rollSeen = rollSeen_;
        c.noRolloverEvents = noRolloverEvents_;
        c.period = period_;
        c.secsPerTick = secsPerTick_;
        c.now = now_;
        c.start = start_;
        c.thin = thin_;
        c.f615 = f615_;
        c.f609 = f609_;
        return c;
    }

    void restoreCore(const PvCore &c)
    {
        pending_ = c.pending;
        intDepth_ = c.intDepth;
        std::copy(std::begin(c.intStack), std::end(c.intStack), intStack_);
        current_ = c.current;
        dummy_ = c.dummy;
        idle_ = c.idle;
        rollovers_ = c.rollovers;
        rollSeen_ = c.rollSeen;
        noRolloverEvents_ = c.noRolloverEvents;
        period_ = c.period;
        rolledSet();
        secsPerTick_ = c.secsPerTick;
        now_ = c.now;
        start_ = c.start;
        thin_ = c.thin;
        f615_ = c.f615;
        f609_ = c.f609;
    }

    // An event stored: into the base; on a worker into its context's run;
    // on the loading thread of a parallel load only counted.
    template <Mode M> void put(CContext *c, const CEvent &e)
    {
        if constexpr (M == FULL) {
            base_->eventAdd(c, e);
        } else if constexpr (M == WET) {
            out_->add(runFor(c), e, secsPerTick_);
            stored_++;
        } else {
            stored_++;
        }
    }

    // WET: the run of c's events in out_. The held events a switch stores
    // are mostly the running task's, one after another: the run they go to
    // is kept, so that each goes into its block without the walk from the
    // context's entry through the run's number to the run.
    //
    // The events a switch stores change context about once in two (the
    // task it leaves, an interrupt's events, the tasks its stacked events
    // name), among the few dozen contexts a chunk reads: the run numbers
    // of the contexts found last are kept by a hash of the context, which
    // spares the lookup of the context's entry at most changes.
    JvStaged::Run &runFor(CContext *c)
    {
        if (c != runOf_) [[unlikely]] {
            RunSlot &k = runSlots_[(reinterpret_cast<uintptr_t>(c) * 0x9E3779B97F4A7C15ull) >> (64 - RUN_SLOT_BITS)];
            if (k.context != c) [[unlikely]] {
                WetTables::Entry &t = entryOf(c);
                if (t.run < 0)
                    t.run = (int)out_->open(c);    // may move the runs
                k = RunSlot{c, (unsigned)t.run};
            }
            runOf_ = c;
            run_ = &out_->runAt(k.run);
        }
        return *run_;
    }

    // The base's interval after a record: as it is, or on the loading
    // thread of a parallel load as CEventBase::intervalSet would leave it
    // with the events stored so far.
    template <Mode M> void interval()
    {
        // The untimed start of a log (its time base, names, the running
        // task) has no time yet: taken as 0.0 it would pull the start of
        // a base that holds a log already back to zero.
        if (now_ == 0.0)
            return;
        if constexpr (M == FULL) {
            base_->intervalSet(start_, now_);
        } else if constexpr (M == DRY) {
            if (stored_ == 0) {
                ivStart_ = start_;
                ivEnd_ = now_;
            } else {
                ivStart_ = std::min(start_, ivStart_);
                ivEnd_ = std::max(now_, ivEnd_);
            }
        }
    }

    double timeStamp(unsigned count)
    {
        double t = count;
        // A count is never below zero: a period of zero or less (none)
        // passes the first test, which refuses the usual record alone.
        if (t >= period_ && period_ > 0) [[unlikely]] {
            t = count - period_;
            if (!rollSeen_) {
                rollSeen_ = true;
                rollovers_++;
                rolledSet();
            }
        }
        double secs = (rolled_ + t) * secsPerTick_;
        // Both tests below in one for the usual record (after the first,
        // its time not below the last).
        if (!(secs >= now_ && now_ > 0.0)) [[unlikely]] {
            if (secs < now_) {
                // The counter wrapped without a rollover event.
                rollSeen_ = true;
                rollovers_++;
                rolledSet();
                secs = (rolled_ + t) * secsPerTick_;
            }
            if (now_ == 0.0) {
                start_ = secs;
                if (secs != 0.0)
                    timeBegins();
            }
        }
        now_ = secs;
        return secs;
    }

    // The log's untimed start (time bases, names, the running task) is
    // over: every context's state so far is what held at the start time.
    // A worker's parse starts later in the log and keeps no contexts.
    void timeBegins()
    {
        if (mode_ == WET || timed_)
            return;
        timed_ = true;
        for (PvContext &p : pctx_)
            p.startState = p.state;
    }

    // The periods the rollovers so far make, kept with them: a record's
    // time is made of it (the product of the two for each was a few of its
    // instructions).
    void rolledSet() { rolled_ = (double)rollovers_ * period_; }

    std::string suffixed(const std::string &name) const
    {
        int log = base_->currentLogIndex();
        return log == 0 || name.empty() ? name : name + "." + std::to_string(log);
    }

    template <Mode M> CContext *contextAdd(const std::string &name, unsigned taskId, int priority)
    {
        if constexpr (M == WET) {
            (void)name, (void)taskId, (void)priority;
            return takeContext(false);
        } else {
            CContext *c = contextMake(name, taskId, priority);
            if constexpr (M == DRY)
                note((uintptr_t)c);
            return c;
        }
    }

    CContext *contextMake(const std::string &name, unsigned taskId, int priority)
    {
        CContext *c = base_->contextAdd(suffixed(name), taskId, priority, (int)processors_[base_->currentLogIndex()]);
        c->superseded = 0;
        adopt(c);
        byTask_[taskId].push_back(c);
        made_++;
        return c;
    }

    template <Mode M> [[gnu::always_inline]] CContext *contextFind(unsigned taskId, bool includeDeleted)
    {
        if constexpr (M == WET) {
            (void)taskId, (void)includeDeleted;
            return takeContext(true);
        } else {
            CContext *c = contextSearch<M>(taskId, includeDeleted);
            if constexpr (M == DRY)
                note((uintptr_t)c);
            return c;
        }
    }

    static constexpr unsigned TASK_SLOT_BITS = 10;
    struct TaskSlot {
        unsigned taskId = 0;
        const TaskContexts *list = nullptr;
        unsigned long made = ~0ul;    // contexts made when the slot was last looked at
        CContext *sole = nullptr;     // soleCandidate
        PvContext *soleState = nullptr;
    };

    // The contexts of this log with the task id (a list that stays where it
    // is once made), remembered by the id's hash for the next time.
    // A task id without contexts is remembered as such until the parser
    // makes a context.
    // The slot looked at since the parser last made a context is taken in
    // place (the loading thread's pass finds a context at most switches).
    [[gnu::always_inline]] TaskSlot &withTask(unsigned taskId)
    {
        TaskSlot &s = taskSlots_[(taskId * 0x9E3779B1u) >> (32 - TASK_SLOT_BITS)];
        if (s.taskId == taskId && s.made == made_) [[likely]]
            return s;
        return withTaskLook(s, taskId);
    }
    [[gnu::noinline]] TaskSlot &withTaskLook(TaskSlot &s, unsigned taskId)
    {
        if (s.taskId == taskId && s.list) {
            soleCandidate(s);
            return s;
        }
        s.taskId = taskId;
        s.list = byTask_.find(taskId);
        soleCandidate(s);
        return s;
    }

    // A task id's one context, while it is the only candidate (contexts
    // are superseded only as the parser makes the next one, which makes
    // the slot look again), and its record.
    void soleCandidate(TaskSlot &s)
    {
        s.made = made_;
        s.sole = nullptr;
        s.soleState = nullptr;
        if (s.list && s.list->size() == 1) {
            CContext *c = s.list->front();
            if (!c->superseded && c != dummy_ && c->parserState) {
                s.sole = c;
                s.soleState = (PvContext *)c->parserState;
            }
        }
    }

    // The first context of this log, in the event base's order, with the
    // task id. Only this parser makes contexts of its log, so its own list
    // by task id holds every candidate; the event base's order is the
    // contexts' own order (priority, then sequence).
    template <Mode M> [[gnu::always_inline]] CContext *contextSearch(unsigned taskId, bool includeDeleted)
    {
        const TaskSlot &slot = withTask(taskId);
        if (slot.sole) {
            // The commonest case without reading the context itself (the
            // loading thread's pass over a large log keeps few of them in
            // its caches): its state as stateOf reads it.
            if (includeDeleted)
                return slot.sole;
            PvContext &p = *slot.soleState;
            if constexpr (M == DRY) {
                if (p.chunk != chunkNo_) [[unlikely]]
                    tell(p);
            }
            return p.state & ST_DELETED ? nullptr : slot.sole;
        }
        const TaskContexts *list = slot.list;
        if (!list)
            return nullptr;
        CContext *best = nullptr;
        for (CContext *c : *list) {
            if (c->superseded || c == dummy_)
                continue;
            if ((includeDeleted || !(stateOf<M>(c) & ST_DELETED)) && (!best || *c < *best))
                best = c;
        }
        return best;
    }

    // The context of an interrupt level: the first context of this log, in
    // the event base's order, with the level's priority. The one found is
    // remembered, so that interrupts do not walk every context; it is looked
    // for again only when its priority has since changed, which is read
    // only after the parser set a priority (a context's is read from the
    // context itself, which the loading thread's pass seldom has cached).
    template <Mode M> CContext *interruptContextFind(unsigned level)
    {
        if constexpr (M == WET) {
            (void)level;
            return takeContext(false);
        } else {
            KnownInterrupt &k = interrupts_[level];
            if (k.sets != prioritySets_) [[unlikely]] {
                interruptContextLook(level);
                k.sets = prioritySets_;
            }
            if constexpr (M == DRY)
                note((uintptr_t)k.context);
            return k.context;
        }
    }
    [[gnu::noinline]] void interruptContextLook(unsigned level)
    {
        {
            const int log = base_->currentLogIndex();
            const int prio = -(int)(level + 1);
            CContext *&known = interrupts_[level].context;
            if (!known || known->priority != prio) {
                known = nullptr;
                for (size_t i = 0; i < base_->size() && !known; i++) {
                    CContext *c = &(*base_)[(unsigned)i];
                    if (c->logIndex == log && c->priority == prio)
                        known = c;
                }
                if (!known)
                    known = contextMake("INT" + std::to_string(level), level, prio);
            }
        }
    }

    [[gnu::noinline]] void holdMore() { cache_.resize(std::max<size_t>(64, 2 * cache_.size())); }

    // The place of one more held event; on the loading thread of a parallel
    // load only counted (the place is scratch).
    template <Mode M> event_record &holdSlot(CContext *c)
    {
        if constexpr (M == DRY) {
            (void)c;
            held_++;
            return scratch_;
        } else {
            if (held_ == cache_.size()) [[unlikely]]
                holdMore();
            event_record &r = cache_[held_++];
            r.ctx = c;
            return r;
        }
    }

    template <Mode M> void hold(CContext *c, const CEvent &e)
    {
        if constexpr (M == DRY)
            holdSlot<M>(c);
        else
            holdSlot<M>(c).event = e;
    }

    template <Mode M> void eventAddCache(CContext *c, const CEvent &e)
    {
        if constexpr (M == DRY) {
            holdSlot<M>(c);
            pv<M>(c);    // a worker reads the state
        } else {
            jvEventCopy(holdSlot<M>(c).event, e, (uint8_t)(stateOf<M>(c) & 0xff));
        }
        if (held_ + stk<M>().size() > HELD_EVENTS_LIMIT)
            eventStackFlush<M>(now_);
    }

    // eventAddCache of a state change (CEvent(JV_EV_STATE, time, 0,
    // nullptr)), made in its slot: an event made first and then copied
    // waits for its fields' stores (jvEventCopy).
    template <Mode M> void stateChangeCache(CContext *c, double time)
    {
        if constexpr (M == DRY) {
            eventAddCache<M>(c, scratch_.event);
        } else {
            CEvent &e = holdSlot<M>(c).event;
            e.type = JV_EV_STATE;
            e.state = (uint8_t)(stateOf<M>(c) & 0xff);
            e.nParams = 0;
            e.time = time;
            jvParamsClear(e.params);
            if (held_ + stk<M>().size() > HELD_EVENTS_LIMIT)
                eventStackFlush<M>(now_);
        }
    }

    template <Mode M> void eventStackFlush(double time)
    {
        // The stack's events, newest first, straight into the held ones.
        // Holding changes no context, and a context made here is the one
        // its task is found as after, so items of a task found for an item
        // before them belong to the same context: the last two tasks found
        // are kept, since the running task's level-1 events and the state
        // changes of the tasks they name alternate on the stack (each find
        // is one of the workers' choices too, on the loading thread a note).
        unsigned lastTid = NO_TASK, otherTid = NO_TASK;
        CContext *last = idle_, *other = idle_;
        auto &stack = stk<M>();
        for (size_t i = stack.size(); i-- > 0;) {
            const auto &item = stack.at(i);
            const unsigned tid = item.taskId;
            if (tid != lastTid) {
                std::swap(last, other);
                std::swap(lastTid, otherTid);
                if (tid != lastTid) {
                    last = tid == NO_TASK ? idle_ : contextFind<M>(tid, false);
                    if (!last)
                        last = contextAdd<M>("", tid, -1);
                    lastTid = tid;
                }
            }
            if constexpr (M == DRY) {
                holdSlot<M>(last);
            } else {
                event_record &r = holdSlot<M>(last);
                r.event = item.event;
                if (r.event.time == 0.0)
                    r.event.time = time;
            }
        }
        stack.clear();
        storeHeld<M>();
    }

    // Stores the held events in time order, equal times in the order they
    // were held. On a worker they go through one packer (JvStaged::Packer),
    // which follows a context's run from one event to the next without
    // writing it back, whichever of the ways below gives the order.
    template <Mode M> void storeHeld()
    {
        if constexpr (M == DRY) {
            stored_ += held_;
        } else if constexpr (M == WET) {
            JvStaged::Packer p(*out_, secsPerTick_);
            CContext *into = nullptr;
            inTimeOrder([&](const event_record &r) __attribute__((always_inline)) {
                if (r.ctx != into) [[unlikely]] {
                    p.to(runFor(r.ctx));
                    into = r.ctx;
                }
                p.add(r.event);
            });
            p.done();
            stored_ += held_;
        } else {
            inTimeOrder([&](const event_record &r) { put<M>(r.ctx, r.event); });
        }
        held_ = 0;
    }

    // Gives store the held events in time order, equal times in the order
    // they were held. They are few between two switches and mostly in order
    // already (the stacked ones come last, newest first): what is in order
    // goes as it is, and otherwise small keys (time and place) are sorted,
    // not the events, by insertion when they are few. The keys' buffer is
    // kept, so that a switch allocates nothing.
    template <class Store> [[gnu::always_inline]] void inTimeOrder(Store &&store)
    {
        const size_t n = held_;
        const event_record *a = cache_.data();
        size_t from = 1;
        while (from < n && !(a[from].event.time < a[from - 1].event.time))
            from++;
        if (from >= n) {
            for (size_t i = 0; i < n; i++)
                store(a[i]);
            return;
        }
        if (n - from <= TAIL_KEYS) {
            // Usually only the stacked events at the end are out of order:
            // they alone are sorted, then merged with the ordered ones before
            // them, which go first on equal times, as a stable sort of all
            // would place them.
            held_key tail[TAIL_KEYS + 1];
            const size_t m = n - from;
            for (size_t i = 0; i < m; i++) {
                const held_key r{a[from + i].event.time, (uint32_t)(from + i)};
                size_t j = i;
                while (j > 0 && r.time < tail[j - 1].time) {
                    tail[j] = tail[j - 1];
                    j--;
                }
                tail[j] = r;
            }
            // One place that stores: inlined, the packing is long, and
            // each copy of it the merge runs is code in the caches. The
            // tail ends in a time no held one is after (not even a NaN),
            // so that an ordered event goes first once the tail is done.
            tail[m] = held_key{HUGE_VAL, 0};
            for (size_t i = 0, t = 0; i < from || t < m;) {
                const bool held = i < from && !(tail[t].time < a[i].event.time);
                store(a[held ? i++ : tail[t++].place]);
            }
            return;
        }
        if (keys_.size() < n)
            keys_.resize(std::max(n, 2 * keys_.size()));
        held_key *k = keys_.data();
        for (size_t i = 0; i < n; i++)
            k[i] = held_key{a[i].event.time, (uint32_t)i};
        if (n <= 64) {
            for (size_t i = from; i < n; i++) {
                if (!(k[i].time < k[i - 1].time))
                    continue;
                const held_key r = k[i];
                size_t j = i;
                do {
                    k[j] = k[j - 1];
                    j--;
                } while (j > 0 && r.time < k[j - 1].time);
                k[j] = r;
            }
        } else {
            // The place breaks ties: the order of equal times is kept.
            std::sort(k, k + n, [](const held_key &x, const held_key &y) {
                return x.time < y.time || (!(y.time < x.time) && x.place < y.place);
            });
        }
        for (size_t i = 0; i < n; i++)
            store(a[k[i].place]);
    }

    template <Mode M> uint32_t taskStateSet(unsigned taskId, uint32_t mask, uint32_t bits)
    {
        CContext *c = contextFind<M>(taskId, false);
        if (!c)
            return mask & bits;
        uint32_t &s = stateOf<M>(c);
        s = (s & ~mask) | (bits & mask);
        return s;
    }

    template <Mode M> void stateChangeEventPush(uint32_t state, unsigned taskId)
    {
        if constexpr (M == DRY) {
            (void)state;
            dryStack_.push(stateEvent_, taskId);
        } else {
            CEvent e(JV_EV_STATE, 0.0, 0, nullptr);
            e.state = (uint8_t)(state & 0x7f);
            stack_.push(e, taskId);
        }
    }

    template <Mode M> void pushForCurrent(CEvent e)
    {
        e.state = (uint8_t)(stateOf<M>(current_) & 0xff);
        stk<M>().push(e, current_->taskId);
        if (held_ + stk<M>().size() > HELD_EVENTS_LIMIT)
            eventStackFlush<M>(now_);
    }

    // The level-1 event of the type (with the value in the parameter, when
    // paramIndex is not -1) goes to the stack's top; when there is none, the
    // synthetic one that make() gives is pushed for the running context.
    template <Mode M, class Make> void level1EventMatchByType(unsigned short type, int paramIndex, unsigned value, Make make)
    {
        int i = stk<M>().findEventByType(type, paramIndex, value);
        if (i >= 0)
            stk<M>().moveToTop(i);
        else
            pushForCurrent<M>(make());
    }

    template <Mode M, class Make> void level1EventMatchByCtx(unsigned short type, Make make)
    {
        int i = stk<M>().findEventByContext(current_->taskId, type);
        if (i >= 0)
            stk<M>().moveToTop(i);
        else
            pushForCurrent<M>(make());
    }

    // One more parameter for the context on the other side of a switch; a
    // record that already fills every slot cannot take it.
    void addPeerParam(CEvent &e, unsigned uniqueId)
    {
        if (e.nParams >= JV_MAX_PARAMS) {
            char text[96];
            snprintf(text, sizeof text, "Illegal event format for type %u: a switch event has no free parameter",
                     e.type);
            throw jv_error(text, JV_ERR_PARSE, 0);
        }
        e.params[0] = uniqueId;
        e.nParams++;
    }

    template <Mode M> void processPreemptionEvent(CEvent e)
    {
        unsigned tid = e.params[0];
        addPeerParam(e, current_->uniqueId());
        if (e.type == EV_DISPATCH || e.type == EV_DISPATCH_PENDED || e.type == EV_IDLE)
            leftPending(pv<M>(current_));
        stateOf<M>(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        if (current_ != dummy_)
            stateChangeCache<M>(current_, e.time);
        CContext *next;
        if (e.type == EV_DISPATCH || e.type == EV_DISPATCH_PENDED) {
            int prio = (int)e.params[1];
            next = contextFind<M>(tid, false);
            if (!next) {
                next = contextAdd<M>("", tid, prio);
            } else if constexpr (M != WET) {
                if (next->priority == -1) {
                    next->priority = prio;
                    prioritySets_++;
                    base_->contextsSort();
                }
            }
            if (e.type == EV_DISPATCH_PENDED)
                stateOf<M>(next) |= ST_PENDED;
            else
                stateOf<M>(next) &= ~ST_PENDED;
        } else if (e.type == EV_IDLE) {
            next = idle_;
        } else {
            if (intDepth_ + 1 >= INT_STACK_SIZE)
                throw jv_error("Interrupts nested deeper than 64 levels", JV_ERR_PARSE, (unsigned)(intDepth_ + 1));
            intStack_[++intDepth_] = current_;
            next = interruptContextFind<M>(e.type - EV_INT_FIRST);
        }
        current_ = next;
        running(pv<M>(next));
        eventAddCache<M>(next, e);
    }

    template <Mode M> void processIntExitEvent(CEvent e)
    {
        if (intDepth_ < 0)
            return;
        stateOf<M>(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        CContext *back = intStack_[intDepth_--];
        addPeerParam(e, back->uniqueId());
        eventAddCache<M>(current_, e);
        current_ = back;
        resumed(pv<M>(back));
        stateChangeCache<M>(back, e.time);
    }

    // The bits that events 615 and 609 left pending, set in the context a
    // switch leaves.
    [[gnu::always_inline]] void leftPending(PvContext &p)
    {
        if (f615_) {
            p.state |= 0x02;
            f615_ = false;
        }
        if (f609_) {
            p.state |= 0x04;
            f609_ = false;
        }
    }

    // The state of the context an interrupt's exit goes back to.
    void resumed(PvContext &p)
    {
        p.state |= ST_RUNNING;
        if (f615_)
            p.state &= ~0x02u;
        if (f609_)
            p.state &= ~0x04u;
        if (p.nest > 0)
            p.state |= ST_LOCKED;
    }

    // The state of the context a switch or an interrupt goes to.
    static void running(PvContext &p)
    {
        p.state |= ST_RUNNING;
        if (p.nest > 0)
            p.state |= ST_LOCKED;
        p.state &= ~ST_TASK_BITS;
    }

    template <Mode M> void processLevel1Event(const CEvent &e)
    {
        if (stackedLevel1(e.type))
            pushForCurrent<M>(e);
        else
            eventAddCache<M>(current_, e);
    }

    static CEvent synthetic(unsigned short type, int count, std::initializer_list<std::pair<int, unsigned>> slots)
    {
        CEvent s(type, 0.0, count, nullptr);
        for (auto &sl : slots)
            s.params[sl.first] = sl.second;
        return s;
    }

    template <Mode M> void processLevel2Event(const CEvent &e)
    {
        const unsigned p0 = e.params[0], p1 = e.params[1], p2 = e.params[2];
        auto change = [&](uint32_t mask, uint32_t bits, uint32_t extra = 0) {
            stateChangeEventPush<M>(taskStateSet<M>(p0, mask, bits) | extra, p0);
        };
        auto cacheNow = [&]() {
            CEvent now = e;
            now.time = now_;
            eventAddCache<M>(current_, now);
        };
        switch (e.type) {
        case 600:
            change(0x3f, 0x01);
            level1EventMatchByType<M>(10000, 4, p0, [&] { return synthetic(10000, 5, {{3, p1}, {4, p0}}); });
            break;
        case 601:
            change(0x3f, 0, ST_DELETED);
            level1EventMatchByType<M>(10001, 1, p0, [&] { return synthetic(10001, 2, {{1, p0}}); });
            break;
        case 602:
            change(0x01, 0x01);
            level1EventMatchByType<M>(10004, 0, p0, [&] { return synthetic(10004, 1, {{0, p0}}); });
            break;
        case 603:
            change(0x01, 0);
            level1EventMatchByType<M>(10005, 1, p0, [&] { return synthetic(10005, 2, {{1, p0}}); });
            break;
        case 604:
        case 605:
            level1EventMatchByType<M>(10003, 2, p0, [&] { return synthetic(10003, 3, {{0, p1}, {1, p2}, {2, p0}}); });
            break;
        case 606:
            level1EventMatchByType<M>(10010, 3, p0, [&] { return synthetic(10010, 4, {{3, p0}}); });
            break;
        case 607:
        case 608:
            cacheNow();
            break;
        case 609:
            stateOf<M>(current_) |= 0x04;
            f609_ = true;
            level1EventMatchByCtx<M>(10002, [&] { return synthetic(10002, 1, {{0, p0}}); });
            break;
        case 610:
        case 618:
        case 631:
            change(0x06, 0);
            cacheNow();
            break;
        case 611:
            level1EventMatchByType<M>(10018, 1, p0, [&] { return synthetic(10018, 2, {{1, p0}}); });
            break;
        case 612:
            level1EventMatchByType<M>(10019, 0, p0, [&] { return synthetic(10019, 1, {{0, p0}}); });
            break;
        case 613:
        case 614:
        case 617:
            change(0x02, 0);
            break;
        case 615:
            stateOf<M>(current_) |= 0x02;
            f615_ = true;
            break;
        case 619:
            pushForCurrent<M>(synthetic(10028, 1, {{0, p0}}));
            break;
        case 620:
            level1EventMatchByType<M>(10012, 2, p0, [&] { return synthetic(10012, 3, {{2, p0}}); });
            break;
        case 621:
            level1EventMatchByType<M>(10015, 2, p0, [&] { return synthetic(10015, 3, {{2, p0}}); });
            break;
        case 622:
            level1EventMatchByType<M>(10011, 3, p0, [&] { return synthetic(10011, 1, {{0, p0}}); });
            break;
        case 623:
            level1EventMatchByType<M>(10023, 4, p0, [&] { return synthetic(10023, 5, {{4, p0}}); });
            break;
        case 624:
            level1EventMatchByType<M>(10022, 3, p0, [&] { return synthetic(10022, 4, {{3, p0}}); });
            break;
        case 625:
            level1EventMatchByType<M>(10021, 0, p0, [&] { return synthetic(10021, 1, {{0, p0}}); });
            break;
        case 626:
            level1EventMatchByCtx<M>(10026, [&] { return synthetic(10026, 1, {{0, p0}}); });
            break;
        case 627:
        case 632:
            level1EventMatchByCtx<M>(10025, [&] { return synthetic(10025, 1, {{0, p0}}); });
            break;
        case 628:
            level1EventMatchByType<M>(10027, 0, p0, [&] { return synthetic(10027, 1, {{0, p0}}); });
            break;
        default:
            break;    // not stored
        }
    }

    template <Mode M> void taskNameEvent(const CEvent &e)
    {
        uint32_t s = e.params[0] & 0xff;
        if (s & ST_DELETED)
            s = ST_DELETED;
        int prio = (int)e.params[1];
        unsigned tid = e.params[3];
        std::string name;
        if constexpr (M != WET) {
            char buf[JV_MAX_STRING];
            // The name's handle and length come from the stream: the store checks both.
            int len = base_->eventDataGet(e.params[5], buf, (int)e.params[4]);
            name.assign(buf, len);
        }
        CContext *c = contextFind<M>(tid, true);
        uintptr_t how;
        if constexpr (M == WET) {
            how = takeName();
        } else {
            if (c && (stateOf<M>(c) & ST_DELETED))
                how = c->name != suffixed(name) ? NAME_NEW : NAME_KEEP;
            else if (c && c->name.empty())
                how = NAME_GIVEN;
            else if (c && c->name != suffixed(name))
                how = NAME_REUSED;    // the task id was reused: the old context ends here
            else
                how = c ? NAME_KEEP : NAME_NEW;
            if constexpr (M == DRY)
                note(nameChoice(how));
        }
        if (how == NAME_NEW) {
            c = contextAdd<M>(name, tid, prio);
        } else if (how == NAME_GIVEN) {
            if constexpr (M != WET) {
                c->name = suffixed(name);
                c->priority = prio;
                prioritySets_++;
                base_->contextsSort();
            }
        } else if (how == NAME_REUSED) {
            uint32_t &old = stateOf<M>(c);
            old = (old & ~0x3fu) | ST_DELETED;
            stateChangeCache<M>(c, e.time);
            if constexpr (M != WET)
                c->superseded = 1;
            c = contextAdd<M>(name, tid, prio);
        }
        if (pending_ >= 0 && tid == (unsigned)pending_) {
            current_ = c;
            s = (s | ST_RUNNING) & 0xf8;
            pending_ = -1;
        } else {
            s &= 0x8f;
        }
        PvContext &p = pv<M>(c);
        p.state = (p.state & ~0x7fu) | (s & 0x7f);
        p.nest = 0;
        if (now_ != 0.0) {
            CEvent sc(JV_EV_STATE, now_, 0, nullptr);
            sc.state = (uint8_t)(p.state & 0xff);
            put<M>(c, sc);
        }
    }

    template <Mode M> void timeBaseEvent(const CEvent &e)
    {
        if (e.params[1] == 0 || e.params[1] == JV_NO_VALUE)
            throw jv_error("Invalid time base: the timer has no rate (ticks per second 0)", JV_ERR_PARSE, 0);
        period_ = (double)((uint64_t)e.params[2] + 1);
        rolledSet();
        secsPerTick_ = 1.0 / e.params[1];
        noRolloverEvents_ = e.params[3];
        thin_ = e.params[5];
        if constexpr (M != WET) {
            base_->thinModeSet(thin_);
            base_->secsPerTickSet(secsPerTick_);
        }
    }

    template <Mode M> void parserMain(const CEvent &record)
    {
        const CEvent &e = record;
        const unsigned id = e.type;
        if (id <= EV_CONTROL_LAST) {
            CEvent ctl = record;
            ctl.time = now_;
            switch (id) {
            case EV_CONFIG:
                pending_ = ctl.params[3];
                thin_ = ctl.params[4] != 0;
                if constexpr (M != WET)
                    processors_[base_->currentLogIndex()] = ctl.params[0];
                break;
            case EV_ROLLOVER:
                if (!rollSeen_) {
                    rollovers_++;
                    rolledSet();
                }
                break;
            case EV_TASK_NAME:
                taskNameEvent<M>(ctl);
                break;
            case EV_TIMEBASE:
                timeBaseEvent<M>(ctl);
                break;
            case EV_CURRENT_TASK:
                if (current_ == dummy_) {
                    if (ctl.params[0] == NO_TASK)
                        current_ = idle_;
                    else
                        current_ = contextAdd<M>("", ctl.params[0], -1);
                    if constexpr (M == DRY)
                        pv<M>(current_);    // a held record's parse reads its state
                }
                break;
            default:
                break;
            }
        } else if (id <= EV_INT_LAST) {
            if (id >= 52 && id <= 56)
                eventStackFlush<M>(e.time);
            if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED || id == EV_IDLE || id >= EV_INT_FIRST) {
                processPreemptionEvent<M>(e);
            } else if (id == EV_LOCK || id == EV_UNLOCK) {
                lockCount(pv<M>(current_), id == EV_LOCK);
                eventAddCache<M>(current_, e);
            } else if (id == EV_TICK_ROLLOVER) {
                if (!noRolloverEvents_) {
                    if (rollSeen_) {
                        rollSeen_ = false;
                    } else {
                        rollovers_++;
                        rolledSet();
                    }
                }
                eventAddCache<M>(current_, e);
            } else if (id == EV_TICK) {
                eventAddCache<M>(current_, e);
            } else if (id == EV_INT_EXIT || id == EV_INT_EXIT_SWITCH) {
                processIntExitEvent<M>(e);
            }
        } else if (id <= EV_LEVEL2_LAST) {
            processLevel2Event<M>(e);
        } else if (id <= EV_LEVEL1_LAST) {
            processLevel1Event<M>(e);
        } else {
            eventAddCache<M>(current_, e);
        }
        interval<M>();
    }

    CEventBase *base_;
    FILE *dump_;
    Mode mode_ = FULL;
    // DRY: the chunk being parsed and its number; the records since it
    // began, and how many make one; the interval.
    std::unique_ptr<PvChunk> chunkOwned_;
    PvChunk *chunk_ = nullptr;    // WET: the chunk the worker parses
    uint32_t chunkNo_ = 0;
    // The records a chunk has, at least, before it ends at a switch: the
    // bulk parse's chunk size, or none once it read CHUNK_CONTEXTS contexts.
    unsigned long sinceCut_ = 0, chunkRecords_ = 0, cutAfter_ = 0;
    // DRY and WET: the events stored (counted from the base's for DRY).
    unsigned long stored_ = 0, storedAtOpen_ = 0;
    double ivStart_ = 0.0, ivEnd_ = 0.0;
    event_record scratch_{};
    // WET: the chunk's contexts' states and runs, by their numbers; the
    // next choice; where the events go.
    WetTables *wet_ = nullptr;
    uint32_t wetContexts_ = 0;
    // Of a worker's chunk, the context entryOf last found and its entry
    // (entries stay where they are while the chunk is parsed).
    mutable const CContext *lastWet_ = nullptr;
    mutable WetTables::Entry *lastEntry_ = nullptr;
    size_t choice_ = 0;
    JvStaged *out_ = nullptr;
    // The context put stored into last, and its run in out_.
    const CContext *runOf_ = nullptr;
    JvStaged::Run *run_ = nullptr;
    // WET: the run numbers of the contexts runFor found last (a chunk's own
    // parser starts with none).
    struct RunSlot {
        const CContext *context;
        unsigned run;
    };
    static constexpr unsigned RUN_SLOT_BITS = 6;
    std::array<RunSlot, 1u << RUN_SLOT_BITS> runSlots_{};
    std::deque<PvContext> pctx_;    // records stay where they are
    TaskMap byTask_;
    unsigned long made_ = 0;    // contexts the parser made
    std::array<TaskSlot, 1u << TASK_SLOT_BITS> taskSlots_{};
    std::map<int, uint32_t> processors_;
    // By interrupt level, the context found and the priorities set when
    // it was last looked at.
    struct KnownInterrupt {
        CContext *context = nullptr;
        unsigned long sets = 0;
    };
    std::array<KnownInterrupt, INT_LEVELS> interrupts_{};
    unsigned long prioritySets_ = 1;    // priorities the parser set, from one (no entry is looked at yet)
    unsigned records_ = 0;
    EventStack stack_;
    DryStack dryStack_;
    const CEvent stateEvent_{JV_EV_STATE, 0.0, 0, nullptr};
    // Events held until the next switch: the first held_ of cache_, whose
    // size only grows, so that holding one is a copy into place.
    std::vector<event_record> cache_;
    struct held_key {
        double time;
        uint32_t place;    // in cache_
    };
    std::vector<held_key> keys_;
    static constexpr size_t TAIL_KEYS = 16;
    size_t held_ = 0;
    int64_t pending_ = -1;
    int intDepth_ = -1;
    CContext *intStack_[INT_STACK_SIZE] = {};
    CContext *current_ = nullptr, *dummy_ = nullptr, *idle_ = nullptr;
    uint32_t rollovers_ = 0;
    double rolled_ = 0.0;    // rollovers_ * period_ (rolledSet)
    bool rollSeen_ = false;
    uint32_t noRolloverEvents_ = 0;
    double period_ = 0.0, secsPerTick_ = 1.0, now_ = 0.0, start_ = 0.0;
    uint32_t thin_ = 0;
    bool f615_ = false, f609_ = false;
    bool timed_ = false;    // timeBegins took the start states
};

}  // namespace

extern "C" CParser *jvParserInit(CEventBase *base, FILE *dump)
{
    if (base->hasTcl() && base->tcl().evalWords({"eventFileRead", "rovuzi"}) != 0)
        return nullptr;
    return new PvParser(base, dump);
}
