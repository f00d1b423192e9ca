// Core of the event-trace library: the event base and its contexts, the
// paged store they live in, the raw-stream collector, the input streams and
// the contract with parser plug-ins. Parser plug-ins include this header;
// tools use the handles of jvapi.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <sys/uio.h>

struct Tcl_Interp;
class JVEventBase;
class CEventBase;
class JvTclLink;

// ---------------------------------------------------------------------------
// Errors

// Error codes carried by jv_error. Every raiser names one of these.
enum JvErrCode {
    JV_ERR_INPUT = 2,    // file and input failures
    JV_ERR_RANGE = 3,    // an index or state out of range (value = it)
    JV_ERR_PARSE = 5,    // parser plug-in, event dictionary and Tcl
};

class jv_error {
public:
    jv_error();
    jv_error(const char *msg, int code, unsigned value);
    jv_error(const std::string &msg, int code, unsigned value);
    jv_error(const jv_error &other);
    jv_error &operator=(const jv_error &other);
    ~jv_error();
    const char *message() const { return msg_ ? msg_ : ""; }
    int code() const { return code_; }
    unsigned value() const { return value_; }

private:
    char *msg_;
    int code_;
    unsigned value_;
};

// ---------------------------------------------------------------------------
// Shared objects across the plug-in boundary

class smart_base {
public:
    smart_base() : refs_(0) {}
    virtual ~smart_base() {}
    void incref() { refs_++; }
    uint32_t decref() { return refs_ > 0 ? --refs_ : 0; }
    uint32_t refcount() const { return refs_; }

private:
    uint32_t refs_;
};

template <class T> class smart_ptr {
public:
    smart_ptr() : p_(nullptr) {}
    smart_ptr(T *p) : p_(p) { if (p_) p_->incref(); }
    smart_ptr(const smart_ptr &o) : p_(o.p_) { if (p_) p_->incref(); }
    ~smart_ptr() { zeropointer(); }
    smart_ptr &operator=(const smart_ptr &o)
    {
        if (o.p_)
            o.p_->incref();
        zeropointer();
        p_ = o.p_;
        return *this;
    }
    void zeropointer()
    {
        if (p_ && p_->decref() == 0)
            delete p_;
        p_ = nullptr;
    }
    T *operator->() const { return p_; }
    T &operator*() const { return *p_; }
    T *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_;
};

// ---------------------------------------------------------------------------
// Events

// No value in a parameter slot.
constexpr uint32_t JV_NO_VALUE = 0xfffffffeu;
constexpr int JV_MAX_PARAMS = 7;
// Empties every parameter slot: one copy of fixed size, cheaper than a loop
// where it happens for every record.
inline void jvParamsClear(uint32_t *p)
{
    static constexpr uint32_t none[JV_MAX_PARAMS] = {JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE,
                                                     JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE};
    static_assert(sizeof none / sizeof none[0] == JV_MAX_PARAMS && none[JV_MAX_PARAMS - 1] == JV_NO_VALUE);
    memcpy(p, none, sizeof none);
}
// Copies the first n (at most JV_MAX_PARAMS) parameters: a copy of fixed
// size for each count, where a copy of variable length would be a call.
inline void jvParamsCopy(void *to, const void *from, unsigned n)
{
    switch (n) {
    case 0: break;
    case 1: memcpy(to, from, 4); break;
    case 2: memcpy(to, from, 8); break;
    case 3: memcpy(to, from, 12); break;
    case 4: memcpy(to, from, 16); break;
    case 5: memcpy(to, from, 20); break;
    case 6: memcpy(to, from, 24); break;
    default: memcpy(to, from, 28); break;
    }
    static_assert(JV_MAX_PARAMS == 7);
}
constexpr unsigned JV_MAX_STRING = 512;
// Event ids the library itself gives a meaning.
enum JvEventId : uint16_t {
    JV_EV_TIMEBASE = 4,       // first record of every stream
    JV_EV_STATE = 70,         // a state change made by the parser
    JV_EV_SEARCH_KEY = 71,    // a time used as a search key
    JV_EV_VALUE = 72,         // a computed value
};
constexpr unsigned JV_USER_FIRST = 40000, JV_USER_LAST = 65535;

struct CEvent {
    uint16_t type = JV_EV_SEARCH_KEY;
    uint8_t state = 255;
    uint8_t nParams = 0;
    double time = 0.0;
    uint32_t params[JV_MAX_PARAMS];

    // Inline: a load makes one or more for every record.
    CEvent() { jvParamsClear(params); }
    explicit CEvent(double t) : CEvent() { time = t; }
    CEvent(uint16_t ty, double t, int n, const uint32_t *p) : CEvent()
    {
        type = ty;
        time = t;
        nParams = (uint8_t)std::clamp(n, 0, JV_MAX_PARAMS);
        if (p)
            jvParamsCopy(params, p, nParams);
    }
};

// to = from in state: the type, count and time each read as wide as a
// parse writes them, one at a time, where a plain copy's 16-byte load over
// those narrow stores cannot be forwarded from them and waits for them to
// reach the cache (a parse copies most events it makes into the held ones
// right after making them); the parameters as their copy of fixed size
// stores them. The empty asm keeps the compiler from merging the loads.
[[gnu::always_inline]] inline void jvEventCopy(CEvent &to, const CEvent &from, uint8_t state)
{
    unsigned type = from.type, n = from.nParams;
    double time = from.time;
    asm("" : "+r"(type), "+r"(n), "+x"(time));
    to.type = (uint16_t)type;
    to.state = state;
    to.nParams = (uint8_t)n;
    to.time = time;
    memcpy(to.params, from.params, sizeof to.params);
}
std::ostream &operator<<(std::ostream &, const CEvent &);

// ---------------------------------------------------------------------------
// Paged store

// Creates a private temporary file (0600, created exclusively) in TMP, TEMP
// or the system default; answers its descriptor and sets path.
int jvTempFileCreate(std::string &path, const char *prefix = ".jv");

class Pagefile {
public:
    explicit Pagefile();
    Pagefile(const Pagefile &) = delete;
    Pagefile &operator=(const Pagefile &) = delete;
    ~Pagefile();
    // The name the file was made under; it is removed at once.
    const std::string &path() const { return path_; }

protected:
    // Reads and writes whole pages (writePages: frames[i] to page first +
    // i), each after the writes in the background are done.
    void readPage(unsigned long page, void *buffer);
    void writePages(unsigned long first, const std::vector<const void *> &frames);
    // Writes pages on a thread of its own, each run of (first page, count)
    // to neighbouring pages in one call, from pieces of memory in buffer
    // (pieces[k] of them for run k, in the order of their pages). The
    // buffer goes with the write: it is given one of bytes that the writes
    // are done with, so nothing is copied. While eight such writes are under
    // way the next waits. Throws what made an earlier one fail.
    // Before it writes, the writer copies each fill's bytes to its page in
    // buffer (the rest of the page zero): memory the caller keeps until
    // writesFilled() has counted the write.
    struct Fill {
        const char *from;
        uint32_t offset, length;    // in buffer; of from, at most a page
    };
    void writeBehind(std::unique_ptr<char[]> &buffer, size_t bytes,
                     const std::vector<std::pair<unsigned long, size_t>> &runs, const std::vector<iovec> &pieces,
                     const std::vector<unsigned> &piecesPerRun, const std::vector<Fill> &fills = {});
    // Waits until the writes in the background are done; throws what made
    // one fail.
    void writesWait();

public:
    // The processor time of the writes in the background so far, in
    // seconds (for benchmarks).
    double writingSeconds() const;
    // The writes in the background handed over so far, and those whose
    // fills are copied (their memory may be used again).
    unsigned long writesHanded() const { return handed_; }
    unsigned long writesFilled() const;

protected:
    int fd_ = -1;
    std::string path_;

private:
    unsigned long handed_ = 0;
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

class PageAllocator {
public:
    ~PageAllocator() { delete[] block_; }
    void refresh(unsigned count);
    char *take();
    void give(char *frame);
    unsigned frames() const { return frames_; }

private:
    char *block_ = nullptr;
    unsigned frames_ = 0;
    char *free_ = nullptr;
};

class varray;

// What a stored event leaves for the next one of its page to refer to (the
// store's compact form of events, CContext): its type, state and time, and
// the time as a count of the page's time unit when it is one.
struct JvChain {
    double time = 0;
    uint64_t count = 0;
    uint16_t type = 0;
    uint8_t state = 0;
    bool counted = false;
    uint8_t unit = 0;    // the page's (its place in the units table), from its first record
};

// to = from, each field read as wide as the encoding writes it (it stores
// a chain's fields one at a time). A plain copy is one 16-byte load over
// the time's and the count's 8-byte stores and one 8-byte load over the
// small fields' stores, which the processor cannot forward from those
// stores: the copy waits for them to reach the cache. The packer copies
// its chain so at every change of context, about every second event.
// The empty asm keeps the compiler from merging the loads again.
[[gnu::always_inline]] inline void jvChainCopy(JvChain &to, const JvChain &from)
{
    double time = from.time;
    uint64_t count = from.count;
    unsigned type = from.type, state = from.state, counted = from.counted, unit = from.unit;
    asm("" : "+x"(time), "+r"(count), "+r"(type), "+r"(state), "+r"(counted), "+r"(unit));
    to.time = time;
    to.count = count;
    to.type = (uint16_t)type;
    to.state = (uint8_t)state;
    to.counted = counted != 0;
    to.unit = (uint8_t)unit;
}

// Where a record of a packed run begins (its byte offset and the records
// before it in the run) and the chain the records before it leave: the
// worker that packs a run notes one now and then, so that where a page
// ends inside the run, the storing thread walks from the last mark before
// the page's end instead of from the run's start.
struct JvMark {
    uint32_t offset, count;
    JvChain chain;
};

// The pieces of the compact form that a record after another in its page
// is made of (CContext::encodeAfter, inline: a load makes one for nearly
// every event, and a call with the general case's tests took a worker of
// a parallel load a sixth of its time). The form is told in eventbase.cpp.
namespace jvrec {
// A record's flags byte: its parameters' count (low three bits), whether
// its type and state follow, and how its time is told.
enum : unsigned { F_TYPE = 8, F_STATE = 16, T_SAME = 0, T_COUNT = 1 << 5, T_OWN = 2 << 5, T_FIRST = 3 << 5 };
constexpr unsigned T_MASK = 3 << 5;
// A parameter is told as its value plus this, so that "no value"
// (0xfffffffe) takes one byte.
constexpr uint32_t PARAM_BIAS = 2;
// The time units pages were written with (a page names its unit by its
// place here): few, one a time base of a log. Place 0 is no unit.
constexpr unsigned UNITS_MAX = 256;
extern double units[UNITS_MAX];
extern double perUnit[UNITS_MAX];    // 1 / unit: a product is far cheaper than a quotient

inline bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// A unit's seconds and their reciprocal, for countIn: no unit has a NaN
// reciprocal, which no quotient passes.
struct Unit {
    double unit, per;
};

// Whether t is a whole count of the unit's seconds, made as the parser
// makes its times (count * unit), bit for bit. (The product with the
// reciprocal may miss such a count by one, rarely: the time is then told
// in its own bytes, as exact.)
//
// The quotient is below 2^53 here, so it goes to and from a signed 64-bit
// integer: one instruction each way, where the unsigned conversions (a
// test and a branch around each) sat on every event's path of a load.
//
// A count of 1 to 2^53 - 1 comes only of a t above zero whose quotient is
// below 2^53, so one unsigned compare of the count stands for both tests
// on the usual path; a count of zero or below (t about zero, negative or
// NaN, whose quotient converts to INT64_MIN) or of 2^53 and more takes
// them in full.
// (The full tests answer by value: a count passed by reference to a call
// would live in memory on the usual path too.)
struct CountFull {
    uint64_t count;
    bool made, whole;    // the count made (the quotient in range), and t that count's product
};
[[gnu::noinline]] inline CountFull countInFull(double t, const Unit &u)
{
    if (!(t >= 0))
        return {0, false, false};
    const double q = t * u.per;
    if (!(q < 9007199254740992.0))
        return {0, false, false};
    const int64_t c = (int64_t)(q + 0.5);
    return {(uint64_t)c, true, sameBits((double)c * u.unit, t)};
}
[[gnu::always_inline]] inline bool countIn(double t, const Unit &u, uint64_t &count)
{
    const double q = t * u.per;
    const int64_t c = (int64_t)(q + 0.5);
    if ((uint64_t)c - 1 >= (1ull << 53) - 1) [[unlikely]] {
        const CountFull f = countInFull(t, u);
        if (f.made)
            count = f.count;
        return f.whole;
    }
    count = (uint64_t)c;
    return sameBits((double)c * u.unit, t);
}
// The same for the unit at place in the table (0: none).
[[gnu::always_inline]] inline bool countOf(double t, unsigned place, uint64_t &count)
{
    return place != 0 && countIn(t, Unit{units[place], perUnit[place]}, count);
}

// 7 bits a byte, low first; most values the store tells take one.
[[gnu::always_inline]] inline unsigned char *varPut(unsigned char *p, uint64_t v)
{
    if (v < 0x80) [[likely]] {
        *p = (unsigned char)v;
        return p + 1;
    }
    // Two bytes (most event types, longer time steps) without the loop.
    if (v < 0x4000) {
        p[0] = (unsigned char)(v | 0x80);
        p[1] = (unsigned char)(v >> 7);
        return p + 2;
    }
    do {
        *p++ = (unsigned char)(v | 0x80);
        v >>= 7;
    } while (v >= 0x80);
    *p++ = (unsigned char)v;
    return p;
}
}  // namespace jvrec

// One resident page: the frame that holds it and its place in the order of
// last access. Only resident pages have one, so the store's memory does not
// grow with the page file.
struct mempage {
    char *data = nullptr;
    uint64_t lastAccess = 0;
    uint64_t movedAt = 0;    // the access that last put it at the list's new end
    int dirty = 0;
    unsigned long page = 0;
    bool retired = false;
    varray *owner = nullptr;    // the array of a page that has no number yet
    // Changes whenever the frame stops being the changed, resident page a
    // writer last saw in it (the page leaves, is written or renumbered).
    uint32_t gen = 0;
    // Resident pages in the order of their last access (oldest first), as
    // indexes into the frame table.
    int older = -1, newer = -1;
};

class DiskHeap : public Pagefile {
public:
    explicit DiskHeap(unsigned frames);
    static constexpr unsigned pageSize() { return 512; }
    char *operator[](unsigned long page) { return getPage(page, true); }
    // The frame of page for writing, as operator[]; slot remembers where it
    // was found, so that the next call for the same page, while the page
    // keeps its frame, needs no lookup.
    char *writable(unsigned long page, int &slot)
    {
        if (slot >= 0 && (size_t)slot < slots_.size() && slots_[slot].data && slots_[slot].page == page) {
            mempage &e = slots_[slot];
            // Few enough pages have moved ahead of it since it was last put
            // at the new end (the clock counts those moves) that it is far
            // from eviction: it stays where it is.
            if (!e.retired && clock_ - e.movedAt < safeMoves_)
                e.lastAccess = clock_;
            else
                touch(slot);
            e.dirty = 1;
            return e.data;
        }
        char *frame = getPage(page, true);
        slot = slotOf(page);
        return frame;
    }
    const char *read(unsigned long page) { return getPage(page, false); }
    // The frame a writer found in slot (writable) with the slot's
    // generation then, while it is still that page's, changed, and far from
    // eviction (fewer than safeMoves_ pages moved ahead of it since it was
    // last put at the new end); null when the writer must ask again.
    char *held(int slot, uint32_t gen) const
    {
        if (slot < 0)
            return nullptr;
        const mempage &e = slots_[slot];
        return e.gen == gen && clock_ - e.movedAt < safeMoves_ ? e.data : nullptr;
    }
    uint32_t generation(int slot) const { return slots_[slot].gen; }
    unsigned long append(const void *data, unsigned length);
    // A new page of an array that gets its number only when it first goes to
    // the file, so that the pages evicted together lie together there and go
    // out in one write. Until then it is known by the answer, which has the
    // bit FRESH set; the store tells the array the number
    // (varray::pageNumbered).
    static constexpr unsigned long FRESH = 0x80000000ul;
    unsigned long appendFresh(const void *data, unsigned length, varray *owner);
    // A new page that its array has filled and will not write again: into
    // the write queue at once, numbered, without a frame. Its number. While
    // the store borrows, the bytes are not copied: the page writer copies
    // them when the queue goes to it, and the caller keeps them until then
    // (borrowed).
    unsigned long appendFull(const void *data, unsigned length);
    // Borrowing on or off. Turned off, the pages of borrowed bytes in the
    // queue are copied into it and the writes under way are waited for, so
    // that the store holds no borrowed byte; throws what made a write fail.
    void borrowSet(bool on);
    // When the bytes given to appendFull so far may be used again: once
    // writesFilled() has reached the answer (the next write when the queue
    // holds some of them, else the last one handed over).
    unsigned long borrowed() const { return writesHanded() + (queueBorrows_ ? 1 : 0); }
    // An array that goes away: its pages without number are nobody's.
    void disown(const varray *owner);
    unsigned long pages() const { return pageCount_; }
    // A page that its array will not write again (the array has opened the
    // next one). A changed one leaves its frame at once for the write
    // queue, which goes to the file in long runs; a clean one goes first
    // when frames are needed.
    void retire(unsigned long page);
    // Counts of page-file transfers, for tests and benchmarks.
    unsigned long pageReads() const { return reads_; }
    unsigned long pageWrites() const { return writes_; }
    unsigned long writeCalls() const { return writeCalls_; }
    bool resident(unsigned long page) const { return slotOf(page) >= 0; }
    // Pages waiting in the write queue.
    unsigned long queued() const { return queued_; }
    // Where reading an array in turn left off, for the arrays read last
    // (a place for each of a few hundred, found by the array's address):
    // the arrays keep none of it, as a log may make hundreds of thousands.
    struct ReadPlace {
        const varray *owner = nullptr;
        unsigned long rec = ~0ul;    // the record located last
        uint32_t entry = 0;          // its page entry's place, and the entry
        uint32_t page = 0, first = 0;
        uint32_t offset = 0;         // where the record begins
        bool chained = false;        // chain holds what the records before it leave
        // In a shared page, the slots opened before offset and the slot of
        // the record before it.
        uint8_t slots = 0, last = 0;
        JvChain chain;
        // Record r of a, found at offset in the page of entry k (page p,
        // first record f).
        void set(const varray *a, unsigned long r, size_t k, uint32_t p, uint32_t f, unsigned at)
        {
            owner = a;
            rec = r;
            entry = (uint32_t)k;
            page = p;
            first = f;
            offset = at;
        }
    };
    // The page that small arrays share (CContext): records of several
    // arrays in the order they came, each telling its array's slot in the
    // page. Its number, where the store last had it, the room it has left
    // (none while no page is open), the slots opened, the slot of its last
    // record and what that record leaves.
    struct SharedPage {
        bool open = false;
        uint32_t page = 0;
        int slot = -1;
        uint16_t free = 0;
        uint8_t slots = 0, last = 0;
        JvChain chain;
    };
    SharedPage &shared() { return shared_; }
    ReadPlace &readPlace(const varray *a) const
    {
        return places_[(size_t)(((uintptr_t)a >> 4) * 0x9E3779B97F4A7C15ull >> 54) & (READ_PLACES - 1)];
    }
    void readPlaceForget(const varray *a)
    {
        ReadPlace &p = readPlace(a);
        if (p.owner == a)
            p = ReadPlace{};
    }
    friend std::ostream &operator<<(std::ostream &, const DiskHeap &);

private:
    static constexpr unsigned long NO_PAGE = ~0ul;
    static constexpr size_t READ_PLACES = 1024;
    mutable std::unique_ptr<ReadPlace[]> places_{new ReadPlace[READ_PLACES]};
    SharedPage shared_;
    char *getPage(unsigned long page, bool forWrite);
    char *allocAndFlush(unsigned count = EVICT_AT_ONCE);
    void touch(int slot);
    void unlinkSlot(int slot);
    int slotTake(unsigned long page, char *frame);
    void numberFresh(int slot, unsigned long number);
    PageAllocator alloc_;
    // Resident and queued pages by page number (open addressing): the
    // store's memory does not grow with the page file. A queued page's entry
    // is queuedKey(its place in the queue), below -1.
    int slotOf(unsigned long page) const;
    static int queuedKey(unsigned place) { return -2 - (int)place; }
    void queueFlush();
    void queueMake();
    void residentAdd(unsigned long page, int slot);
    void residentRemove(unsigned long page);
    // The entry of a page that has one gets the slot or queue place.
    void residentSet(unsigned long page, int slot);
    size_t hashOf(unsigned long page) const { return (size_t)((page * 0x9E3779B97F4A7C15ull) >> 40) & mask_; }
    std::vector<unsigned long> keys_;
    std::vector<int> keySlot_;
    size_t mask_ = 0;
    unsigned long pageCount_ = 0;
    std::vector<mempage> slots_;        // one per frame
    std::vector<int> freeSlots_;
    int oldest_ = -1, newest_ = -1;
    int retiredLast_ = -1;    // the newest of the retired pages at the list's old end
    // Retired pages written along with an eviction, at most.
    static constexpr size_t WRITE_BEHIND = 32;
    uint64_t clock_ = 0;    // access stamps: a counter that never wraps
    // Moves to the new end after which a page written in place is moved
    // there again. Frames are only taken back when all are in use, and then
    // the oldest few (allocAndFlush's count, at most EVICT_AT_ONCE) go: a
    // page with fewer pages moved ahead of it than the frames less twice
    // that has more pages behind it than one eviction takes. A load whose
    // contexts' current pages fit the frames thus moves a page once, when it
    // is opened, instead of every few dozen page turns of the others.
    static constexpr unsigned EVICT_AT_ONCE = 4;
    uint64_t safeMoves_ = 1;
    unsigned long reads_ = 0, writes_ = 0, writeCalls_ = 0;
    std::vector<const void *> runFrames_;    // scratch of an eviction
    std::vector<int> victims_, dirty_;
    // The write queue: full pages no array writes to again, copied out of
    // their frames so that the frames serve the arrays' current pages (or
    // filled in place, appendFull), and written when it is full, pages next
    // to each other in one call. Its size is that of the longest write the
    // system takes in one call. Its memory goes to the writer whole, and
    // the writer's last buffer done with becomes the queue.
    static constexpr unsigned QUEUE_PAGES = 1024;
    std::unique_ptr<char[]> queue_;
    char *queueFrame(unsigned place) const { return queue_.get() + (size_t)place * pageSize(); }
    unsigned long queuePage_[QUEUE_PAGES];    // NO_PAGE: taken back into a frame
    // A place's borrowed bytes (appendFull), null when its page is in it.
    const char *queueFrom_[QUEUE_PAGES];
    uint16_t queueLength_[QUEUE_PAGES];
    bool borrowing_ = false;
    bool queueBorrows_ = false;    // a page of borrowed bytes is in the queue
    std::vector<Fill> queueFills_;
    // The page at a queue place into to.
    void queuedCopy(unsigned place, char *to) const;
    unsigned queued_ = 0;
    std::vector<unsigned> queueOrder_;
    std::vector<std::pair<unsigned long, size_t>> queueRuns_;
    std::vector<iovec> queuePieces_;
    std::vector<unsigned> queuePiecesPerRun_;
};
std::ostream &operator<<(std::ostream &, const mempage &);

struct __va_index {
    uint32_t page;
    uint32_t offset;
};

// Items of a fixed size appended to an array whose full blocks (a page of
// items each) go to the store: memory holds only a page number per block
// and the block being filled.
template <class T> class PagedVector {
public:
    static constexpr unsigned perBlock = DiskHeap::pageSize() / sizeof(T);
    explicit PagedVector(DiskHeap *heap) : heap_(heap) {}
    unsigned long size() const { return blocks_.size() * perBlock + tail_.size(); }
    // Appends v; full blocks whose items are all ready(item) go to the store.
    template <class Ready> void push_back(const T &v, Ready ready)
    {
        tail_.push_back(v);
        while (tail_.size() >= perBlock && std::all_of(tail_.begin(), tail_.begin() + perBlock, ready)) {
            unsigned long p = heap_->append(tail_.data(), perBlock * sizeof(T));
            heap_->retire(p);
            blocks_.push_back((uint32_t)p);
            tail_.erase(tail_.begin(), tail_.begin() + perBlock);
        }
    }
    void push_back(const T &v)
    {
        push_back(v, [](const T &) { return true; });
    }
    T operator[](unsigned long i) const
    {
        unsigned long b = i / perBlock;
        if (b >= blocks_.size())
            return tail_[i - blocks_.size() * perBlock];
        T v;
        memcpy(&v, heap_->read(blocks_[b]) + (i % perBlock) * sizeof(T), sizeof(T));
        return v;
    }
    // Copies the items of block b to out; answers their number.
    unsigned block(unsigned long b, T *out) const
    {
        if (b >= blocks_.size()) {
            size_t from = (b - blocks_.size()) * perBlock;
            size_t n = std::min<size_t>(perBlock, tail_.size() - from);
            std::copy(tail_.begin() + from, tail_.begin() + from + n, out);
            return (unsigned)n;
        }
        memcpy(out, heap_->read(blocks_[b]), perBlock * sizeof(T));
        return perBlock;
    }
    // The items not yet in the store, newest first, until f answers true.
    template <class F> void findInMemory(F f)
    {
        for (auto it = tail_.rbegin(); it != tail_.rend(); ++it)
            if (f(*it))
                return;
    }

private:
    DiskHeap *heap_;
    std::vector<uint32_t> blocks_;
    std::vector<T> tail_;
};

// Records of one kind packed into pages of the store; a record never spans
// two pages and pages hold records of one array only. The array keeps one
// entry per page (the page and the number of its first record), itself
// paged out, not one per record: record i is found by its page and then by
// the lengths of the records before it in that page, which the records' own
// bytes tell (lengthAt).
class varray {
public:
    explicit varray(DiskHeap *heap) : heap_(heap) {}
    varray(const varray &) = delete;
    varray &operator=(const varray &) = delete;
    virtual ~varray()
    {
        heap_->disown(this);
        heap_->readPlaceForget(this);
    }
    // The store gave a page of this array its number.
    void pageNumbered(unsigned long fresh, unsigned long number);
    unsigned long size() const { return count_; }
    unsigned long add(const void *record, unsigned length);
    // Copies length bytes of record i into out.
    void fetch(unsigned long i, void *out, unsigned length) const;
    unsigned long waste() const { return waste_; }
    __va_index where(unsigned long i) const;

protected:
    // Where a record of length bytes (not 0) goes when it fits in the
    // current page, or null when it needs a new one (add makes it); the
    // caller writes it there and calls placed(length).
    char *room(unsigned length)
    {
        if (length > DiskHeap::pageSize() - freeOffset_)
            return nullptr;
        if (char *frame = heap_->held(curSlot_, curGen_))
            return frame + freeOffset_;
        return roomAgain();
    }
    // room's frame when the store must be asked for it again.
    char *roomAgain();
    void placed(unsigned length)
    {
        freeOffset_ = (uint16_t)(freeOffset_ + length);
        count_++;
    }
    // The length of record i, whose bytes begin at rec (null when the
    // array says its lengths do not come from the records).
    virtual unsigned lengthAt(const char *rec, unsigned long i) const = 0;
    struct page_entry {
        uint32_t page;
        uint32_t first;    // number of the first record in the page
    };
    unsigned long pageCount() const { return pageCount_; }
    page_entry pageEntry(size_t k) const { return k == 0 ? first_ : more_->pages[k - 1]; }
    // The page entry that holds record i.
    size_t pageOf(unsigned long i, page_entry *e) const;
    const char *locate(unsigned long i, __va_index *at) const;
    // A new page's entry, after the others.
    void pageAdd(page_entry e);
    DiskHeap *heap_;
    // The entries of the pages after the first, paged out a block at a
    // time, and the first record of each block; made for a second page
    // (most contexts of a log with many have one).
    struct MorePages {
        explicit MorePages(DiskHeap *heap) : pages(heap) {}
        PagedVector<page_entry> pages;
        std::vector<uint32_t> blockFirst;
        // Of the entries after the first whose pages are shared, the
        // array's slot in each (CContext).
        std::vector<uint8_t> sharedSlots;
    };
    std::unique_ptr<MorePages> more_;
    page_entry first_{};
    unsigned long count_ = 0;
    uint32_t pageCount_ = 0;
    uint32_t curPage_ = 0;
    int curSlot_ = -1;    // where the store last had curPage_
    uint32_t curGen_ = 0;    // and that slot's generation then
    uint32_t waste_ = 0;
    uint16_t freeOffset_ = DiskHeap::pageSize();
    bool lengthsApart_ = false;    // lengthAt reads no record (and may use the store)
    // The first entries, whose pages the array shares with others
    // (CContext): not its own to retire.
    uint8_t sharedPages_ = 0;
};

// The strings of an event base: records of the length they were stored with.
class StringStore : public varray {
public:
    explicit StringStore(DiskHeap *heap) : varray(heap), lengths_(heap) { lengthsApart_ = true; }
    unsigned long add(const void *bytes, unsigned n)
    {
        lengths_.push_back((uint16_t)n);
        return varray::add(bytes, n);
    }
    int length(unsigned long i) const { return i < lengths_.size() ? (int)lengths_[i] : -1; }

protected:
    unsigned lengthAt(const char *, unsigned long i) const override { return lengths_[i]; }

private:
    PagedVector<uint16_t> lengths_;
};

// ---------------------------------------------------------------------------
// Dictionary

struct EventFormat {
    std::string name;
    int nStreamArgs = 0;
    int nArgs = 0;
    int objArg = -1;
    int hasTimeStamp = 0;
    int argType[JV_MAX_PARAMS] = {};
    std::string argName[JV_MAX_PARAMS];
};
enum JvArgType { JV_ARG_OTHER = 0, JV_ARG_UINT32 = 1, JV_ARG_STRING = 2 };

const char *cpuTypeToString(int cpu);
char HexDigit(char c);
char HighHexDigit(char c);
char LowHexDigit(char c);

// ---------------------------------------------------------------------------
// Contexts

class CContext : public varray {
public:
    CContext(int processor, int logIndex, const std::string &name, unsigned taskId, int priority,
             DiskHeap *store, const CEventBase *base);
    // The longest record of the compact form (the first of a page, 49
    // bytes with every parameter 5 bytes long), and the room a record is
    // written into (a copy of fixed size).
    static constexpr unsigned RECORD_MAX = 56;
    using EventChain = JvChain;

    // e as the record after prev in the same page (prev null: the first of
    // a page, with unit); its length (RECORD_MAX bytes at out may be
    // written); next gets what it leaves.
    static unsigned encode(const CEvent &e, const EventChain *prev, unsigned char *out, EventChain &next,
                           double unit = 0);
    // encode's record after prev in the same page: its length. next may be
    // prev itself: a load keeps the chain where it is, since a copy of it
    // just made (its fields stored one by one, read back whole) waits
    // for the stores to drain, which cost a third of the encoding.
    [[gnu::always_inline]] static unsigned encodeAfter(const CEvent &e, const EventChain &prev, unsigned char *out,
                                                       EventChain &next)
    {
        const unsigned place = prev.unit;
        return encodeAfter(
            e, prev, out, next, [place](double t, uint64_t &count) { return jvrec::countOf(t, place, count); },
            [] {});
    }
    // The same, countOf(t, c) telling whether t is a count c of the page's
    // unit (a packer keeps its run's unit at hand, where jvrec::countOf
    // looks it up in the table for each record).
    // invalid() is called, before anything is written, for an event whose
    // state is the invalid 255 (which no chain holds, so that only a state
    // other than the chain's is tested): a packer's throws, the callers of
    // the form above test the state before.
    template <class Count, class Invalid>
    [[gnu::always_inline]] static unsigned encodeAfter(const CEvent &e, const EventChain &prev, unsigned char *out,
                                                       EventChain &next, Count &&countOf, Invalid &&invalid)
    {
        using namespace jvrec;
        const double prevTime = prev.time;
        const uint64_t prevCount = prev.count;
        const uint16_t prevType = prev.type;
        const uint8_t prevState = prev.state, place = prev.unit;
        const bool prevCounted = prev.counted;
        const unsigned n = std::min<unsigned>(e.nParams, JV_MAX_PARAMS);
        unsigned flags = n;
        unsigned char *p = out + 1;
        if (prevType != e.type) {
            flags |= F_TYPE;
            p = varPut(p, e.type);
        }
        if (prevState != e.state) {
            if (e.state == 255) [[unlikely]]
                invalid();
            flags |= F_STATE;
            *p++ = e.state;
        }
        next.type = e.type;
        next.state = e.state;
        next.unit = place;
        if (!sameBits(prevTime, e.time)) {
            uint64_t count = 0;
            const bool counted = countOf(e.time, count);
            if (prevCounted && counted && count >= prevCount) [[likely]] {
                flags |= T_COUNT;
                p = varPut(p, count - prevCount);
            } else {
                flags |= T_OWN;
                memcpy(p, &e.time, 8);
                p += 8;
            }
            next.time = e.time;
            next.count = count;
            next.counted = counted;
        } else if (&next != &prev) {
            next.time = prevTime;
            next.count = prevCount;
            next.counted = prevCounted;
        }
        for (unsigned k = 0; k < n; k++)
            p = varPut(p, (uint32_t)(e.params[k] + PARAM_BIAS));
        out[0] = (unsigned char)flags;
        return (unsigned)(p - out);
    }
    // The record at rec after prev (null: the first of its page) into out
    // (when given); its length.
    static unsigned decode(const unsigned char *rec, const EventChain *prev, CEvent *out, EventChain &next);
    // The record of a shared page at rec (see sharedAdd): as decode, and
    // its slot into last (slots counts the slots opened); its length.
    static unsigned sharedDecode(const unsigned char *rec, const EventChain *prev, CEvent *out, EventChain &next,
                                 uint8_t &slots, uint8_t &last);

    // Appends e in the store's compact form (see eventbase.cpp): straight
    // into the current page when it fits there, which is nearly always.
    [[gnu::always_inline]] void eventAdd(const CEvent &e)
    {
        // Where the longest record fits, straight into the page with the
        // chain kept in place; near the page's end through a copy, which
        // is placed only when it fits.
        if (e.state != 255 && freeOffset_ + RECORD_MAX <= DiskHeap::pageSize()) [[likely]] {
            if (char *to = room(RECORD_MAX)) {
                placed(encodeAfter(e, chain_, reinterpret_cast<unsigned char *>(to), chain_));
                return;
            }
        }
        eventAddSlow(e);
    }
    // Appends count events in the store's form, size bytes in all, that
    // follow the events stored so far (JvStaged::add made them: each run's
    // first whole), leaving chain; as one eventAdd after the other would
    // place them. marks, nMarks of them, in the order of their offsets, are
    // where some of the records begin (JvMark).
    void eventsAppend(const char *packed, size_t size, unsigned long count, const EventChain &chain,
                      const JvMark *marks = nullptr, unsigned nMarks = 0);
    void eventGet(unsigned long index, CEvent *out) const;
    unsigned long findEventByTime(double t) const;
    // Where event i's record begins.
    __va_index where(unsigned long i) const;
    // A context's first events go to pages it shares with others, in
    // which each of its records takes a byte more at most: up to
    // SHARED_BYTES of records in up to SHARED_PAGES pages, so that a log of
    // many small contexts does not give each a page of its own. The events
    // after them go to pages of its own. The events in shared pages:
    unsigned long sharedEvents() const
    {
        return sharedPages_ == 0 ? 0 : sharedPages_ == pageCount() ? count_ : pageEntry(sharedPages_).first;
    }
    static constexpr unsigned SHARED_BYTES = 256, SHARED_PAGES = 64;
    unsigned uniqueId() const { return seq_; }
    bool operator<(const CContext &o) const;
    bool operator==(const CContext &o) const;

    std::string name;
    unsigned taskId;
    int priority;
    int logIndex;
    int processor;
    int superseded = 0;
    // The parser's number of the context, set once with its record: the
    // workers of a parallel load read it here, away from the record the
    // loading thread keeps changing, so that their reads do not take the
    // record's cache line from under the loading thread's writes.
    uint32_t parserNumber = 0;
    // The parser's own record of the context (the parser owns it).
    void *parserState = nullptr;
    unsigned sequence() const { return seq_; }
    const CEventBase *base() const { return base_; }

    static unsigned nextSequence;

protected:
    unsigned lengthAt(const char *rec, unsigned long) const override;

private:
    void eventAddSlow(const CEvent &e);
    // e into the shared page (one of unit when it opens one); false when
    // the context's events go to pages of its own from now on.
    bool sharedAdd(const CEvent &e, double unit);
    // The page of event i, where in it the event begins (*offset) and what
    // the events before it in its page leave (chain; false when it is the
    // page's first). Walks on from the last event sought when it can.
    const char *seek(unsigned long i, unsigned *offset, EventChain &chain, bool &chained) const;
    // The same in the shared page of entry k, whose slot it walks to.
    const char *seekShared(unsigned long i, size_t k, page_entry e, unsigned *offset, EventChain &chain,
                           bool &chained) const;
    // The time of the first event in the page of entry k.
    double firstTime(size_t k) const;
    EventChain chain_;    // what the last event stored leaves
    const CEventBase *base_;
    unsigned seq_;
    // Bytes of the context's records in shared pages (SHARED_DONE: no
    // more go there), and its slot in the first one (in the others: more_).
    static constexpr uint16_t SHARED_DONE = 0xffff;
    uint16_t sharedBytes_ = 0;
    uint8_t slot0_ = 0;
    uint8_t sharedSlot(size_t k) const { return k == 0 ? slot0_ : more_->sharedSlots[k - 1]; }
};
std::ostream &operator<<(std::ostream &, const CContext &);

// ---------------------------------------------------------------------------
// Streams

constexpr int JV_WOULD_BLOCK = -2;

// Bytes a reader holds: memory of its own, or a window of a mapped file
// (read only), which goes back to the system with it.
struct JvBytesFree {
    size_t mapped = 0;    // the window's length; 0: memory of new[]
    int slot = -1;        // the window's place among those guarded (see jvWindowMap)
    void operator()(unsigned char *p) const;
};
using JvBytes = std::unique_ptr<unsigned char[], JvBytesFree>;

// A window of length bytes of the file fd from offset (a multiple of the
// page size), read only, its pages from present on made present; null
// when the system maps nothing. A file that shrinks while mapped takes the pages past its new
// end away, and reading them would raise SIGBUS: the library's handler
// puts zeros in their place instead, and counts the fault in
// jvWindowFaults(), which a reader of windows checks after reading them
// (the bytes it read are then not to be trusted).
JvBytes jvWindowMap(int fd, off_t offset, size_t length, size_t present = 0);
unsigned long jvWindowFaults();
// The error of a load whose windows faulted.
jv_error jvWindowsFaultedError();
// readExchange: the stream has no buffer of its own to give (read instead).
constexpr int JV_NO_EXCHANGE = -3;

class EventStream : public smart_base {
public:
    virtual ~EventStream() {}
    virtual int read(void *buffer, unsigned n) = 0;
    virtual void close() = 0;
    virtual void handleException() = 0;
    virtual int nBytesAvail(int n) const = 0;
    // Reading without a copy, from a stream that reads ahead into buffers
    // of its own: when the next n bytes or fewer fill one of them whole,
    // buffer (of capacity bytes, at least exchangeSize()) is exchanged for
    // it. Its bytes begin at exchangeHead(), the room before them the
    // caller's. Answers their count as read does, or JV_NO_EXCHANGE when
    // there is no such buffer (the bytes are then read as usual).
    // A mapped stream's buffers are windows of the file (the room before
    // their bytes holds the file's bytes before them, and they are not to
    // be written); a buffer given to it is only freed.
    virtual int readExchange(JvBytes &buffer, size_t capacity, unsigned n)
    {
        (void)buffer, (void)capacity, (void)n;
        return JV_NO_EXCHANGE;
    }
    virtual size_t exchangeSize() const { return 0; }
    virtual size_t exchangeHead() const { return 0; }
    // True when the buffers readExchange gives are windows of a mapping.
    virtual bool exchangeMaps() const { return false; }
    // True once a window of the stream's may have read as zeros since the
    // stream was made (its file shrank while mapped): whatever was read
    // from windows since is not to be kept (any thread).
    virtual bool windowsFaulted() const { return false; }
    // Processor time, in seconds, of a thread of the stream's own that
    // reads ahead (up to the last piece it read), 0 without one.
    virtual double readingSeconds() const { return 0; }
};

class FileStream : public EventStream {
public:
    // With map, the file is read through windows of a mapping of it
    // rather than copied into buffers (where the system allows).
    FileStream(int fd, const std::string &path, bool map = true);
    ~FileStream() override;
    int read(void *buffer, unsigned n) override;
    void close() override;
    void handleException() override {}
    int nBytesAvail(int n) const override { return open_ ? n : 0; }
    int readExchange(JvBytes &buffer, size_t capacity, unsigned n) override;
    size_t exchangeSize() const override;
    size_t exchangeHead() const override;
    bool exchangeMaps() const override;
    bool windowsFaulted() const override;
    double readingSeconds() const override;
    bool isClosed() const { return !open_; }

private:
    int fd_;
    std::string path_;
    bool open_;
    bool map_;
    const unsigned long faults_;    // jvWindowFaults() when made
    // The file is read from start to end: where it is read (not mapped)
    // the system is asked to read READ_AHEAD bytes ahead of it, so that
    // reading waits less for the disk while the records read are parsed.
    static constexpr off_t READ_AHEAD = 16 << 20;
    off_t read_ = 0, asked_ = 0;
    // A thread of the stream's own reads the file a few pieces ahead of
    // the reader (read copies from them, readExchange hands them over), so
    // that the system's side of reading (the calls, the page cache, the
    // copies out of it) is not on the thread that parses the log. Made at
    // the first read.
    struct Ahead;
    std::unique_ptr<Ahead> ahead_;
    bool aheadTried_ = false;
    int readDirect(void *buffer, unsigned n);
};

class SocketStream : public EventStream {
public:
    SocketStream(int socket, int captureFd);
    ~SocketStream() override;
    int read(void *buffer, unsigned n) override;
    void close() override { closed_ = true; }
    void handleException() override;
    int nBytesAvail(int n) const override;
    int bytesWaiting() const;
    bool ended() const { return end_; }
    // True while the next byte to read is where the target's urgent byte was sent.
    bool atUrgentMark() const;
    // The urgent byte that ended the stream, or -1 when none came.
    int endMarker() const { return marker_; }

private:
    int sock_;
    bool end_ = false, closed_ = false;
    int capture_;
    int marker_ = -1;
};

// ---------------------------------------------------------------------------
// Parser contract

class CKernelInfo : public smart_base {
public:
    explicit CKernelInfo(const std::string &osName) : osName_(osName) {}
    virtual ~CKernelInfo() {}
    virtual int isCtxSwitchEvent(int id) const = 0;
    const std::string &osName() const { return osName_; }

private:
    std::string osName_;
};

// How the records of one event id lie in the stream: read once from the
// dictionary, so that a record that is whole in the input buffer is decoded
// at once.
struct record_layout {
    uint8_t known = 0;                     // read from the dictionary
    uint8_t hasTimeStamp = 0;
    uint8_t nParams = 0;
    uint8_t strings = 0;                   // string parameters among them
    uint8_t isString[JV_MAX_PARAMS] = {};
    uint16_t fixedSize = 0;                // bytes of a record without strings
};

// By event id, the layout of a record without strings in one word, for
// decoding loops: JV_QUICK_KNOWN, the time stamp's bit, the parameters'
// count and the record's size; 0 for any other id.
enum : uint32_t { JV_QUICK_KNOWN = 1u << 31, JV_QUICK_TIME = 1u << 30, JV_QUICK_COUNT_SHIFT = 16 };

inline uint16_t jvSwap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }
// The event id a record at p begins with, in the stream's byte order.
inline uint16_t jvRecordId(const unsigned char *p, bool swap)
{
    uint16_t id;
    memcpy(&id, p, 2);
    return swap ? jvSwap16(id) : id;
}

// One decoded record: the id, the time stamp flag, the first 32-bit field
// after the id (the time stamp when there is one) and the parameters, the
// slots after them JV_NO_VALUE.
struct JvRecord {
    uint16_t id;
    uint8_t hasTimeStamp;
    uint8_t nParams;
    uint32_t timeStamp;
    uint32_t params[JV_MAX_PARAMS];
};

// Decodes the record of layout l at p when all of it is among the avail
// bytes: answers its size, or 0 (and does nothing) when it is cut. Each
// string goes to string(bytes, kept length), whose answer the string's slot
// takes (a store handle); the length field before a string longer than
// JV_MAX_STRING gives JV_MAX_STRING, the bytes kept.
// The size of the record of layout l at p when all of it is among the
// avail bytes, or 0: the strings' lengths come from the fields before them.
inline size_t jvRecordSize(const unsigned char *p, size_t avail, const record_layout &l, bool swap)
{
    if (!l.strings)
        return avail < l.fixedSize ? 0 : l.fixedSize;
    const int first = l.hasTimeStamp;
    const int count = first + l.nParams;
    size_t at = 2;
    uint32_t prev = 0;
    for (int i = 0; i < count; i++) {
        if (i >= first && l.isString[i - first]) {
            at += prev;
        } else {
            if (avail < at + 4)
                return 0;
            memcpy(&prev, p + at, 4);
            if (swap)
                prev = __builtin_bswap32(prev);
            at += 4;
        }
    }
    return avail < at ? 0 : at;
}

template <class StringFn>
size_t jvRecordDecode(const unsigned char *p, size_t avail, const record_layout &l, bool swap, JvRecord &r,
                      StringFn string)
{
    auto u32 = [swap](const unsigned char *q) {
        uint32_t v;
        memcpy(&v, q, 4);
        return swap ? __builtin_bswap32(v) : v;
    };
    if (avail < 2)
        return 0;
    uint16_t id;
    memcpy(&id, p, 2);
    r.id = swap ? jvSwap16(id) : id;
    r.hasTimeStamp = l.hasTimeStamp;
    r.nParams = l.nParams;
    jvParamsClear(r.params);
    const int first = l.hasTimeStamp;
    const int count = first + l.nParams;
    if (!l.strings) {
        // Most records: a fixed size, every field a 32-bit word.
        if (avail < l.fixedSize)
            return 0;
        const unsigned char *q = p + 2 + 4 * first;
        for (int k = 0; k < l.nParams; k++)
            r.params[k] = u32(q + 4 * k);
        r.timeStamp = first ? u32(p + 2) : l.nParams ? r.params[0] : 0;
        return l.fixedSize;
    }
    // The whole record is measured before any string is kept.
    const size_t size = jvRecordSize(p, avail, l, swap);
    if (!size)
        return 0;
    uint32_t v[1 + JV_MAX_PARAMS];    // time stamp (when there is one), then the parameters
    size_t at = 2;
    for (int i = 0; i < count; i++) {
        if (i >= first && l.isString[i - first]) {
            uint32_t len = v[i - 1];
            unsigned kept = std::min<uint32_t>(len, JV_MAX_STRING);
            if (len > JV_MAX_STRING)
                v[i - 1] = JV_MAX_STRING;
            v[i] = string(p + at, kept);
            at += len;
        } else {
            v[i] = u32(p + at);
            at += 4;
        }
    }
    std::copy(v + first, v + count, r.params);
    r.timeStamp = count ? v[0] : 0;
    return size;
}

// The events one chunk of a parallel load gives each context, packed as
// the contexts' pages keep them (CContext::eventAdd), in the order they
// came: made on a worker thread, appended to the contexts by the storing
// thread in the chunks' order. Each context's run of events lies in blocks
// (whole events each) that begin small and double up to MAX_BLOCK, carved
// one after the other out of the object's own memory, which the next chunk
// uses again: what it holds follows the events of one chunk, however many
// contexts they go to.
class JvStaged {
public:
    struct Block {
        Block *next;
        uint32_t size, capacity;
        unsigned long count;
        // What the block's last event leaves (the context's chain once the
        // block is stored).
        CContext::EventChain chain;
        // The marks noted so far (after the capacity's bytes), and the
        // offset from which the next is noted (none: ~0u).
        uint32_t marks, markNext;
        char *bytes() { return reinterpret_cast<char *>(this + 1); }
        const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
        const JvMark *markList() const { return reinterpret_cast<const JvMark *>(bytes() + capacity); }
        // Room for a mark in each MARK_BYTES of the block but the first.
        static uint32_t marksFor(uint32_t capacity) { return (capacity - 1) / MARK_BYTES; }
        // The record about to go at offset begins there, after count
        // records that left chain.
        [[gnu::always_inline]] void markAt(uint32_t offset, unsigned long n, const CContext::EventChain &c)
        {
            JvMark &m = reinterpret_cast<JvMark *>(bytes() + capacity)[marks++];
            m.offset = offset;
            m.count = (uint32_t)n;
            jvChainCopy(m.chain, c);
            markNext = marks < marksFor(capacity) ? (offset / MARK_BYTES + 1) * MARK_BYTES : ~0u;
        }
    };
    static constexpr uint32_t FIRST_BLOCK = 64, MAX_BLOCK = 4096;
    // A page is 512 bytes, so a long run is cut at nearly every page's
    // worth of its records: a mark every 256 bytes leaves the storing
    // thread some 128 bytes to walk at each cut, against most of a page
    // (every 128 bytes, the workers' stores of the marks cost more than
    // the walk they saved).
    static constexpr uint32_t MARK_BYTES = 256;
    static_assert(FIRST_BLOCK >= CContext::RECORD_MAX, "a block holds an event at least");
    struct Run {
        CContext *context = nullptr;
        Block *first = nullptr, *last = nullptr;
    };
    void clear()
    {
        used_ = 0;
        area_ = 0;
        areaUsed_ = 0;

        strings_.clear();
        stringLengths_.clear();
    }
    // The chunk's strings, in the order of their handles.
    void stringAdd(const unsigned char *bytes, unsigned n)
    {
        strings_.insert(strings_.end(), bytes, bytes + n);
        stringLengths_.push_back(n);
    }
    const std::vector<unsigned char> &strings() const { return strings_; }
    const std::vector<uint32_t> &stringLengths() const { return stringLengths_; }
    // A run of its own for ctx; its number.
    unsigned open(CContext *ctx)
    {
        if (used_ == runs_.size())
            runs_.emplace_back();
        runs_[used_] = Run{ctx, nullptr, nullptr};
        return (unsigned)used_++;
    }
    // e after the run's events so far, in the store's compact form (the
    // run's first event whole, with unit, the time unit of its timer, as
    // the first of a page is). Inline: a worker calls it for every event,
    // and as a call into the library (through its PLT, with the registers
    // it saves) it was a share of the packing's own time.
    [[gnu::always_inline]] void add(unsigned run, const CEvent &e, double unit) { add(runs_[run], e, unit); }
    // The run by its number, to add to straight: the reference holds until
    // the next open, which may move the runs.
    Run &runAt(unsigned run) { return runs_[run]; }
    [[gnu::always_inline]] void add(Run &r, const CEvent &e, double unit)
    {
        if (e.state == 255)
            throw jv_error("Invalid state in event", JV_ERR_RANGE, 255);
        Block *b = r.last;
        const CContext::EventChain *prev = b ? &b->chain : nullptr;
        if (!b || b->capacity - b->size < CContext::RECORD_MAX) [[unlikely]]
            b = blockAdd(r);
        // The chain is made where it is kept (see encodeAfter).
        unsigned char *to = reinterpret_cast<unsigned char *>(b->bytes() + b->size);
        b->size += prev ? CContext::encodeAfter(e, *prev, to, b->chain)
                        : CContext::encode(e, nullptr, to, b->chain, unit);
        b->count++;
    }
    // Packs events into the runs as add makes them one by one, the run
    // being packed (its last block, the block's fill, count and chain, and
    // the offset of its next mark or of its end, whichever comes first)
    // kept in the packer's own fields: inlined, those stay in registers
    // along a run's events, where add reads each back from the block, just
    // stored by the event before (the next event's place waited for those
    // stores every time). They go back into the block only where the
    // packer moves to another run, a block ends or it is done. A switch
    // stores its held events through one packer in their time order: the
    // running context's events, among which the stacked events a switch
    // flushes are merged, go along one run without a stop at each of them.
    class Packer {
    public:
        Packer(JvStaged &staged, double unit) : staged_(staged), unit_(unit) {}
        Packer(const Packer &) = delete;
        Packer &operator=(const Packer &) = delete;
        // The events from here on go to r (the reference holds until the
        // next open, which may move the runs: blocks do not move).
        [[gnu::always_inline]] void to(Run &r)
        {
            done();
            run_ = &r;
            load(r.last);
        }
        [[gnu::always_inline]] void add(const CEvent &e)
        {
            // One compare for the block's end, its next mark and an empty
            // run (whose place and limit are both null).
            if (at_ >= limit_) [[unlikely]] {
                if (!block_) {
                    staged_.add(*run_, e, unit_);    // the run's first, whole
                    load(run_->last);
                    return;
                }
                const uint32_t size = (uint32_t)(at_ - block_->bytes());
                if (block_->capacity - size < CContext::RECORD_MAX) {
                    done();    // the chain: what the block's last event leaves
                    block_ = staged_.blockAdd(*run_);
                    at_ = block_->bytes();
                    count_ = 0;
                } else {
                    block_->markAt(size, count_, chain_);
                }
                limit_ = limitOf(block_);
            }
            const jvrec::Unit &u = runUnit_;
            // The encoding tests the state for the invalid 255 in its
            // compare with the chain's (an empty run's first goes through
            // add, which tests it too); a block begun for such an event
            // stays empty.
            at_ += CContext::encodeAfter(
                e, chain_, reinterpret_cast<unsigned char *>(at_), chain_,
                [&u](double t, uint64_t &c) { return jvrec::countIn(t, u, c); },
                [this] {
                    done();
                    throw jv_error("Invalid state in event", JV_ERR_RANGE, 255);
                });
            count_++;
        }
        // The fields back into the block (before the block is read, or
        // added to by other means).
        [[gnu::always_inline]] void done()
        {
            if (block_) {
                block_->size = (uint32_t)(at_ - block_->bytes());
                block_->count = count_;
                jvChainCopy(block_->chain, chain_);
            }
        }

    private:
        static char *limitOf(Block *k)
        {
            return k->bytes() + std::min(k->capacity - CContext::RECORD_MAX + 1, k->markNext);
        }
        [[gnu::always_inline]] void load(Block *b)
        {
            block_ = b;
            if (b) {
                at_ = b->bytes() + b->size;
                count_ = b->count;
                jvChainCopy(chain_, b->chain);
                limit_ = limitOf(b);
                // The page's unit, looked up once for the run's events (the
                // runs of a chunk mostly have the same).
                const unsigned place = chain_.unit;
                if (place != place_) [[unlikely]] {
                    place_ = place;
                    runUnit_ = place ? jvrec::Unit{jvrec::units[place], jvrec::perUnit[place]} : jvrec::Unit{0, NAN};
                }
            } else {
                at_ = limit_ = nullptr;
            }
        }
        JvStaged &staged_;
        const double unit_;
        Run *run_ = nullptr;
        Block *block_ = nullptr;
        char *at_ = nullptr, *limit_ = nullptr;    // where the next record goes, and the limit
        unsigned long count_ = 0;
        CContext::EventChain chain_;
        unsigned place_ = 0;
        jvrec::Unit runUnit_{0, NAN};
    };
    size_t runs() const { return used_; }
    // The memory its events and strings take (kept for the next chunk).
    size_t bytes() const { return areas_.size() * AREA + strings_.capacity() + runs_.capacity() * sizeof(Run); }
    const Run &run(size_t i) const { return runs_[i]; }
    // Reads a word of every cache line the chunk's blocks take, in the order
    // of their memory, so that the thread that appends them finds them in
    // its caches: the loads, independent of one another, are under way
    // together, where following the blocks' links and the events would wait
    // for each line in turn.
    void warm() const;

private:
    Block *blockAdd(Run &r);
    static constexpr size_t AREA = 64 * 1024;
    std::vector<Run> runs_;
    size_t used_ = 0;
    std::vector<std::unique_ptr<char[]>> areas_;    // the memory blocks are carved from
    size_t area_ = 0, areaUsed_ = 0;                // the area being carved, and how far
    std::vector<unsigned char> strings_;
    std::vector<uint32_t> stringLengths_;
};

// What a parser keeps of one chunk of a parallel load, to parse the chunk
// again on a worker thread (its state where the chunk begins and what the
// loading thread found in it), and what that parse leaves for the loading
// thread. Made and read by the parser alone.
class CParserChunk {
public:
    virtual ~CParserChunk() {}
};

// A stretch of the read buffer handed to CParser::bulkRun, which moves pos
// past each record it takes.
struct JvRun {
    const unsigned char *bytes;
    size_t size;
    size_t pos;                 // the next record
    size_t recordStart;         // where the last record taken begins
    unsigned long records;      // records taken, counted on
    const uint32_t *quick;      // the quick layouts, by id
    const record_layout *layouts;    // the layouts read so far, by id
    bool swap;
    unsigned long strings;      // strings of the records taken, counted on
    // Set when a chunk ended in the last record taken (a switch): the
    // chunk's bytes end with that record, the next chunk's begin with it.
    std::unique_ptr<CParserChunk> ended;
};

// The bytes of one chunk for a worker: whole records whose layouts are all
// known.
struct JvChunkInput {
    const unsigned char *bytes;
    size_t size;
    const uint32_t *quick;
    const record_layout *layouts;    // by id
    bool swap;
    unsigned firstString;            // the store handle of its first string
    // The chunk ended in its last record (JvRun::ended): of that record
    // only what comes before the switch itself belongs to it.
    bool endsInSwitch;
};

class CParser : public smart_base {
public:
    virtual ~CParser() {}
    virtual int beginCollection() = 0;
    virtual int endCollection() = 0;
    // One record: params holds JV_MAX_PARAMS slots, those from nParams on
    // JV_NO_VALUE (as the collector always hands them), so that a parser
    // may take them in one copy of fixed size.
    virtual void parseOneEvent(unsigned short id, int hasTimeStamp, unsigned timeStamp, int nParams,
                               unsigned *params) = 0;
    virtual unsigned numEvents() const = 0;
    virtual smart_ptr<CKernelInfo> kernelInfoGet() const = 0;

    // A parallel load (a parser may do without one: bulkBegin answers
    // false, and records keep coming through parseOneEvent). Between
    // bulkBegin and bulkEnd the loading thread hands the parser every record
    // in order (bulkRun or parseOneEvent) and the parser follows the log's
    // state without storing events; the log goes in chunks, which ending
    // bulkRun and bulkCut give, to worker threads, which parse each again
    // with bulkParse into the events it stores. A chunk ends at least every
    // chunkRecords records where the parser can end one.
    virtual bool bulkBegin(unsigned chunkRecords)
    {
        (void)chunkRecords;
        return false;
    }
    // Takes the whole records at run.pos whose layouts are read, as
    // parseOneEvent would (but without their strings, which only count),
    // until one it leaves to parseOneEvent, the buffer's end or the end of a
    // chunk (run.ended).
    virtual void bulkRun(JvRun &run) { (void)run; }
    // Ends the chunk being parsed after the last record handed over: the
    // last chunk of the load, which ends the parallel parse.
    virtual std::unique_ptr<CParserChunk> bulkCut() { return nullptr; }
    // On a worker thread: the chunk's events into out. Touches nothing the
    // loading thread uses.
    virtual void bulkParse(CParserChunk &chunk, const JvChunkInput &in, JvStaged &out) const
    {
        (void)chunk, (void)in, (void)out;
    }
    // Records come one by one again, after bulkParse parsed last, the chunk
    // bulkCut gave, and its events were stored: whatever that parse held at
    // its end the parser holds. last is null when the parallel parse was
    // given up (after a failure), or refused a record.
    virtual void bulkEnd(CParserChunk *last) { (void)last; }
};

// The parser plug-in's entry.
typedef CParser *(*jvParserInitFn)(CEventBase *base, FILE *dump);
constexpr const char *JV_PARSER_PLUGIN = "rovuzi.so";
constexpr const char *JV_PARSER_ENTRY = "jvParserInit";

struct estack_item {
    CEvent event;
    unsigned taskId;
    // To 64 bytes: a parser tests the stack's size for every record it
    // holds, and a size of a power of two is a shift of the vector's
    // bytes where 56 took a multiplication.
    uint32_t unused[3] = {};
};
static_assert(sizeof(estack_item) == 64);

// A stack of items whose searches go from the top: the event stack, and a
// parser's own kinds of it.
template <class T> class JvStack {
public:
    // The item at index goes to the top, those above it down one.
    void moveToTop(int index)
    {
        const int top = (int)items_.size() - 1;
        if (index == top)
            return;
        if (index < 0 || index > top)
            throw jv_error("in EventStack::moveToTop()", JV_ERR_RANGE, (unsigned)index);
        if (index == top - 1)
            std::swap(items_[index], items_[top]);
        else
            std::rotate(items_.begin() + index, items_.begin() + index + 1, items_.end());
    }
    size_t size() const { return items_.size(); }
    const T &at(size_t i) const { return items_[i]; }
    void clear() { items_.clear(); }

protected:
    std::vector<T> items_;
};

// Inline where a parser calls it for many records.
class EventStack : public JvStack<estack_item> {
public:
    void push(const CEvent &event, unsigned taskId) { items_.push_back(estack_item{event, taskId}); }
    // A new item on top whose event the caller makes in place: an event
    // made field by field and then copied whole into the stack waits for
    // those stores to drain (the copy's wide loads over narrow stores).
    [[gnu::always_inline]] CEvent &pushInPlace(unsigned taskId)
    {
        estack_item &item = items_.emplace_back();
        item.taskId = taskId;
        return item.event;
    }
    // As push of a state change (JV_EV_STATE at time 0, no parameters: the
    // switch that stores it gives it its time) for taskId, then
    // moveToTop(index) of an item below it; made in place rather than
    // pushed and then swapped with the item it goes under, which read the
    // item just made back whole.
    [[gnu::always_inline]] void pushStateUnderMoved(uint8_t state, unsigned taskId, int index)
    {
        const size_t n = items_.size();
        items_.emplace_back();
        estack_item *it = items_.data();
        it[n] = it[index];
        std::move(it + index + 1, it + n, it + index);
        estack_item &s = it[n - 1];
        s.event.type = JV_EV_STATE;
        s.event.state = state;
        s.event.nParams = 0;
        s.event.time = 0.0;
        jvParamsClear(s.event.params);
        s.taskId = taskId;
    }
    int pop(CEvent *event, unsigned *taskId);
    int findEventByType(unsigned short type, int paramIndex, unsigned value) const
    {
        for (int i = (int)items_.size() - 1; i >= 0; i--) {
            const CEvent &e = items_[i].event;
            if (e.type != type)
                continue;
            if (paramIndex == -1)
                return i;
            if (paramIndex >= 0 && paramIndex < JV_MAX_PARAMS && e.params[paramIndex] == value)
                return i;
        }
        return -1;
    }
    int findEventByContext(unsigned taskId, unsigned short type) const;
};

// ---------------------------------------------------------------------------
// Collector

struct field_type {
    enum EFIELD { ID = 0, TIME = 1, PARAM = 2 } kind = ID;
    enum DTYPE { U16 = 0, U32 = 1, STR = 2 } dtype = U16;
    uint32_t value = 0;
    int size() const { return dtype == U16 ? 2 : dtype == U32 ? 4 : -1; }
};

class CEventCollector {
public:
    CEventCollector(const smart_ptr<EventStream> &stream, CEventBase *base, int logIndex, FILE *dump);
    ~CEventCollector();
    // A load may parse in parallel (CParser::bulkBegin): the records on
    // this thread only as far as the log's state needs, each chunk between
    // two switches again on a worker thread, its events stored by a thread
    // of their own, in fixed memory whatever the log's length (not with a
    // dump file, whose text the parser writes through Tcl). Set before the
    // first record; a parser that cannot, fewer than 2 workers or threads
    // the system refuses leave the load on this thread. chunkRecords (0: the
    // default, 16,384) sets how many records a chunk has at least.
    void bulkAllow(unsigned workers, unsigned chunkRecords = 0)
    {
        bulkWorkers_ = workers;
        bulkChunk_ = chunkRecords;
    }
    // The workers a load of a file of that size takes: ZORVAN_JV_THREADS
    // when set (below 2: none, the load on one thread), else for a file of
    // 4 MiB or more one a processor the process may run on, at most 8,
    // when it may run on 3 or more.
    static unsigned bulkWorkersWanted(unsigned long long fileSize);
    static unsigned processorsUsable();
    // Ends a parallel parse: every chunk parsed and its events stored; the
    // rest of the stream comes one record at a time. Throws what made a
    // worker fail.
    void bulkFinish();
    // Holds a parallel parse's storing while the caller looks at the base
    // (which then has the chunks stored so far).
    std::unique_lock<std::mutex> storePause();
    void beginCollection();
    int collectEvents(int n);
    void endCollection();
    void eventFormatGet(unsigned short id);
    int validateFirstEvent();
    unsigned records() const { return recordCount_; }
    // Set when the stream's first record was neither event 4 nor its swapped form.
    bool firstRecordRefused() const { return refused_; }
    EventStream *stream() const { return stream_.get(); }
    // Bytes of the stream read so far.
    unsigned long long bytesRead() const { return bytesRead_; }
    // The stream's whole length when known beforehand (a log file's size):
    // a load stopped early by a bad record then tells how much of the log it
    // left, whatever the reading had fetched ahead by then.
    void lengthSet(unsigned long long n) { length_ = n; }
    // The text that says the stream ended inside a record, or "" when its
    // last record was whole.
    std::string cutWarning() const;

private:
    const record_layout &layoutOf(unsigned short id);
    // The record at bytes[pos] when it is whole before size: decoded, pos
    // moved past it and the record handed on; false when it is cut.
    bool decodeWhole(const record_layout &l, const unsigned char *bytes, size_t &pos, size_t size);
    bool decodeRun();
    bool decodeChunk();
    void recordDone(unsigned short id, int hasTimeStamp, unsigned ts, int nParams, uint32_t *params);
    // A string of the stream into the event base's store; its handle.
    unsigned stringStore(const void *bytes, unsigned n);
    struct Bulk;
    std::unique_ptr<Bulk> bulk_;
    unsigned bulkWorkers_ = 0, bulkChunk_ = 0;
    void bulkStart();
    int bulkCollect(int n);
    void bulkDecode();
    void bulkLeave();
    unsigned long long bytesRead_ = 0;
    unsigned long long length_ = 0;          // the stream's length, 0 when unknown

    size_t fieldIndex_ = 0;
    std::vector<field_type> fields_;
    int hasTimeStamp_ = 0;
    int nParams_ = 0;
    bool swap_ = false;
    uint32_t pendingLength_ = 0;
    long pendingField_ = -1;
    unsigned recordCount_ = 0;
    CEventBase *base_;
    smart_ptr<CParser> parser_;
    int logIndex_;
    smart_ptr<EventStream> stream_;
    FILE *dump_;
    // The input's bytes, grown for each read without being cleared first.
    template <class T> struct Uncleared : std::allocator<T> {
        template <class U> struct rebind {
            using other = Uncleared<U>;
        };
        template <class U> void construct(U *p) { ::new ((void *)p) U; }
        template <class U, class... A> void construct(U *p, A &&...a) { ::new ((void *)p) U(std::forward<A>(a)...); }
    };
    std::vector<unsigned char, Uncleared<unsigned char>> buffer_;
    size_t readPos_ = 0;
    bool refused_ = false;
    unsigned char strBuf_[JV_MAX_STRING];
    size_t strGot_ = 0;    // bytes of the current string consumed so far
    unsigned long long offset_ = 0;         // stream bytes before buffer_[0]
    unsigned long long recordStart_ = 0;    // where the record being read began
    // By event id: the quick layouts (JV_QUICK_KNOWN...) and the layouts,
    // each read once. Neither moves once made: workers read them.
    std::vector<uint32_t> quick_;
    std::vector<record_layout> layouts_;
};

// ---------------------------------------------------------------------------
// Event base

// Strings a parallel load has read but not yet stored (its storing thread
// stores them in their turn): the event base's readers see them as stored.
class JvStringSource {
public:
    virtual ~JvStringSource() {}
    // The bytes and length of the string with the handle when it is one of
    // them; null when the store has it (waiting, if need be, until the store
    // may be read) or no string has that handle.
    virtual const unsigned char *pending(unsigned handle, unsigned &length) = 0;
};

class CEventBase {
public:
    CEventBase(JVEventBase *owner, Tcl_Interp *interp);
    ~CEventBase();
    CEventBase(const CEventBase &) = delete;
    CEventBase &operator=(const CEventBase &) = delete;

    int init(Tcl_Interp *interp);
    CContext *contextAdd(const std::string &name, unsigned taskId, int priority, int processor);
    void contextDelete(CContext *ctx);
    void contextsSort();
    size_t size() const { return contexts_.size(); }
    CContext &operator[](unsigned i) const;
    CContext *contextFromUniqueId(unsigned id) const;
    int contextIndex(const CContext *ctx) const;
    // The last context, in their order, of those named name that accept
    // takes; null when none.
    CContext *contextNamed(const std::string &name, const std::function<bool(const CContext *)> &accept) const;
    // Whether ctx is one of this base's contexts (ctx is not dereferenced).
    bool holds(const CContext *ctx) const;
    [[gnu::always_inline]] void eventAdd(CContext *ctx, const CEvent &e)
    {
        ctx->eventAdd(e);
        nEvents_++;
    }
    void intervalSet(double start, double end)
    {
        if (nEvents_ == 0) {
            start_ = start;
            end_ = end;
        } else {
            start_ = std::min(start, start_);
            end_ = std::max(end, end_);
        }
    }
    unsigned eventDataStore(const void *bytes, unsigned n);
    int eventDataGet(unsigned handle, void *buffer, int n) const;
    // While a parallel load stores on a thread of its own, the strings it
    // has not stored yet; null after.
    void stringSourceSet(JvStringSource *s) { pending_ = s; }
    // Stored length of a string entry; -1 for a handle that names none.
    int eventDataSize(unsigned handle) const;
    unsigned eventDataCount() const { return dataStore_.size(); }
    void kernelInfoSet(const smart_ptr<CKernelInfo> &ki) { kernel_ = ki; }
    const smart_ptr<CKernelInfo> &kernelInfo() const { return kernel_; }
    int isCtxSwitchEvent(unsigned short id) const;

    int beginCollection(int key, const smart_ptr<EventStream> &stream, int logIndex, FILE *dump);
    int collectEvents(int key, unsigned n);
    void endCollection(int key);
    CEventCollector *collector(int key);

    int eventDictLookup(unsigned short id, EventFormat *out) const;
    // The cached format of an id (looked up when needed), or null.
    const EventFormat *eventFormatFind(unsigned short id) const;
    int objectIdParamNum(unsigned short id) const;
    std::string eventAsString(unsigned short id, double time, unsigned state, const unsigned *params,
                              const char *format, int showNames) const;
    static const char *errorString(int code);

    double startTime() const { return start_; }
    double endTime() const { return end_; }
    unsigned long numEvents() const { return nEvents_; }
    // Records of the raw streams read into this base (ended collections).
    unsigned long recordsRead() const { return recordsRead_; }
    // Collections whose records were parsed in parallel (CParser::bulkBegin).
    unsigned long parallelCollections() const { return parallel_; }
    void parallelCollectionAdd() { parallel_++; }
    // Where the processor time of the parallel parses went, in seconds: the
    // loading thread (reading and following the log's state), the workers
    // (parsing the chunks again), the storing thread; with the chunks and
    // the most workers of one load. For benchmarks.
    struct ParallelTimes {
        double loading = 0, parsing = 0, storing = 0;
        double reading = 0;    // the file's read-ahead thread, parallel or not
        unsigned long chunks = 0;
        unsigned workers = 0;
    };
    ParallelTimes &parallelTimes() { return parallelTimes_; }
    // Events a parallel load parsed, packed (CContext::eventsAppend), to ctx.
    void eventsAppend(CContext *ctx, const char *packed, size_t size, unsigned long count,
                      const CContext::EventChain &chain, const JvMark *marks = nullptr, unsigned nMarks = 0)
    {
        ctx->eventsAppend(packed, size, count, chain, marks, nMarks);
        nEvents_ += count;
    }
    // The interval a parser followed while its events were stored later
    // (a parallel load): as intervalSet's calls in turn would have left it.
    void intervalRestore(double start, double end)
    {
        start_ = start;
        end_ = end;
    }
    // What the loads and collections found amiss without failing (a log
    // cut inside its last record), "" when nothing.
    const std::string &warning() const { return warning_; }
    int currentLogIndex() const { return logIndex_; }
    void currentLogIndexSet(int i) { logIndex_ = i; }
    int verbosity() const { return verbosity_; }
    void verbositySet(int v) { verbosity_ = v; }
    uint32_t thinMode() const { return thinMode_; }
    void thinModeSet(uint32_t t) { thinMode_ = t; }
    double secsPerTick() const { return secsPerTick_; }
    void secsPerTickSet(double s) { secsPerTick_ = s; }
    Tcl_Interp *interp() const { return interp_; }
    JVEventBase *owner() const { return owner_; }
    JvTclLink &tcl() const { return *tcl_; }
    bool hasTcl() const { return tcl_ != nullptr; }
    void tclLinkReplace(JvTclLink *link);
    DiskHeap &store() { return *store_; }

private:
    void sortIfNeeded() const;
    // The contexts' records lie in blocks of the base's own, one after the
    // other (a log may make hundreds of thousands: each its own allocation
    // took 16 bytes more); a deleted one's room is not used again.
    static constexpr size_t CONTEXTS_A_BLOCK = 256;
    std::vector<std::unique_ptr<unsigned char[]>> contextBlocks_;
    size_t contextBlockUsed_ = CONTEXTS_A_BLOCK;
    struct ContextEnd {
        void operator()(CContext *c) const { c->~CContext(); }
    };
    // The lists of every context are deques: they grow a block at a time,
    // where a vector's doubling left up to half its room unused and, while
    // it moved, held the old copy beside the new (with 400,000 contexts
    // some 12 MB at the peak of a load, and the freed copies' room after).
    mutable std::deque<std::unique_ptr<CContext, ContextEnd>> contexts_;
    mutable bool unsorted_ = false;
    // The contexts by identity, sorted when next looked in after a change
    // (identities come in ascending order, so it rarely needs it): 8 bytes
    // a context, where a hash table took 35. The identity is read from the
    // context itself (a lookup by identity is a command's, not the load's).
    mutable std::deque<CContext *> byId_;
    mutable bool byIdSorted_ = true;
    // Whether an address is one of the contexts is told by the blocks
    // (their addresses, sorted) and the contexts deleted from them (sorted;
    // their room is not used again), where a list of every context's
    // address took 8 bytes a context.
    std::vector<uintptr_t> blockAddresses_;
    std::vector<uintptr_t> deleted_;
    // Places in the list by the names' hash (open addressing), made when a
    // context is first looked up by name after the list changed: only a
    // script that names contexts pays for it.
    mutable std::vector<uint32_t> byName_;
    mutable bool byNameStale_ = true;
    void namesIndex() const;
    JVEventBase *owner_;
    std::unique_ptr<DiskHeap> store_;
    StringStore dataStore_;
    JvStringSource *pending_ = nullptr;
    mutable std::map<unsigned short, EventFormat> dict_;
    mutable std::vector<const EventFormat *> dictIndex_;    // by id, once looked up
    std::map<int, CEventCollector> collectors_;
    smart_ptr<CKernelInfo> kernel_;
    int logIndex_ = 0;
    double start_ = 0.0, end_ = 0.0;
    unsigned long nEvents_ = 0;
    unsigned long recordsRead_ = 0;
    unsigned long parallel_ = 0;
    ParallelTimes parallelTimes_;
    std::string warning_;
    Tcl_Interp *interp_ = nullptr;
    std::unique_ptr<JvTclLink> tcl_;
    int verbosity_ = 0;
    uint32_t thinMode_ = 0;
    double secsPerTick_ = 1.0;
};
std::ostream &operator<<(std::ostream &, const CEventBase &);

// The one place through which the library talks to Tcl while it loads a
// log: dictionary lookups, scripts it evaluates, and the commands it makes.
// A caller that loads logs away from the interpreter's thread replaces it
// (JVEventBase::tclLinkSet) with one that forwards the calls to that thread.
typedef int (JvCmdProc)(void *clientData, Tcl_Interp *interp, int argc, const char *argv[]);
class JvTclLink {
public:
    explicit JvTclLink(Tcl_Interp *interp) : interp_(interp) {}
    virtual ~JvTclLink() {}
    // The element array(key) of a global array; false when it is not set.
    virtual bool arrayGet(const char *array, const char *key, std::string &out);
    // Evaluates a script at global level; answers the Tcl code and sets result.
    virtual int eval(const std::string &script, std::string *result = nullptr);
    // Evaluates the words as one command, each word taken literally.
    virtual int evalWords(const std::vector<std::string> &words, std::string *result = nullptr);
    virtual bool commandExists(const std::string &name);
    virtual bool commandCreate(const std::string &name, JvCmdProc *proc, void *clientData);
    virtual void commandDelete(const std::string &name);
    virtual bool arraySet(const char *array, const char *key, const std::string &value);
    virtual void varUnset(const char *name);
    virtual std::string result();
    virtual void resultSet(const std::string &text);
    Tcl_Interp *interp() const { return interp_; }

protected:
    Tcl_Interp *interp_;
};
