// Cutting the raw event stream into records, loading the parser plug-in for
// the first record, and the event stack parsers use.
#include "jvcore.h"
#include "jvinternal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <dorn.h>
#include <unistd.h>

CEventCollector::CEventCollector(const smart_ptr<EventStream> &stream, CEventBase *base, int logIndex, FILE *dump)
    : base_(base), logIndex_(logIndex), stream_(stream), dump_(dump)
{
}

// ---------------------------------------------------------------------------
// The parsing thread of a file load

// Batches of decoded records go round a ring of BATCHES: the reading
// thread fills one while the parsing thread works through the others, so
// that the load holds the same memory for a log of any length. A string of
// the stream travels in the batch before its record, and the parsing thread
// stores it: the store has one writer. The reading thread knows the handle
// it will get, as strings take the next handle in turn.
struct CEventCollector::Pipeline {
    enum : uint8_t { RECORD = 0, STRING = 1 };
    struct Item {
        uint64_t start;    // the record's first byte in the stream
        uint16_t id;
        uint8_t kind;
        uint8_t hasTime;
        uint32_t ts;
        uint32_t nParams;    // of a string: its bytes' place in the batch
        uint32_t params[JV_MAX_PARAMS];    // of a string: length, handle
    };
    static constexpr size_t BATCH = 16384, BATCHES = 4;
    // A batch is handed over early once its strings take this much.
    static constexpr size_t BYTES = 64 * 1024;
    // Each on cache lines of its own, and the reading thread's pointer
    // too: what one thread writes for every record must not sit where the
    // other reads.
    struct alignas(64) Batch {
        std::vector<Item> items;
        std::vector<unsigned char> bytes;
        size_t n = 0;
    };
    Batch ring[BATCHES];
    alignas(64) Batch *filling = &ring[0];
    alignas(64) unsigned parsed = 0;    // records given to the parser, the refused one too
    // Batches handed over and batches done, counted from the start; the
    // reading thread fills ring[handed % BATCHES] once it is free.
    size_t handed = 0, done = 0;
    bool stop = false, failed = false;
    std::exception_ptr error;
    uint64_t errorStart = 0;
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;

    Pipeline()
    {
        for (Batch &b : ring) {
            b.items.resize(BATCH);
            b.bytes.reserve(BYTES + (size_t)JV_MAX_STRING * JV_MAX_PARAMS);
        }
    }
    ~Pipeline() { end(); }

    void end()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(m);
            stop = true;
        }
        cv.notify_all();
        thread.join();
    }

    // False when the parsing thread has stopped at an error.
    bool handOver()
    {
        std::unique_lock<std::mutex> l(m);
        if (filling->n)
            handed++;
        cv.notify_all();
        cv.wait(l, [this] { return failed || handed - done < BATCHES; });
        filling = &ring[handed % BATCHES];
        filling->n = 0;
        filling->bytes.clear();
        return !failed;
    }

    // A record into the batch being filled; false when the parsing thread
    // has stopped at an error.
    bool put(uint64_t start, uint16_t id, unsigned hasTime, uint32_t ts, unsigned nParams, const uint32_t *params)
    {
        Batch *b = filling;
        if (b->n == BATCH || b->bytes.size() >= BYTES) {
            if (!handOver())
                return false;
            b = filling;
        }
        Item &it = b->items[b->n++];
        it.start = start;
        it.id = id;
        it.kind = RECORD;
        it.hasTime = (uint8_t)hasTime;
        it.ts = ts;
        it.nParams = nParams;
        memcpy(it.params, params, sizeof it.params);
        return true;
    }

    // False when the parsing thread has stopped at an error.
    bool settle()
    {
        handOver();
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return failed || done == handed; });
        return !failed;
    }

    void run(CParser *parser, CEventBase *base)
    {
        for (;;) {
            Batch *b;
            {
                std::unique_lock<std::mutex> l(m);
                cv.wait(l, [this] { return stop || done < handed; });
                if (done == handed)
                    return;
                b = &ring[done % BATCHES];
            }
            const Item *it = b->items.data(), *endAt = it + b->n;
            unsigned count = parsed;
            try {
                for (; it < endAt; it++) {
                    if (it->kind == STRING) {
                        if (base->eventDataStore(b->bytes.data() + it->nParams, it->params[0]) != it->params[1])
                            throw jv_error("the strings of the log lost their order", JV_ERR_PARSE, 0);
                        continue;
                    }
                    count++;
                    parser->parseOneEvent(it->id, it->hasTime, it->ts, (int)it->nParams,
                                          const_cast<uint32_t *>(it->params));
                }
            } catch (...) {
                std::lock_guard<std::mutex> l(m);
                failed = true;
                parsed = count;
                error = std::current_exception();
                errorStart = it->start;
                cv.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> l(m);
                parsed = count;
                done++;
            }
            cv.notify_all();
        }
    }
};

CEventCollector::~CEventCollector() = default;

bool CEventCollector::pipelineWanted()
{
    // Off unless asked for: on the shared machines measured so far the
    // second thread did not make loads faster (see the README).
    const char *e = getenv("ZORVAN_JV_PIPELINE");
    return e && strcmp(e, "1") == 0;
}

void CEventCollector::pipelineStart()
{
    pipe_.reset(new Pipeline);
    base_->threadedCollectionAdd();
    stringsNext_ = base_->eventDataCount();
    // The log index is read by the parser: set once, before the thread.
    base_->currentLogIndexSet(logIndex_);
    Pipeline *p = pipe_.get();
    CParser *parser = parser_.get();
    CEventBase *base = base_;
    p->thread = std::thread([p, parser, base] { p->run(parser, base); });
}

void CEventCollector::pipelineSync()
{
    if (pipe_ && !pipe_->settle())
        pipelineRethrow();
}

std::exception_ptr CEventCollector::pipelineFinish()
{
    if (!pipe_)
        return nullptr;
    pipe_->settle();
    pipe_->end();
    if (!pipe_->failed)
        return nullptr;
    // As where the load stops without the thread: the refused record is
    // the last one read, and a warning would name its first byte.
    pipeFailed_ = true;
    recordStart_ = pipe_->errorStart;
    recordCount_ = pipe_->parsed;
    return pipe_->error;
}

void CEventCollector::pipelineRethrow()
{
    std::exception_ptr e = pipelineFinish();
    if (!e)
        e = std::make_exception_ptr(jv_error("the parsing thread stopped", JV_ERR_PARSE, 0));
    std::rethrow_exception(e);
}

unsigned CEventCollector::stringStore(const void *bytes, unsigned n)
{
    if (!pipe_)
        return base_->eventDataStore(bytes, n);
    n = std::min(n, JV_MAX_STRING);
    Pipeline::Batch *b = pipe_->filling;
    if (b->n == Pipeline::BATCH && !pipe_->handOver())
        pipelineRethrow();
    b = pipe_->filling;
    Pipeline::Item &it = b->items[b->n++];
    it.start = recordStart_;
    it.kind = Pipeline::STRING;
    it.nParams = (uint32_t)b->bytes.size();
    it.params[0] = n;
    it.params[1] = stringsNext_;
    b->bytes.insert(b->bytes.end(), (const unsigned char *)bytes, (const unsigned char *)bytes + n);
    return stringsNext_++;
}

// ---------------------------------------------------------------------------

void CEventCollector::beginCollection()
{
    fieldIndex_ = 0;
    fields_.clear();
    fields_.push_back(field_type{});
}

void CEventCollector::endCollection()
{
    if (parser_)
        parser_->endCollection();
}

static uint16_t swap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

const record_layout &CEventCollector::layoutOf(unsigned short id)
{
    if (layoutIndex_.empty())
        layoutIndex_.assign(65536, -1);
    if (layoutIndex_[id] >= 0)
        return layouts_[layoutIndex_[id]];
    const EventFormat *fp = base_->eventFormatFind(id);
    char text[128];
    if (!fp) {
        snprintf(text, sizeof text, "Unknown event received : type=%u", id);
        throw jv_error(text, JV_ERR_PARSE, 0);
    }
    const EventFormat &f = *fp;
    auto illegal = [&]() {
        snprintf(text, sizeof text, "Illegal event format for type %u", id);
        return jv_error(text, JV_ERR_PARSE, 0);
    };
    // The parameter slots of a record are seven; a string takes its length
    // from the 32-bit field right before it (the time stamp counts).
    if (f.nArgs < 0 || f.nArgs > JV_MAX_PARAMS || f.nStreamArgs > JV_MAX_PARAMS)
        throw illegal();
    record_layout l;
    l.hasTimeStamp = f.hasTimeStamp != 0;
    l.nParams = (uint8_t)f.nStreamArgs;
    l.fixedSize = (uint16_t)(2 + 4 * l.hasTimeStamp);
    bool prev32 = l.hasTimeStamp;
    for (int k = 0; k < l.nParams; k++) {
        if (f.argType[k] == JV_ARG_UINT32) {
            l.fixedSize += 4;
            prev32 = true;
        } else if (f.argType[k] == JV_ARG_STRING && prev32) {
            l.isString[k] = 1;
            l.strings++;
            prev32 = false;
        } else {
            throw illegal();
        }
    }
    layouts_.push_back(l);
    layoutIndex_[id] = (int32_t)(layouts_.size() - 1);
    if (quick_.empty())
        quick_.assign(65536, 0);
    if (!l.strings)
        quick_[id] = QUICK_KNOWN | (l.hasTimeStamp ? (uint32_t)QUICK_TIME : 0u) | (uint32_t)l.nParams << QUICK_COUNT_SHIFT |
                     l.fixedSize;
    return layouts_.back();
}

void CEventCollector::eventFormatGet(unsigned short id)
{
    const record_layout &l = layoutOf(id);
    hasTimeStamp_ = l.hasTimeStamp;
    nParams_ = l.nParams;
    if (hasTimeStamp_)
        fields_.push_back(field_type{field_type::TIME, field_type::U32, 0});
    for (int k = 0; k < nParams_; k++)
        fields_.push_back(field_type{field_type::PARAM, l.isString[k] ? field_type::STR : field_type::U32, 0});
}

std::string CEventCollector::cutWarning() const
{
    if (fieldIndex_ == 0 && buffer_.size() == readPos_)
        return "";
    return "log cut short at byte " + std::to_string(recordStart_) + ": the last record is incomplete";
}

// Finds the parser plug-in: the project's plug-in search first, then the
// directory of this library, then the system's library path.
static void *parserPluginOpen()
{
    std::string path;
    if (char *found = dynlkPathFind(JV_PARSER_PLUGIN)) {
        path = found;
        free(found);
    } else {
        std::string beside = jvLibraryDir() + "/" + JV_PARSER_PLUGIN;
        path = access(beside.c_str(), R_OK) == 0 ? beside : JV_PARSER_PLUGIN;
    }
    void *h = dlopen(path.c_str(), RTLD_NOW);
    if (!h) {
        const char *e = dlerror();
        throw jv_error(std::string("FAILED : ") + (e ? e : path.c_str()), JV_ERR_PARSE, 0);
    }
    return h;
}

int CEventCollector::validateFirstEvent()
{
    uint16_t v;
    memcpy(&v, buffer_.data() + readPos_, 2);
    if (v == JV_EV_TIMEBASE)
        swap_ = false;
    else if (v == swap16(JV_EV_TIMEBASE))
        swap_ = true;
    else
        return 0;
    void *h = parserPluginOpen();
    auto init = (jvParserInitFn)dlsym(h, JV_PARSER_ENTRY);
    if (!init)
        throw jv_error("Unable to find parser-init function", JV_ERR_PARSE, 0);
    CParser *p = init(base_, dump_);
    if (!p)
        throw jv_error(base_->hasTcl() ? base_->tcl().result() : std::string("parser refused the log"),
                       JV_ERR_PARSE, 0);
    parser_ = smart_ptr<CParser>(p);
    parser_->beginCollection();
    base_->kernelInfoSet(parser_->kernelInfoGet());
    return 1;
}

void CEventCollector::recordDone(unsigned short id, int hasTimeStamp, unsigned ts, int nParams, uint32_t *params)
{
    recordCount_++;
    if (!pipe_) {
        parser_->parseOneEvent(id, hasTimeStamp, ts, nParams, params);
        return;
    }
    if (!pipe_->put(recordStart_, id, (unsigned)hasTimeStamp, ts, (unsigned)nParams, params))
        pipelineRethrow();
}

// Decodes the record at the read position when all of it is in the buffer;
// false (and nothing consumed) when it is not. Same result as the field by
// field reading below, which takes over for records cut by a chunk's end.
bool CEventCollector::decodeWhole(const record_layout &l)
{
    const unsigned char *p = buffer_.data() + readPos_;
    const size_t avail = buffer_.size() - readPos_;
    auto u32 = [this](const unsigned char *q) {
        uint32_t v;
        memcpy(&v, q, 4);
        return swap_ ? __builtin_bswap32(v) : v;
    };
    uint16_t id;
    memcpy(&id, p, 2);
    if (swap_)
        id = swap16(id);
    if (!l.strings) {
        // Most records: a fixed size, every field a 32-bit word.
        if (avail < l.fixedSize)
            return false;
        uint32_t params[JV_MAX_PARAMS];
        jvParamsClear(params);
        const unsigned char *q = p + 2 + 4 * l.hasTimeStamp;
        for (int k = 0; k < l.nParams; k++)
            params[k] = u32(q + 4 * k);
        const unsigned ts = l.hasTimeStamp ? u32(p + 2) : l.nParams ? params[0] : 0;
        readPos_ += l.fixedSize;
        recordDone(id, l.hasTimeStamp, ts, l.nParams, params);
        return true;
    }
    size_t size = l.fixedSize;
    {
        // The strings' lengths come from the fields before them.
        size_t at = 2;
        uint32_t prev = 0;
        if (l.hasTimeStamp) {
            if (avail < at + 4)
                return false;
            prev = u32(p + at);
            at += 4;
        }
        for (int k = 0; k < l.nParams; k++) {
            if (l.isString[k]) {
                at += prev;
            } else {
                if (avail < at + 4)
                    return false;
                prev = u32(p + at);
                at += 4;
            }
        }
        size = at;
    }
    if (avail < size)
        return false;
    uint32_t v[1 + JV_MAX_PARAMS];    // time stamp (when there is one), then the parameters
    const int first = l.hasTimeStamp;
    const int count = first + l.nParams;
    size_t at = 2;
    for (int i = 0; i < count; i++) {
        if (i >= first && l.isString[i - first]) {
            uint32_t len = v[i - 1];
            unsigned kept = std::min<uint32_t>(len, JV_MAX_STRING);
            if (len > JV_MAX_STRING)
                v[i - 1] = JV_MAX_STRING;
            v[i] = stringStore(p + at, kept);
            at += len;
        } else {
            v[i] = u32(p + at);
            at += 4;
        }
    }
    readPos_ += size;
    uint32_t params[JV_MAX_PARAMS];
    jvParamsClear(params);
    std::copy(v + first, v + count, params);
    recordDone(id, l.hasTimeStamp, count ? v[0] : 0, l.nParams, params);
    return true;
}

// Decodes the whole records without strings at the read position, one
// after the other, until one is cut by the buffer's end, holds a string or
// has an id whose layout was not read yet; true when it decoded any. The
// loop most of a load runs in: one table lookup and the parser's call per
// record.
bool CEventCollector::decodeRun()
{
    if (quick_.empty())
        return false;
    const unsigned char *const buf = buffer_.data();
    const size_t size = buffer_.size();
    const uint32_t *const quick = quick_.data();
    const bool swap = swap_;
    const size_t from = readPos_;
    size_t pos = readPos_, start = pos;
    CParser *const parser = parser_.get();
    Pipeline *const pipe = pipe_.get();
    // Records decoded since the counter was last brought up to date: kept
    // here, as the read position is, while the parser has the record.
    unsigned records = 0;
    try {
        for (;;) {
            if (size - pos < 2)
                break;
            uint16_t id;
            memcpy(&id, buf + pos, 2);
            if (swap)
                id = swap16(id);
            const uint32_t q = quick[id];
            const unsigned fixedSize = q & 0xffff;
            if (!(q & QUICK_KNOWN) || size - pos < fixedSize)
                break;
            const unsigned hasTime = (q & QUICK_TIME) ? 1 : 0;
            const unsigned nParams = (q >> QUICK_COUNT_SHIFT) & 0xff;
            // The time stamp (when there is one), then the parameters, then
            // empty slots: fixed-size copies where the buffer holds the bytes.
            uint32_t words[1 + 2 * JV_MAX_PARAMS];
            const unsigned count = hasTime + nParams;
            if (size - pos >= 2 + 4 * (1 + JV_MAX_PARAMS))
                memcpy(words, buf + pos + 2, 4 * (1 + JV_MAX_PARAMS));
            else
                memcpy(words, buf + pos + 2, 4 * count);
            if (swap)
                for (unsigned k = 0; k < count; k++)
                    words[k] = __builtin_bswap32(words[k]);
            jvParamsClear(words + count);
            start = pos;
            pos += fixedSize;
            records++;
            if (!pipe) {
                parser->parseOneEvent(id, (int)hasTime, count ? words[0] : 0, (int)nParams, words + hasTime);
                continue;
            }
            readPos_ = pos;
            recordCount_ += records;
            records = 0;
            if (!pipe->put(offset_ + start, id, hasTime, count ? words[0] : 0, nParams, words + hasTime))
                pipelineRethrow();
        }
    } catch (...) {
        // The refused record counts as read; it is where a warning would say
        // the log stopped (the parsing thread tells its own).
        readPos_ = pos;
        recordCount_ += records;
        if (!pipeFailed_)
            recordStart_ = offset_ + start;
        throw;
    }
    readPos_ = pos;
    recordCount_ += records;
    if (pos != from)
        recordStart_ = offset_ + pos;
    return pos != from;
}

int CEventCollector::collectEvents(int n)
{
    if (n < 1)
        n = 1;
    size_t old = buffer_.size();
    buffer_.resize(old + n);
    int r = stream_->read(buffer_.data() + old, (unsigned)n);
    if (r < 0 || r == JV_WOULD_BLOCK) {
        buffer_.resize(old);
        return r == JV_WOULD_BLOCK ? 0 : -1;
    }
    buffer_.resize(old + r);
    readPos_ = 0;
    if (!pipe_)
        base_->currentLogIndexSet(logIndex_);
    try {
        if (!decodeChunk())
            return -1;
    } catch (...) {
        // Records before the one that stopped the reading are parsed
        // first; an error the parsing thread met there comes first.
        if (pipe_ && !pipeFailed_) {
            if (std::exception_ptr e = pipelineFinish())
                std::rethrow_exception(e);
        }
        throw;
    }
    // Only the bytes of a record cut by the chunk's end stay.
    buffer_.erase(buffer_.begin(), buffer_.begin() + readPos_);
    offset_ += readPos_;
    readPos_ = 0;
    return r;
}

// Decodes what the buffer holds from the read position on; false when the
// stream's first record refuses it.
bool CEventCollector::decodeChunk()
{
    for (;;) {
        size_t avail = buffer_.size() - readPos_;
        if (fieldIndex_ == 0) {
            recordStart_ = offset_ + readPos_;
            if (avail < 2)
                break;
            if (recordCount_ == 0 && !parser_) {
                if (!validateFirstEvent()) {
                    refused_ = true;
                    return false;
                }
                if (pipelineAllowed_ && !dump_)
                    pipelineStart();
            }
            if (decodeRun())
                continue;
            uint16_t id;
            memcpy(&id, buffer_.data() + readPos_, 2);
            if (decodeWhole(layoutOf(swap_ ? swap16(id) : id)))
                continue;
        }
        field_type &f = fields_[fieldIndex_];
        const unsigned char *p = buffer_.data() + readPos_;
        if (f.dtype == field_type::STR) {
            // A string is consumed as it arrives: its first 512 bytes are
            // kept, the rest only counted, so a long string costs no memory.
            size_t take = std::min<size_t>(avail, pendingLength_ - strGot_);
            if (strGot_ < JV_MAX_STRING)
                memcpy(strBuf_ + strGot_, p, std::min<size_t>(take, JV_MAX_STRING - strGot_));
            strGot_ += take;
            readPos_ += take;
            if (strGot_ < pendingLength_)
                break;
            unsigned kept = std::min<unsigned>(pendingLength_, JV_MAX_STRING);
            if (pendingLength_ > JV_MAX_STRING && pendingField_ >= 0)
                fields_[pendingField_].value = JV_MAX_STRING;
            f.value = stringStore(strBuf_, kept);
            f.dtype = field_type::U32;
            strGot_ = 0;
        } else {
            size_t need = (size_t)f.size();
            if (avail < need)
                break;
            if (f.dtype == field_type::U16) {
                uint16_t v;
                memcpy(&v, p, 2);
                f.value = swap_ ? swap16(v) : v;
            } else {
                uint32_t v;
                memcpy(&v, p, 4);
                f.value = swap_ ? __builtin_bswap32(v) : v;
            }
            readPos_ += need;
        }
        if (fieldIndex_ == 0)
            eventFormatGet((unsigned short)fields_[0].value);
        if (fields_[fieldIndex_].dtype == field_type::U32) {
            pendingLength_ = fields_[fieldIndex_].value;
            pendingField_ = (long)fieldIndex_;
        }
        if (++fieldIndex_ == fields_.size()) {
            uint32_t params[JV_MAX_PARAMS];
            jvParamsClear(params);
            size_t first = hasTimeStamp_ ? 2 : 1;
            for (size_t i = first; i < fields_.size() && i - first < JV_MAX_PARAMS; i++)
                params[i - first] = fields_[i].value;
            unsigned ts = fields_.size() > 1 ? fields_[1].value : 0;
            unsigned short id = (unsigned short)fields_[0].value;
            fields_.resize(1);
            fieldIndex_ = 0;
            recordDone(id, hasTimeStamp_, ts, nParams_, params);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

int EventStack::pop(CEvent *event, unsigned *taskId)
{
    if (items_.empty())
        return -1;
    if (event)
        *event = items_.back().event;
    if (taskId)
        *taskId = items_.back().taskId;
    items_.pop_back();
    return 0;
}

int EventStack::findEventByContext(unsigned taskId, unsigned short type) const
{
    for (int i = (int)items_.size() - 1; i >= 0; i--)
        if (items_[i].taskId == taskId && (type == 0xffff || items_[i].event.type == type))
            return i;
    return -1;
}

void EventStack::moveRefused(int index)
{
    throw jv_error("in EventStack::moveToTop()", JV_ERR_RANGE, (unsigned)index);
}
