// The event base: contexts with their events in the paged store, the string
// data store, the event dictionary read from Tcl and the text of events.
#include "jvapi.h"
#include "jvinternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

// ---------------------------------------------------------------------------
// jv_error

static char *dupText(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char *d = new char[n];
    memcpy(d, s, n);
    return d;
}

jv_error::jv_error() : msg_(nullptr), code_(0), value_(0) {}
jv_error::jv_error(const char *msg, int code, unsigned value) : msg_(dupText(msg)), code_(code), value_(value) {}
jv_error::jv_error(const std::string &msg, int code, unsigned value)
    : msg_(dupText(msg.c_str())), code_(code), value_(value)
{
}
jv_error::jv_error(const jv_error &o) : msg_(dupText(o.msg_)), code_(o.code_), value_(o.value_) {}
jv_error &jv_error::operator=(const jv_error &o)
{
    if (this != &o) {
        delete[] msg_;
        msg_ = dupText(o.msg_);
        code_ = o.code_;
        value_ = o.value_;
    }
    return *this;
}
jv_error::~jv_error() { delete[] msg_; }

// ---------------------------------------------------------------------------
// Events

std::ostream &operator<<(std::ostream &os, const CEvent &e)
{
    os << "type:" << e.type << "(" << (int)e.nParams << " params)";
    for (int i = 0; i < e.nParams; i++)
        os << " " << e.params[i];
    return os << "\n";
}

// The store's form of an event: what a record of the same page before it
// already says is left out. A flags byte: the parameter count (bits 0-2),
// whether the type (bit 3) and the state (bit 4) follow, and how the time
// is told (bits 5-6): the previous record's, a count of the page's time
// unit past the previous record's, eight bytes of its own, or (the first
// record of a page, whose type and state always follow) eight bytes after
// the page's unit (a byte: its place in the units table). Then the type
// (7 bits a byte, low first), the state (1), the time (a count as 7 bits a
// byte, or 8 bytes), and each parameter as 7 bits a byte, told as its
// value plus 2 (so that "no value", 0xfffffffe, takes a byte). Times are
// those of the log's timer: a count of ticks, each of the unit's seconds,
// so that most times take a byte and the events of a log take about as
// many bytes as its records did.
using namespace jvrec;
static_assert((uint32_t)(JV_NO_VALUE + PARAM_BIAS) == 0);

double jvrec::units[UNITS_MAX];
double jvrec::perUnit[UNITS_MAX];

namespace {

std::atomic<unsigned> unitsUsed{1};
std::mutex unitsMutex;

unsigned unitPlace(double unit)
{
    if (!(unit > 0) || !std::isfinite(unit))
        return 0;
    const unsigned n = unitsUsed.load(std::memory_order_acquire);
    for (unsigned i = 1; i < n; i++)
        if (units[i] == unit)
            return i;
    std::lock_guard<std::mutex> l(unitsMutex);
    const unsigned m = unitsUsed.load(std::memory_order_relaxed);
    for (unsigned i = n; i < m; i++)
        if (units[i] == unit)
            return i;
    if (m == UNITS_MAX)
        return 0;
    units[m] = unit;
    perUnit[m] = 1.0 / unit;
    unitsUsed.store(m + 1, std::memory_order_release);
    return m;
}

inline const unsigned char *varGet(const unsigned char *p, uint64_t &v)
{
    uint64_t r = 0;
    unsigned shift = 0;
    unsigned char b;
    do {
        b = *p++;
        r |= (uint64_t)(b & 0x7f) << shift;
        shift += 7;
    } while ((b & 0x80) && shift < 64);
    v = r;
    return p;
}

}  // namespace

unsigned CContext::encode(const CEvent &e, const EventChain *prev, unsigned char *out, EventChain &next, double unit)
{
    if (prev)
        return encodeAfter(e, *prev, out, next);
    // The first record of a page: its unit, type, state and time whole.
    const unsigned n = std::min<unsigned>(e.nParams, JV_MAX_PARAMS);
    unsigned char *p = out + 1;
    const unsigned place = unitPlace(unit);
    *p++ = (unsigned char)place;
    p = varPut(p, e.type);
    *p++ = e.state;
    next.type = e.type;
    next.state = e.state;
    next.unit = (uint8_t)place;
    uint64_t count = 0;
    next.counted = countOf(e.time, place, count);
    next.count = count;
    next.time = e.time;
    memcpy(p, &e.time, 8);
    p += 8;
    for (unsigned k = 0; k < n; k++)
        p = varPut(p, (uint32_t)(e.params[k] + PARAM_BIAS));
    out[0] = (unsigned char)(n | F_TYPE | F_STATE | T_FIRST);
    return (unsigned)(p - out);
}

namespace {

// A record's fields after its flags, at p; where they end.
inline const unsigned char *decodeBody(unsigned flags, const unsigned char *p, const JvChain *prev, CEvent *out,
                                       JvChain &next)
{
    const unsigned n = std::min<unsigned>(flags & 7, JV_MAX_PARAMS);
    const unsigned mode = flags & T_MASK;
    unsigned place = prev ? prev->unit : 0;
    if (mode == T_FIRST) {
        place = *p++;
        if (place >= unitsUsed.load(std::memory_order_acquire))
            place = 0;
    }
    next.unit = (uint8_t)place;
    if (flags & F_TYPE) {
        uint64_t type;
        p = varGet(p, type);
        next.type = (uint16_t)type;
    } else {
        next.type = prev ? prev->type : 0;
    }
    if (flags & F_STATE)
        next.state = *p++;
    else
        next.state = prev ? prev->state : 0;
    if (mode == T_SAME && prev) {
        next.time = prev->time;
        next.count = prev->count;
        next.counted = prev->counted;
    } else if (mode == T_COUNT && prev) {
        uint64_t d;
        p = varGet(p, d);
        next.count = prev->count + d;
        next.time = (double)next.count * units[place];
        next.counted = true;
    } else {
        memcpy(&next.time, p, 8);
        p += 8;
        next.counted = countOf(next.time, place, next.count);
    }
    if (out) {
        out->type = next.type;
        out->state = next.state;
        out->time = next.time;
        out->nParams = (uint8_t)n;
        jvParamsClear(out->params);
        for (unsigned k = 0; k < n; k++) {
            uint64_t v;
            p = varGet(p, v);
            out->params[k] = (uint32_t)v - PARAM_BIAS;
        }
    } else {
        for (unsigned k = 0; k < n; k++)
            while (*p++ & 0x80) {
            }
    }
    return p;
}

// In a shared page, a record's flags have SAME_SLOT when it is of the slot of
// the record before it; else a byte after them names its slot (the slots
// numbered in the order they first came in the page). Own pages never set
// the bit.
constexpr unsigned SAME_SLOT = 0x80;

}  // namespace

unsigned CContext::decode(const unsigned char *rec, const EventChain *prev, CEvent *out, EventChain &next)
{
    return (unsigned)(decodeBody(rec[0], rec + 1, prev, out, next) - rec);
}

unsigned CContext::sharedDecode(const unsigned char *rec, const EventChain *prev, CEvent *out, EventChain &next,
                                uint8_t &slots, uint8_t &last)
{
    const unsigned flags = rec[0];
    const unsigned char *p = rec + 1;
    if (!(flags & SAME_SLOT)) {
        last = *p++;
        if (last >= slots)
            slots = (uint8_t)(last + 1);
    }
    return (unsigned)(decodeBody(flags & ~SAME_SLOT, p, prev, out, next) - rec);
}

// ---------------------------------------------------------------------------
// Contexts

unsigned CContext::nextSequence = 1;

CContext::CContext(int proc, int log, const std::string &n, unsigned tid, int prio, DiskHeap *store,
                   const CEventBase *base)
    : varray(store), name(n), taskId(tid), priority(prio), logIndex(log), processor(proc), base_(base),
      seq_(nextSequence++)
{
    if (nextSequence == 0)    // 0 never names a context
        nextSequence = 1;
}

// An event that opens a page (or that the fast way could not place): the
// page's first record, with the base's time unit now.
void CContext::eventAddSlow(const CEvent &e)
{
    if (e.state == 255)
        throw jv_error("Invalid state in event", JV_ERR_RANGE, 255);
    unsigned char rec[RECORD_MAX];
    EventChain next;
    if (freeOffset_ < DiskHeap::pageSize()) {
        const unsigned length = encode(e, &chain_, rec, next);
        if (char *to = room(length)) {
            memcpy(to, rec, length);
            placed(length);
            chain_ = next;
            return;
        }
    }
    const double unit = base_ ? base_->secsPerTick() : 0.0;
    if (sharedBytes_ != SHARED_DONE && sharedAdd(e, unit))
        return;
    const unsigned length = encode(e, nullptr, rec, next, unit);
    add(rec, length);
    chain_ = next;
}

bool CContext::sharedAdd(const CEvent &e, double unit)
{
    DiskHeap::SharedPage &sp = heap_->shared();
    const unsigned ps = DiskHeap::pageSize();
    // The context's slot in the open page, when it has one there.
    int slot = -1;
    if (sp.open && sharedPages_ > 0 && pageEntry(sharedPages_ - 1u).page == sp.page)
        slot = sharedSlot(sharedPages_ - 1u);
    unsigned char rec[RECORD_MAX + 1];
    EventChain next;
    // The record after the page's last one (prev) or first in a new page,
    // of the slot: its length.
    auto make = [&](const EventChain *prev, unsigned of) {
        unsigned char body[RECORD_MAX];
        const unsigned n = encode(e, prev, body, next, unit);
        if (prev && (int)of == sp.last) {
            rec[0] = (unsigned char)(body[0] | SAME_SLOT);
            memcpy(rec + 1, body + 1, n - 1);
            return n;
        }
        rec[0] = body[0];
        rec[1] = (unsigned char)of;
        memcpy(rec + 2, body + 1, n - 1);
        return n + 1;
    };
    const bool newSlot = slot < 0;
    unsigned of = newSlot ? sp.slots : (unsigned)slot;
    unsigned length = 0;
    bool here = sp.open && (!newSlot || (sp.slots < 255 && sharedPages_ < SHARED_PAGES));
    if (here) {
        length = make(&sp.chain, of);
        here = length <= sp.free;
    }
    if (!here) {
        if (sharedPages_ == SHARED_PAGES) {
            sharedBytes_ = SHARED_DONE;
            return false;
        }
        of = 0;
        length = make(nullptr, 0);
    }
    if (sharedBytes_ + length > SHARED_BYTES) {
        sharedBytes_ = SHARED_DONE;
        return false;
    }
    if (!here) {
        // A new shared page; the full one goes to the file.
        if (sp.open)
            heap_->retire(sp.page);
        sp.page = (uint32_t)heap_->append(rec, length);
        sp.slot = -1;
        sp.open = true;
        sp.free = (uint16_t)(ps - length);
        sp.slots = 1;
    } else {
        char *frame = heap_->writable(sp.page, sp.slot);
        memcpy(frame + (ps - sp.free), rec, length);
        sp.free = (uint16_t)(sp.free - length);
        if (newSlot)
            sp.slots++;
    }
    sp.last = (uint8_t)of;
    sp.chain = next;
    if (!here || newSlot) {
        pageAdd(page_entry{sp.page, (uint32_t)count_});
        if (sharedPages_ == 0)
            slot0_ = (uint8_t)of;
        else
            more_->sharedSlots.push_back((uint8_t)of);
        sharedPages_++;
    }
    count_++;
    sharedBytes_ = (uint16_t)(sharedBytes_ + length);
    return true;
}

unsigned CContext::lengthAt(const char *rec, unsigned long) const
{
    EventChain none, next;
    return decode((const unsigned char *)rec, &none, nullptr, next);
}

// How many of the records at in fit in free bytes (there is one at least
// that does not): their bytes; chain, what the record before them left,
// becomes what the last of them leaves. decode would do, but this walk
// only measures the records and follows the chain's fields in registers:
// a count's time (a conversion and a product) is made once, for the last
// record, and the chain is not written out and read back at each record,
// which is where decode's walk spent most of its time. A run that a page
// end cuts is walked this way over nearly all of its bytes.
namespace {

size_t fitting(const unsigned char *in, size_t free, JvChain &chain, unsigned long &n)
{
    const unsigned used = unitsUsed.load(std::memory_order_acquire);
    unsigned place = chain.unit;
    uint16_t type = chain.type;
    uint8_t state = chain.state;
    uint64_t count = chain.count;
    bool counted = chain.counted;
    double time = chain.time;
    bool timeOfCount = false;    // the time is count units, not made yet
    size_t run = 0;
    unsigned long fit = 0;
    for (;;) {
        const unsigned char *rec = in + run;
        const unsigned flags = rec[0];
        const unsigned mode = flags & T_MASK;
        const unsigned char *p = rec + 1;
        unsigned recPlace = place;
        if (mode == T_FIRST) {
            recPlace = *p++;
            if (recPlace >= used)
                recPlace = 0;
        }
        uint64_t recType = type;
        if (flags & F_TYPE)
            p = varGet(p, recType);
        uint8_t recState = state;
        if (flags & F_STATE)
            recState = *p++;
        uint64_t recCount = count;
        bool recCounted = counted, recOfCount = timeOfCount;
        double recTime = time;
        if (mode == T_COUNT) {
            uint64_t d;
            p = varGet(p, d);
            recCount += d;
            recCounted = true;
            recOfCount = true;
        } else if (mode != T_SAME) {
            memcpy(&recTime, p, 8);
            p += 8;
            recOfCount = false;
            recCounted = countOf(recTime, recPlace, recCount);
        }
        for (unsigned k = std::min<unsigned>(flags & 7, JV_MAX_PARAMS); k > 0; k--)
            while (*p++ & 0x80) {
            }
        const size_t length = (size_t)(p - rec);
        if (run + length > free)
            break;
        run += length;
        fit++;
        place = recPlace;
        type = (uint16_t)recType;
        state = recState;
        count = recCount;
        counted = recCounted;
        time = recTime;
        timeOfCount = recOfCount;
    }
    chain.unit = (uint8_t)place;
    chain.type = type;
    chain.state = state;
    chain.count = count;
    chain.counted = counted;
    chain.time = timeOfCount ? (double)count * units[place] : time;
    n = fit;
    return run;
}

}  // namespace

void CContext::eventsAppend(const char *packed, size_t size, unsigned long count, const EventChain &chain,
                            const JvMark *marks, unsigned nMarks)
{
    const unsigned ps = DiskHeap::pageSize();
    size_t shift = 0;           // the marks' offsets less in's
    unsigned long taken = 0;    // the records before in
    if (sharedBytes_ != SHARED_DONE) {
        // To the shared page one by one, while they go there.
        const unsigned char *in = (const unsigned char *)packed;
        size_t at = 0;
        unsigned long n = 0;
        while (at < size) {
            CEvent e;
            EventChain next;
            const unsigned length = decode(in + at, &chain_, &e, next);
            if (!sharedAdd(e, units[next.unit]))
                break;
            chain_ = next;
            at += length;
            n++;
        }
        if (at == size) {
            if (n != count)
                throw jv_error("CContext::eventsAppend(): the packed events are not as many as said", JV_ERR_RANGE,
                               (unsigned)count);
            chain_ = chain;
            return;
        }
        packed += at;
        size -= at;
        count -= n;
        shift = at;
        taken = n;
    }
    const unsigned long expected = count_ + count;
    const unsigned char *in = (const unsigned char *)packed;
    size_t at = 0;
    unsigned m = 0;    // the first mark not behind at
    while (at < size) {
        const size_t free = freeOffset_ < ps ? ps - freeOffset_ : 0;
        if (size - at <= free) {
            // The rest fits the current page (a short run between two
            // switches, the usual case): as it is.
            memcpy(room((unsigned)(size - at)), in + at, size - at);
            freeOffset_ += size - at;
            count_ = expected;
            chain_ = chain;
            return;
        }
        // The events that fit, as they are; the next one opens a page,
        // whole as a page's first event is.
        // Walked from the last mark within the page's room, if any.
        unsigned long before = 0, n = 0;    // the records before from, from at on; after it
        EventChain walk = chain_, next;
        size_t from = at;
        while (m < nMarks && marks[m].offset < shift + at)
            m++;
        for (; m < nMarks && marks[m].offset <= shift + at + free; m++) {
            from = marks[m].offset - shift;
            walk = marks[m].chain;
            before = marks[m].count - taken;
        }
        const size_t run = from - at + fitting(in + from, at + free - from, walk, n);
        n += before;
        if (run) {
            memcpy(room((unsigned)run), in + at, run);
            freeOffset_ += run;
            count_ += n;
            taken += n;
            chain_ = walk;
            at += run;
        }
        CEvent e;
        const unsigned length = decode(in + at, &chain_, &e, next);
        unsigned char rec[RECORD_MAX];
        const unsigned whole = encode(e, nullptr, rec, next, units[next.unit]);
        add(rec, whole);
        chain_ = next;
        at += length;
        taken++;
    }
    if (count_ != expected)
        throw jv_error("CContext::eventsAppend(): the packed events are not as many as said", JV_ERR_RANGE,
                       (unsigned)count);
}

const char *CContext::seek(unsigned long i, unsigned *offset, EventChain &chain, bool &chained) const
{
    // The page entry of i: the one located last when i is in its page at or
    // after it (and the walk there left its chain), else found anew and the
    // page walked from its start.
    DiskHeap::ReadPlace &r = heap_->readPlace(this);
    page_entry e;
    size_t k;
    unsigned long rec;
    unsigned off;
    if (r.owner == this && r.rec != ~0ul && (r.chained || r.rec == r.first) && i >= r.rec &&
        (r.entry + 1 == pageCount() || i < pageEntry(r.entry + 1).first)) {
        k = r.entry;
        e = page_entry{r.page, r.first};
        rec = r.rec;
        off = r.offset;
        chain = r.chain;
    } else {
        k = pageOf(i, &e);
        rec = e.first;
        off = 0;
    }
    if (k < sharedPages_)
        return seekShared(i, k, e, offset, chain, chained);
    const char *page = heap_->read(e.page);
    chained = rec != e.first;
    while (rec < i) {
        EventChain next;
        off += decode((const unsigned char *)page + off, chained ? &chain : nullptr, nullptr, next);
        chain = next;
        chained = true;
        rec++;
    }
    r.set(this, i, k, e.page, e.first, off);
    r.chain = chain;
    r.chained = chained;
    *offset = off;
    return page;
}

// Walks the shared page of entry k (from where reading it last left off,
// when that is before i) to the context's record i.
const char *CContext::seekShared(unsigned long i, size_t k, page_entry e, unsigned *offset, EventChain &chain,
                                 bool &chained) const
{
    DiskHeap::ReadPlace &r = heap_->readPlace(this);
    unsigned long rec = e.first;
    unsigned off = 0;
    uint8_t slots = 0, last = 0;
    if (r.owner == this && r.rec != ~0ul && r.entry == k && r.rec <= i) {
        rec = r.rec;
        off = r.offset;
        chain = r.chain;
        slots = r.slots;
        last = r.last;
    }
    const unsigned char *page = (const unsigned char *)heap_->read(e.page);
    const uint8_t mine = sharedSlot(k);
    for (;;) {
        if (off >= DiskHeap::pageSize())
            throw jv_error("CContext: a shared page lacks the context's event", JV_ERR_RANGE, (unsigned)i);
        uint8_t s = slots, l = last;
        EventChain next;
        const unsigned length = sharedDecode(page + off, off ? &chain : nullptr, nullptr, next, s, l);
        if (l == mine && rec++ == i)
            break;
        off += length;
        chain = next;
        slots = s;
        last = l;
    }
    chained = off != 0;
    r.set(this, i, k, e.page, e.first, off);
    r.chain = chain;
    r.chained = chained;
    r.slots = slots;
    r.last = last;
    *offset = off;
    return (const char *)page;
}

void CContext::eventGet(unsigned long index, CEvent *out) const
{
    if (index >= size())
        throw jv_error("CContext::eventGet()", JV_ERR_RANGE, (unsigned)index);
    unsigned off;
    EventChain chain, next;
    bool chained;
    const char *page = seek(index, &off, chain, chained);
    DiskHeap::ReadPlace &r = heap_->readPlace(this);
    if (r.entry < sharedPages_) {
        uint8_t slots = r.slots, last = r.last;
        const unsigned length =
            sharedDecode((const unsigned char *)page + off, chained ? &chain : nullptr, out, next, slots, last);
        // Where walking to the next one goes on.
        if (off + length < DiskHeap::pageSize() && r.owner == this && r.rec == index) {
            r.rec = index + 1;
            r.offset = off + length;
            r.chain = next;
            r.chained = true;
            r.slots = slots;
            r.last = last;
        }
        return;
    }
    const unsigned length = decode((const unsigned char *)page + off, chained ? &chain : nullptr, out, next);
    // The next event of the page, where reading in turn looks next.
    if (off + length < DiskHeap::pageSize() && r.owner == this && r.rec == index) {
        r.rec = index + 1;
        r.offset = off + length;
        r.chain = next;
        r.chained = true;
    }
}

__va_index CContext::where(unsigned long i) const
{
    if (i >= size())
        throw jv_error("CContext::where()", JV_ERR_RANGE, (unsigned)i);
    unsigned off;
    EventChain chain;
    bool chained;
    seek(i, &off, chain, chained);
    const DiskHeap::ReadPlace &r = heap_->readPlace(this);
    return __va_index{r.page, off};
}

double CContext::firstTime(size_t k) const
{
    if (k < sharedPages_) {
        CEvent e;
        eventGet(pageEntry(k).first, &e);
        return e.time;
    }
    // An own page's first event is whole: its time its own.
    EventChain first;
    decode((const unsigned char *)heap_->read(pageEntry(k).page), nullptr, nullptr, first);
    return first.time;
}

// The first event later than t: the page first, by the time of its first
// event (whose time is its own), then the event within it.
unsigned long CContext::findEventByTime(double t) const
{
    size_t lo = 0, hi = pageCount();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (t < firstTime(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == 0)
        return 0;
    const page_entry e = pageEntry(lo - 1);
    const unsigned long end = lo < pageCount() ? pageEntry(lo).first : size();
    if (lo - 1 < sharedPages_) {
        for (unsigned long i = e.first; i < end; i++) {
            CEvent ev;
            eventGet(i, &ev);
            if (t < ev.time)
                return i;
        }
        return end;
    }
    const unsigned char *page = (const unsigned char *)heap_->read(e.page);
    EventChain chain, next;
    unsigned off = 0;
    for (unsigned long i = e.first; i < end; i++) {
        off += decode(page + off, i == e.first ? nullptr : &chain, nullptr, next);
        if (t < next.time)
            return i;
        chain = next;
    }
    return end;
}

bool CContext::operator<(const CContext &o) const
{
    if (priority != o.priority)
        return priority < o.priority;
    return seq_ < o.seq_;
}

bool CContext::operator==(const CContext &o) const
{
    return name == o.name && taskId == o.taskId && logIndex == o.logIndex;
}

std::ostream &operator<<(std::ostream &os, const CContext &c)
{
    return os << "CContext: name \"" << c.name << "\" task-id=" << c.taskId << " priority=" << c.priority
              << "\n";
}

// ---------------------------------------------------------------------------
// Event base

CEventBase::CEventBase(JVEventBase *owner, Tcl_Interp *interp)
    : owner_(owner), store_(new DiskHeap(128)), dataStore_(store_.get())
{
    init(interp);
}

CEventBase::~CEventBase()
{
    kernel_.zeropointer();
    collectors_.clear();
    contexts_.clear();
}

int CEventBase::init(Tcl_Interp *interp)
{
    if (interp) {
        interp_ = interp;
        tcl_.reset(new JvTclLink(interp));
        if (jvCommandsAdd(interp) != 0)
            throw jv_error("Could not add JV commands", JV_ERR_PARSE, 0);
        std::string script = jvResourcePath("tcl/app-config/Jevron/database.tcl");
        std::string result;
        if (tcl_->evalWords({"source", script}, &result) != 0)
            throw jv_error(result, JV_ERR_PARSE, 0);
    }
    nEvents_ = 0;
    verbosity_ = 0;
    return 0;
}

void JVEventBase::tclLinkSet(JvTclLink *link)
{
    base_->tclLinkReplace(link);
}

void CEventBase::tclLinkReplace(JvTclLink *link)
{
    tcl_.reset(link);
}

// Contexts are kept in a list in their order (priority, then sequence) and
// found by their identity through a hash. A new context or a changed
// priority only marks the list unsorted; it is put in order once, when it is
// next read by position, so that a log making thousands of contexts does not
// sort the whole list for each.
CContext *CEventBase::contextAdd(const std::string &name, unsigned taskId, int priority, int processor)
{
    if (contextBlockUsed_ == CONTEXTS_A_BLOCK) {
        // Room first, so that the block and its address go in together.
        contextBlocks_.reserve(contextBlocks_.size() + 1);
        blockAddresses_.reserve(blockAddresses_.size() + 1);
        contextBlocks_.emplace_back(new unsigned char[CONTEXTS_A_BLOCK * sizeof(CContext)]);
        contextBlockUsed_ = 0;
        const uintptr_t at = reinterpret_cast<uintptr_t>(contextBlocks_.back().get());
        blockAddresses_.insert(std::upper_bound(blockAddresses_.begin(), blockAddresses_.end(), at), at);
    }
    void *room = contextBlocks_.back().get() + contextBlockUsed_ * sizeof(CContext);
    CContext *c = new (room) CContext(processor, logIndex_, name, taskId, priority, store_.get(), this);
    contextBlockUsed_++;
    try {
        contexts_.emplace_back(c);
    } catch (...) {
        c->~CContext();
        contextBlockUsed_--;    // no one was given the room
        throw;
    }
    if (!byId_.empty() && byId_.back()->uniqueId() > c->uniqueId())
        byIdSorted_ = false;
    byId_.push_back(c);
    byNameStale_ = true;
    // The new context has the highest sequence: it is in place unless an
    // earlier one sorts after it.
    if (contexts_.size() > 1 && *c < *contexts_[contexts_.size() - 2])
        unsorted_ = true;
    return c;
}

void CEventBase::contextDelete(CContext *ctx)
{
    if (!holds(ctx))
        return;
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it)
        if (it->get() == ctx) {
            byId_.erase(std::find(byId_.begin(), byId_.end(), ctx));
            const uintptr_t at = reinterpret_cast<uintptr_t>(ctx);
            deleted_.insert(std::upper_bound(deleted_.begin(), deleted_.end(), at), at);
            contexts_.erase(it);
            byNameStale_ = true;
            return;
        }
}

void CEventBase::contextsSort()
{
    unsorted_ = true;
    byNameStale_ = true;
}

void CEventBase::sortIfNeeded() const
{
    if (!unsorted_)
        return;
    std::stable_sort(contexts_.begin(), contexts_.end(),
                     [](const auto &a, const auto &b) { return *a < *b; });
    unsorted_ = false;
}

CContext &CEventBase::operator[](unsigned i) const
{
    if (i >= contexts_.size())
        throw jv_error("in CEventBase operator []", JV_ERR_RANGE, i);
    sortIfNeeded();
    return *contexts_[i];
}

CContext *CEventBase::contextFromUniqueId(unsigned id) const
{
    if (!byIdSorted_) {
        std::sort(byId_.begin(), byId_.end(),
                  [](const CContext *a, const CContext *b) { return a->uniqueId() < b->uniqueId(); });
        byIdSorted_ = true;
    }
    auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                               [](const CContext *c, unsigned v) { return c->uniqueId() < v; });
    return it != byId_.end() && (*it)->uniqueId() == id ? *it : nullptr;
}

bool CEventBase::holds(const CContext *ctx) const
{
    // Only compares addresses: ctx may be anything a caller was handed.
    const uintptr_t at = reinterpret_cast<uintptr_t>(ctx);
    auto block = std::upper_bound(blockAddresses_.begin(), blockAddresses_.end(), at);
    if (block == blockAddresses_.begin())
        return false;
    const uintptr_t offset = at - *--block;
    if (offset >= CONTEXTS_A_BLOCK * sizeof(CContext) || offset % sizeof(CContext) != 0)
        return false;
    if (*block == reinterpret_cast<uintptr_t>(contextBlocks_.back().get()) &&
        offset / sizeof(CContext) >= contextBlockUsed_)
        return false;    // room in the last block not used yet
    return !std::binary_search(deleted_.begin(), deleted_.end(), at);
}

int CEventBase::contextIndex(const CContext *ctx) const
{
    sortIfNeeded();
    for (size_t i = 0; i < contexts_.size(); i++)
        if (contexts_[i].get() == ctx)
            return (int)i;
    return -1;
}

void CEventBase::namesIndex() const
{
    sortIfNeeded();
    size_t n = 16;
    while (n < 2 * contexts_.size())
        n *= 2;
    byName_.assign(n, UINT32_MAX);
    for (uint32_t i = 0; i < contexts_.size(); i++) {
        size_t h = std::hash<std::string>()(contexts_[i]->name) & (n - 1);
        while (byName_[h] != UINT32_MAX)
            h = (h + 1) & (n - 1);
        byName_[h] = i;
    }
    byNameStale_ = false;
}

CContext *CEventBase::contextNamed(const std::string &name, const std::function<bool(const CContext *)> &accept) const
{
    if (byNameStale_ || unsorted_)
        namesIndex();
    auto lookup = [&]() -> CContext * {
        const size_t mask = byName_.size() - 1;
        uint32_t best = UINT32_MAX;
        for (size_t h = std::hash<std::string>()(name) & mask; byName_[h] != UINT32_MAX; h = (h + 1) & mask) {
            const uint32_t i = byName_[h];
            if ((best == UINT32_MAX || i > best) && contexts_[i]->name == name && accept(contexts_[i].get()))
                best = i;
        }
        return best == UINT32_MAX ? nullptr : contexts_[best].get();
    };
    if (CContext *c = lookup())
        return c;
    // The parser may have renamed a context since (a task's name read after
    // its first switch): when one has the name, the index is made again.
    for (const auto &c : contexts_)
        if (c->name == name) {
            namesIndex();
            return lookup();
        }
    return nullptr;
}

unsigned CEventBase::eventDataStore(const void *bytes, unsigned n)
{
    n = std::min(n, JV_MAX_STRING);
    return (unsigned)dataStore_.add(bytes, n);
}

int CEventBase::eventDataSize(unsigned handle) const
{
    unsigned n;
    if (pending_ && pending_->pending(handle, n))
        return (int)n;
    return dataStore_.length(handle);
}

int CEventBase::eventDataGet(unsigned handle, void *buffer, int n) const
{
    unsigned length = 0;
    const unsigned char *p = pending_ ? pending_->pending(handle, length) : nullptr;
    int have = p ? (int)length : dataStore_.length(handle);
    if (have < 0)
        throw jv_error("Invalid string handle", JV_ERR_RANGE, handle);
    if (n < 0 || n > have)
        throw jv_error("Invalid string length", JV_ERR_RANGE, (unsigned)n);
    if (p)
        memcpy(buffer, p, (size_t)n);
    else
        dataStore_.fetch(handle, buffer, (unsigned)n);
    return n;
}

int CEventBase::isCtxSwitchEvent(unsigned short id) const
{
    return kernel_ ? kernel_->isCtxSwitchEvent(id) : 0;
}

// ---------------------------------------------------------------------------
// Collections

int CEventBase::beginCollection(int key, const smart_ptr<EventStream> &stream, int logIndex, FILE *dump)
{
    auto r = collectors_.try_emplace(key, stream, this, logIndex, dump);
    if (r.second)
        r.first->second.beginCollection();
    return 0;
}

int CEventBase::collectEvents(int key, unsigned n)
{
    auto it = collectors_.find(key);
    if (it == collectors_.end())
        return -1;
    return it->second.collectEvents((int)std::min<unsigned>(n, 0x7fffffff));
}

void CEventBase::endCollection(int key)
{
    auto it = collectors_.find(key);
    if (it == collectors_.end())
        return;
    // A parallel parse first stores every chunk; a failure of its own is
    // the collection's.
    std::exception_ptr failed;
    try {
        it->second.bulkFinish();
    } catch (...) {
        failed = std::current_exception();
    }
    recordsRead_ += it->second.records();
    std::string cut = it->second.cutWarning();
    if (!cut.empty())
        warning_ += (warning_.empty() ? "" : "; ") + cut;
    try {
        it->second.endCollection();
    } catch (...) {
        collectors_.erase(it);
        if (!failed)
            throw;
    }
    if (failed) {
        collectors_.erase(key);
        std::rethrow_exception(failed);
    }
    collectors_.erase(key);
}

CEventCollector *CEventBase::collector(int key)
{
    auto it = collectors_.find(key);
    return it == collectors_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Dictionary

static const EventFormat &userFormat()
{
    static const EventFormat f = [] {
        EventFormat u;
        u.name = "user%d";
        u.nStreamArgs = u.nArgs = 3;
        u.hasTimeStamp = 1;
        u.argType[0] = u.argType[1] = JV_ARG_UINT32;
        u.argType[2] = JV_ARG_STRING;
        u.argName[0] = "addr";
        u.argName[1] = "size";
        u.argName[2] = "data";
        return u;
    }();
    return f;
}

int CEventBase::eventDictLookup(unsigned short id, EventFormat *out) const
{
    auto it = dict_.find(id);
    if (it != dict_.end()) {
        if (out)
            *out = it->second;
        return 1;
    }
    EventFormat f;
    if (id >= JV_USER_FIRST) {
        f = userFormat();
    } else {
        if (!tcl_)
            return 0;
        char key[128];
        std::string v;
        auto get = [&](const char *fmt, unsigned a, unsigned b) {
            snprintf(key, sizeof key, fmt, a, b);
            return tcl_->arrayGet("jvEventInfo", key, v);
        };
        if (!get("%u,timestamp", id, 0))
            return 0;
        f.hasTimeStamp = atoi(v.c_str());
        if (!get("%u,nArgs", id, 0))
            return 0;
        f.nArgs = atoi(v.c_str());
        for (int k = 0; k < f.nArgs; k++) {
            if (!get("%u,arg%utype", id, k))
                return 0;
            int type = v == "UINT32" ? JV_ARG_UINT32 : v == "STRING" ? JV_ARG_STRING : JV_ARG_OTHER;
            if (!get("%u,arg%uname", id, k))
                return 0;
            if (k < JV_MAX_PARAMS) {
                f.argType[k] = type;
                f.argName[k] = v;
            }
            if (v.empty() || v[0] != '.')
                f.nStreamArgs++;
        }
        if (!get("%u,objArg", id, 0))
            return 0;
        f.objArg = atoi(v.c_str());
        // An object argument outside the parameter slots names no object.
        if (f.objArg < -1 || f.objArg >= std::min(f.nArgs, JV_MAX_PARAMS))
            f.objArg = -1;
        if (!get("%u,name", id, 0))
            return 0;
        f.name = v;
    }
    dict_[id] = f;
    if (out)
        *out = f;
    return 1;
}

const EventFormat *CEventBase::eventFormatFind(unsigned short id) const
{
    if (dictIndex_.empty())
        dictIndex_.assign(65536, nullptr);
    if (const EventFormat *f = dictIndex_[id])
        return f;
    if (!eventDictLookup(id, nullptr))
        return nullptr;
    return dictIndex_[id] = &dict_.find(id)->second;    // map nodes never move
}

int CEventBase::objectIdParamNum(unsigned short id) const
{
    auto it = dict_.find(id);
    return it == dict_.end() ? -1 : it->second.objArg;
}

std::string CEventBase::eventAsString(unsigned short id, double time, unsigned state, const unsigned *params,
                                      const char *format, int showNames) const
{
    EventFormat f;
    if (!eventDictLookup(id, &f))
        return "UNKNOWN EVENT TYPE";
    if (!format)
        format = "%n %t { %1 %2 %3 %4 %5 %6 %7 } %s";
    const bool user = id >= JV_USER_FIRST;
    std::string out;
    char num[64];
    for (const char *p = format; *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        char d = *++p;
        if (!d)
            break;
        if (d == 'n') {
            std::string name = f.name;
            size_t pos = name.find("%d");
            if (pos != std::string::npos) {
                int n = -1;
                if (id >= 102 && id <= 599)
                    n = id - 102;
                else if (user)
                    n = id - JV_USER_FIRST;
                if (n >= 0)
                    name.replace(pos, 2, std::to_string(n));
            }
            out += name;
        } else if (d == 't') {
            snprintf(num, sizeof num, "%g", time);
            out += num;
        } else if (d == 's') {
            snprintf(num, sizeof num, "0x%x", state);
            out += num;
        } else if (d >= '1' && d <= '7') {
            int k = d - '1';
            if (k >= std::min(f.nArgs, JV_MAX_PARAMS))
                continue;
            if (showNames)
                out += f.argName[k] + "=";
            unsigned v = params[k];
            if (v == JV_NO_VALUE) {
                out += "\"\"";
            } else if (f.argType[k] == JV_ARG_UINT32) {
                snprintf(num, sizeof num, "0x%x", v);
                out += num;
            } else if (f.argType[k] == JV_ARG_STRING) {
                int len = k > 0 ? (int)params[k - 1] : 0;
                int have = eventDataSize(v);
                if (len > 0 && have >= 0) {
                    char buf[JV_MAX_STRING];
                    len = std::min(len, have);
                    dataStore_.fetch(v, buf, (unsigned)len);
                    for (int i = 0; i < len; i++) {
                        if (user) {
                            out += HighHexDigit(buf[i]);
                            out += LowHexDigit(buf[i]);
                        } else if (buf[i] == 0) {
                            break;
                        } else {
                            out += buf[i];
                        }
                    }
                }
            }
        }
    }
    if (out.size() > 1538)
        out.resize(1538);
    return out;
}

char HexDigit(char c) { return "0123456789abcdef"[c & 0xf]; }
char HighHexDigit(char c) { return HexDigit((char)((unsigned char)c >> 4)); }
char LowHexDigit(char c) { return HexDigit(c); }

const char *cpuTypeToString(int cpu)
{
    static const struct {
        int n;
        const char *name;
    } table[] = {
        {1, "MC68000"}, {2, "MC68010"}, {3, "MC68020"}, {4, "MC68030"}, {5, "MC68040"}, {8, "CPU32"},
        {10, "SPARC"}, {11, "SPARClite"}, {20, "I960"}, {21, "I960CA"}, {22, "I960KA"}, {23, "I960KB"},
        {24, "I960JX"}, {25, "I960HX"}, {40, "MIPS"}, {41, "R3000"}, {44, "R4000"}, {45, "CW4000"},
        {46, "R4650"}, {50, "AM29XXX"}, {51, "AM29030"}, {52, "AM29200"}, {53, "AM29035"},
        {60, "SIMSPARCSUNOS"}, {61, "SIMSPARCSOLARIS"}, {70, "SIMHPPA"}, {80, "I80X86"}, {81, "I80386"},
        {82, "I80486"}, {90, "PPC"}, {91, "PPC601"}, {92, "PPC602"}, {93, "PPC603"}, {94, "PPC604"},
        {95, "PPC403"},
    };
    for (const auto &e : table)
        if (e.n == cpu)
            return e.name;
    return "UNKNOWN";
}

const char *CEventBase::errorString(int code)
{
    static const struct {
        int code;
        const char *text;
    } table[] = {
        {0, "No Error"}, {0x20001, "Invalid Parameter"}, {0x20002, "Cannot Access File"},
        {0x20003, "Memory Exhasted"}, {0x20004, "Invalid File"}, {0x20005, "File Not Found"},
        {0x20006, "Incompatible File Format"}, {0x20007, "Cannot Create File"},
        {0x20008, "Collection In Progress"}, {0x20009, "Eventbase Empty"}, {0x2000a, "Event Read Error"},
        {0x2000b, "Event Store Error"}, {0x2000c, "Internal Error"}, {0x20064, "Invalid Handle"},
        {0x20065, "No Tcl Interpreter"},
    };
    for (const auto &e : table)
        if (e.code == code)
            return e.text;
    return "Unknown Error";
}

std::ostream &operator<<(std::ostream &os, const CEventBase &b)
{
    return os << "CEventBase with " << b.size() << " contexts\n";
}
