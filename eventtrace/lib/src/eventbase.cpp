// The event base: contexts with their events in the paged store, the string
// data store, the event dictionary read from Tcl and the text of events.
#include "jvapi.h"
#include "jvinternal.h"

#include <algorithm>
#include <cstring>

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

// Stored form: type (2), state (1), count (1), 4 bytes of alignment, time
// (8), then the counted parameters.
static void eventPack(const CEvent &e, unsigned char *out)
{
    memset(out, 0, 16);
    memcpy(out, &e.type, 2);
    out[2] = e.state;
    out[3] = (unsigned char)std::min<unsigned>(e.nParams, JV_MAX_PARAMS);
    memcpy(out + 8, &e.time, 8);
    // All the slots, a copy of fixed size: only the counted ones are stored.
    memcpy(out + 16, e.params, sizeof e.params);
}

static void eventUnpack(const unsigned char *in, CEvent *e)
{
    memcpy(&e->type, in, 2);
    e->state = in[2];
    e->nParams = std::min<uint8_t>(in[3], JV_MAX_PARAMS);
    memcpy(&e->time, in + 8, 8);
    jvParamsClear(e->params);
    memcpy(e->params, in + 16, 4 * e->nParams);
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

void CContext::eventAddSlow(const CEvent &e)
{
    if (e.state == 255)
        throw jv_error("Invalid state in event", JV_ERR_RANGE, 255);
    unsigned char rec[16 + 4 * JV_MAX_PARAMS];
    eventPack(e, rec);
    add(rec, 16 + 4 * rec[3]);
}

unsigned CContext::lengthAt(const char *rec, unsigned long) const
{
    return 16 + 4 * std::min<unsigned>((unsigned char)rec[3], JV_MAX_PARAMS);
}

// The bits set in words [from, to) of a bitmap.
static unsigned long bitsCount(const uint64_t *bits, size_t from, size_t to)
{
    unsigned long n = 0;
    while (from < to) {
        const size_t w = from / 64, end = std::min(to, (w + 1) * 64);
        uint64_t word = bits[w] >> (from % 64);
        if (end - from < 64)
            word &= (1ull << (end - from)) - 1;
        n += (unsigned long)std::popcount(word);
        from = end;
    }
    return n;
}

// The last bit set at or before at in a bitmap and after floor; floor when
// none is.
static size_t bitLastAtOrBefore(const uint64_t *bits, size_t at, size_t floor)
{
    size_t w = at / 64;
    uint64_t word = bits[w] & (at % 64 == 63 ? ~0ull : (2ull << (at % 64)) - 1);
    while (!word) {
        if (w == floor / 64)
            return floor;
        word = bits[--w];
    }
    const size_t last = w * 64 + 63 - (size_t)std::countl_zero(word);
    return last > floor ? last : floor;
}

void CContext::eventsAppend(const char *packed, size_t size, unsigned long count, const uint64_t *starts)
{
    const unsigned ps = DiskHeap::pageSize();
    const unsigned long expected = count_ + count;
    auto length = [packed](size_t at) { return 16 + 4 * std::min<unsigned>((unsigned char)packed[at + 3], JV_MAX_PARAMS); };
    // The events that fit in from bytes free, from at on: their bytes and
    // their number. When all the rest fits (a short run, the usual case
    // between two switches) they are not walked: their number is what is
    // left of count (count_ has the events placed before at).
    auto fitting = [&](size_t at, size_t free, unsigned long &n) {
        if (size - at <= free) {
            n = expected - count_;
            return size - at;
        }
        if (starts) {
            // The events that end by at + free end where the last event
            // beginning there or before begins (the rest does not fit).
            const size_t end = bitLastAtOrBefore(starts, (at + free) / 4, at / 4);
            n = bitsCount(starts, at / 4, end);
            return end * 4 - at;
        }
        size_t run = 0;
        n = 0;
        while (at + run < size) {
            const unsigned len = length(at + run);
            if (run + len > free)
                break;
            run += len;
            n++;
        }
        return run;
    };
    size_t i = 0;
    unsigned long n;
    // The current page first, as far as the events fit.
    if (size_t run = fitting(0, ps - freeOffset_, n)) {
        memcpy(room((unsigned)run), packed, run);
        freeOffset_ += run;
        count_ += n;
        i = run;
    }
    while (i < size) {
        // The next event opens a page, as add places it. A page that the
        // events fill before they end goes to the store's write queue
        // whole; the last one is the array's current page.
        const size_t run = fitting(i, ps, n);
        if (i + run == size || !n) {
            add(packed + i, length(i));
            i += length(i);
            if (size_t more = fitting(i, ps - freeOffset_, n)) {
                memcpy(room((unsigned)more), packed + i, more);
                freeOffset_ += more;
                count_ += n;
                i += more;
            }
            continue;
        }
        if (freeOffset_ < ps)
            waste_ += ps - freeOffset_;
        if (pages_.size() > 0)
            heap_->retire(curPage_);
        curPage_ = heap_->appendFull(packed + i, (unsigned)run);
        curSlot_ = -1;
        if (pages_.size() % decltype(pages_)::perBlock == 0)
            blockFirst_.push_back((uint32_t)count_);
        pages_.push_back(page_entry{(uint32_t)curPage_, (uint32_t)count_},
                         [](const page_entry &e) { return !(e.page & DiskHeap::FRESH); });
        freeOffset_ = run;
        count_ += n;
        i += run;
    }
    if (count_ != expected)
        throw jv_error("CContext::eventsAppend(): the packed events are not as many as said", JV_ERR_RANGE,
                       (unsigned)count);
}

void CContext::eventGet(unsigned long index, CEvent *out) const
{
    if (index >= size())
        throw jv_error("CContext::eventGet()", JV_ERR_RANGE, (unsigned)index);
    __va_index at;
    const char *page = locate(index, &at);
    unsigned char rec[16 + 4 * JV_MAX_PARAMS];
    unsigned n = std::min<unsigned>(DiskHeap::pageSize() - at.offset, lengthAt(page + at.offset, index));
    memcpy(rec, page + at.offset, n);
    eventUnpack(rec, out);
}

// The first event later than t: the page first, by the time of its first
// event, then the event within it.
unsigned long CContext::findEventByTime(double t) const
{
    auto timeOf = [this](unsigned long i) {
        unsigned char rec[16];
        fetch(i, rec, 16);
        double mt;
        memcpy(&mt, rec + 8, 8);
        return mt;
    };
    size_t lo = 0, hi = pageCount();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (t < timeOf(pageEntry(mid).first))
            hi = mid;
        else
            lo = mid + 1;
    }
    unsigned long a = lo ? pageEntry(lo - 1).first : 0;
    unsigned long b = lo < pageCount() ? pageEntry(lo).first : size();
    while (a < b) {
        unsigned long mid = a + (b - a) / 2;
        if (t < timeOf(mid))
            b = mid;
        else
            a = mid + 1;
    }
    return a;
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
    contexts_.emplace_back(new CContext(processor, logIndex_, name, taskId, priority, store_.get(), this));
    CContext *c = contexts_.back().get();
    byId_[c->uniqueId()] = c;
    members_.insert(c);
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
            byId_.erase(ctx->uniqueId());
            members_.erase(ctx);
            contexts_.erase(it);
            return;
        }
}

void CEventBase::contextsSort()
{
    unsorted_ = true;
}

void CEventBase::sortIfNeeded() const
{
    if (!unsorted_)
        return;
    std::stable_sort(contexts_.begin(), contexts_.end(),
                     [](const std::unique_ptr<CContext> &a, const std::unique_ptr<CContext> &b) { return *a < *b; });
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
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

bool CEventBase::holds(const CContext *ctx) const
{
    // Only compares pointers: ctx may be anything a caller was handed.
    return members_.count(ctx) != 0;
}

int CEventBase::contextIndex(const CContext *ctx) const
{
    sortIfNeeded();
    for (size_t i = 0; i < contexts_.size(); i++)
        if (contexts_[i].get() == ctx)
            return (int)i;
    return -1;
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
