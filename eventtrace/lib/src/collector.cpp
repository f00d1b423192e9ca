// Cutting the raw event stream into records, loading the parser plug-in for
// the first record, and the event stack parsers use.
#include "jvcore.h"
#include "jvinternal.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <dorn.h>
#include <unistd.h>

CEventCollector::CEventCollector(const smart_ptr<EventStream> &stream, CEventBase *base, int logIndex, FILE *dump)
    : base_(base), logIndex_(logIndex), stream_(stream), dump_(dump)
{
}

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
    parser_->parseOneEvent(id, hasTimeStamp, ts, nParams, params);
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
            v[i] = base_->eventDataStore(p + at, kept);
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
            readPos_ = pos;
            recordCount_++;
            parser->parseOneEvent(id, (int)hasTime, count ? words[0] : 0, (int)nParams, words + hasTime);
        }
    } catch (...) {
        // The record the parser refused is where a warning would say the
        // log stopped.
        recordStart_ = offset_ + start;
        throw;
    }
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
    base_->currentLogIndexSet(logIndex_);

    for (;;) {
        size_t avail = buffer_.size() - readPos_;
        if (fieldIndex_ == 0) {
            recordStart_ = offset_ + readPos_;
            if (avail < 2)
                break;
            if (recordCount_ == 0 && !parser_ && !validateFirstEvent()) {
                refused_ = true;
                return -1;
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
            f.value = base_->eventDataStore(strBuf_, kept);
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
    // Only the bytes of a record cut by the chunk's end stay.
    buffer_.erase(buffer_.begin(), buffer_.begin() + readPos_);
    offset_ += readPos_;
    readPos_ = 0;
    return r;
}

// ---------------------------------------------------------------------------

void EventStack::push(const CEvent &event, unsigned taskId)
{
    items_.push_back(estack_item{event, taskId});
}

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

int EventStack::findEventByType(unsigned short type, int paramIndex, unsigned value) const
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

int EventStack::findEventByContext(unsigned taskId, unsigned short type) const
{
    for (int i = (int)items_.size() - 1; i >= 0; i--)
        if (items_[i].taskId == taskId && (type == 0xffff || items_[i].event.type == type))
            return i;
    return -1;
}

void EventStack::moveToTop(int index)
{
    int top = (int)items_.size() - 1;
    if (index == top)
        return;
    if (index < 0 || index > top)
        throw jv_error("in EventStack::moveToTop()", JV_ERR_RANGE, (unsigned)index);
    estack_item it = items_[index];
    items_.erase(items_.begin() + index);
    items_.push_back(it);
}
