// Parser of the Rovuzi event log: follows which context runs (task
// switches, interrupt entry and exit), keeps a state word per context that
// every stored event carries, holds events until the next switch tells when
// they took effect, and turns the target's timer counts into seconds.
#include "jvcore.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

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
};

struct event_record {
    CContext *ctx;
    CEvent event;
    bool operator<(const event_record &o) const { return event.time < o.event.time; }
};

class PvParser : public CParser {
public:
    PvParser(CEventBase *base, FILE *dump) : base_(base), dump_(dump) {}

    ~PvParser() override
    {
        // The event base outlives the parser: its contexts forget our records.
        for (size_t i = 0; i < base_->size(); i++) {
            CContext &c = (*base_)[(unsigned)i];
            if (owned_.count(c.parserState))
                c.parserState = nullptr;
        }
    }

    int beginCollection() override
    {
        idle_ = contextAdd("idle", NO_TASK, 256);
        dummy_ = contextAdd("dummy", NO_TASK, 257);
        current_ = dummy_;
        return 0;
    }

    int endCollection() override
    {
        if (dummy_) {
            auto &same = byTask_[dummy_->taskId];
            same.erase(std::remove(same.begin(), same.end(), dummy_), same.end());
            base_->contextDelete(dummy_);
            if (current_ == dummy_)
                current_ = nullptr;
            dummy_ = nullptr;
        }
        base_->intervalSet(start_, now_);
        int unknown = 1;
        for (size_t i = 0; i < base_->size(); i++) {
            CContext &c = (*base_)[(unsigned)i];
            if (c.size() == 0) {
                CEvent e(JV_EV_STATE, start_, 0, nullptr);
                e.state = (uint8_t)stateOf(&c);
                base_->eventAdd(&c, e);
            }
            if (c.name.empty())
                c.name = "unknown" + std::to_string(unknown++);
        }
        return 0;
    }

    void parseOneEvent(unsigned short id, int hasTimeStamp, unsigned count, int nParams, unsigned *params) override
    {
        records_++;
        double t = hasTimeStamp ? timeStamp(count) : 0.0;
        if (!dump_ && heldAsTheyCome(id)) {
            // The commonest records: held for the running context as they
            // come, made in place, with nothing else to do. This path is
            // kept small; the others are a call of their own.
            CEvent &ev = holdSlot(current_).event;
            ev.type = id;
            ev.time = t;
            ev.nParams = (uint8_t)std::clamp(nParams, 0, JV_MAX_PARAMS);
            memcpy(ev.params, params, sizeof ev.params);    // the empty slots too
            ev.state = (uint8_t)(stateOf(current_) & 0xff);
            if (held_ + stack_.size() > HELD_EVENTS_LIMIT) [[unlikely]]
                eventStackFlush(now_);
            base_->intervalSet(start_, now_);
            return;
        }
        parseRecord(id, t, nParams, params);
    }

    unsigned numEvents() const override { return records_; }
    smart_ptr<CKernelInfo> kernelInfoGet() const override { return smart_ptr<CKernelInfo>(new PvKernelInfo); }

private:
    static bool heldAsTheyCome(unsigned id)
    {
        return id == EV_TICK || (id >= EV_LEVEL1_FIRST && !stackedLevel1(id));
    }

    [[gnu::noinline]] void parseRecord(unsigned short id, double t, int nParams, unsigned *params)
    {
        CEvent e;
        e.type = id;
        e.time = t;
        e.nParams = (uint8_t)std::clamp(nParams, 0, JV_MAX_PARAMS);
        memcpy(e.params, params, sizeof e.params);    // the empty slots too
        if (dump_ && verbosityAllows(id)) {
            std::string line = base_->eventAsString(id, t, current_ ? stateOf(current_) & 0xff : 0, params, nullptr, 1);
            line += "\n";
            fwrite(line.data(), 1, line.size(), dump_);
        }
        parserMain(e);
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
    PvContext &pv(CContext *c)
    {
        if (!c->parserState)
            adopt(c);
        return *(PvContext *)c->parserState;
    }
    uint32_t &stateOf(CContext *c) { return pv(c).state; }

    [[gnu::noinline]] void adopt(CContext *c)
    {
        pctx_.emplace_back();
        c->parserState = &pctx_.back();
        owned_.insert(c->parserState);
    }

    double timeStamp(unsigned count)
    {
        double t = count;
        if (period_ > 0 && t >= period_) [[unlikely]] {
            t = count - period_;
            if (!rollSeen_) {
                rollSeen_ = true;
                rollovers_++;
            }
        }
        double secs = ((double)rollovers_ * period_ + t) * secsPerTick_;
        if (secs < now_) [[unlikely]] {
            // The counter wrapped without a rollover event.
            rollSeen_ = true;
            rollovers_++;
            secs = ((double)rollovers_ * period_ + t) * secsPerTick_;
        }
        if (now_ == 0.0)
            start_ = secs;
        now_ = secs;
        return secs;
    }

    std::string suffixed(const std::string &name) const
    {
        int log = base_->currentLogIndex();
        return log == 0 || name.empty() ? name : name + "." + std::to_string(log);
    }

    CContext *contextAdd(const std::string &name, unsigned taskId, int priority)
    {
        CContext *c = base_->contextAdd(suffixed(name), taskId, priority, (int)processors_[base_->currentLogIndex()]);
        c->superseded = 0;
        adopt(c);
        byTask_[taskId].push_back(c);
        return c;
    }

    // The first context of this log, in the event base's order, with the
    // task id. Only this parser makes contexts of its log, so its own list
    // by task id holds every candidate; the event base's order is the
    // contexts' own order (priority, then sequence).
    CContext *contextFind(unsigned taskId, bool includeDeleted)
    {
        auto it = byTask_.find(taskId);
        if (it == byTask_.end())
            return nullptr;
        CContext *best = nullptr;
        for (CContext *c : it->second) {
            if (c->superseded || c == dummy_)
                continue;
            if ((includeDeleted || !(stateOf(c) & ST_DELETED)) && (!best || *c < *best))
                best = c;
        }
        return best;
    }

    // The context of an interrupt level: the first context of this log, in
    // the event base's order, with the level's priority. The one found is
    // remembered, so that interrupts do not walk every context; it is looked
    // for again only when its priority has since changed.
    CContext *interruptContextFind(unsigned level)
    {
        const int log = base_->currentLogIndex();
        const int prio = -(int)(level + 1);
        CContext *&known = interrupts_[level];
        if (known && known->priority == prio)
            return known;
        known = nullptr;
        for (size_t i = 0; i < base_->size() && !known; i++) {
            CContext *c = &(*base_)[(unsigned)i];
            if (c->logIndex == log && c->priority == prio)
                known = c;
        }
        if (!known)
            known = contextAdd("INT" + std::to_string(level), level, prio);
        return known;
    }

    [[gnu::noinline]] void holdMore() { cache_.resize(std::max<size_t>(64, 2 * cache_.size())); }

    event_record &holdSlot(CContext *c)
    {
        if (held_ == cache_.size()) [[unlikely]]
            holdMore();
        event_record &r = cache_[held_++];
        r.ctx = c;
        return r;
    }

    event_record &hold(CContext *c, const CEvent &e)
    {
        event_record &r = holdSlot(c);
        r.event = e;
        return r;
    }

    void eventAddCache(CContext *c, const CEvent &e)
    {
        hold(c, e).event.state = (uint8_t)(stateOf(c) & 0xff);
        if (held_ + stack_.size() > HELD_EVENTS_LIMIT)
            eventStackFlush(now_);
    }

    void stateChangeCache(CContext *c, double time)
    {
        eventAddCache(c, CEvent(JV_EV_STATE, time, 0, nullptr));
    }

    void eventStackFlush(double time)
    {
        // The stack's events, newest first, straight into the held ones.
        // Holding changes no context, so items of the task found for the
        // item before them belong to the same context.
        unsigned lastTid = NO_TASK;
        CContext *last = idle_;
        for (size_t i = stack_.size(); i-- > 0;) {
            const estack_item &item = stack_.at(i);
            const unsigned tid = item.taskId;
            if (tid != lastTid) {
                last = tid == NO_TASK ? idle_ : contextFind(tid, false);
                if (!last)
                    last = contextAdd("", tid, -1);
                lastTid = tid;
            }
            CContext *c = last;
            CEvent &e = hold(c, item.event).event;
            if (e.time == 0.0)
                e.time = time;
        }
        stack_.clear();
        storeHeld();
    }

    // Stores the held events in time order, equal times in the order they
    // were held. They are few between two switches and mostly in order
    // already (the stacked ones come last, newest first): what is in order
    // goes as it is, and otherwise small keys (time and place) are sorted,
    // not the events, by insertion when they are few. The keys' buffer is
    // kept, so that a switch allocates nothing.
    void storeHeld()
    {
        const size_t n = held_;
        const event_record *a = cache_.data();
        size_t from = 1;
        while (from < n && !(a[from].event.time < a[from - 1].event.time))
            from++;
        if (from >= n) {
            for (size_t i = 0; i < n; i++)
                base_->eventAdd(a[i].ctx, a[i].event);
            held_ = 0;
            return;
        }
        if (n - from <= TAIL_KEYS) {
            // Usually only the stacked events at the end are out of order:
            // they alone are sorted, then merged with the ordered ones before
            // them, which go first on equal times, as a stable sort of all
            // would place them.
            held_key tail[TAIL_KEYS];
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
            size_t i = 0, t = 0;
            while (t < m) {
                if (i < from && !(tail[t].time < a[i].event.time)) {
                    base_->eventAdd(a[i].ctx, a[i].event);
                    i++;
                } else {
                    const event_record &r = a[tail[t++].place];
                    base_->eventAdd(r.ctx, r.event);
                }
            }
            for (; i < from; i++)
                base_->eventAdd(a[i].ctx, a[i].event);
            held_ = 0;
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
            base_->eventAdd(a[k[i].place].ctx, a[k[i].place].event);
        held_ = 0;
    }

    uint32_t taskStateSet(unsigned taskId, uint32_t mask, uint32_t bits)
    {
        CContext *c = contextFind(taskId, false);
        if (!c)
            return mask & bits;
        uint32_t &s = stateOf(c);
        s = (s & ~mask) | (bits & mask);
        return s;
    }

    void stateChangeEventPush(uint32_t state, unsigned taskId)
    {
        CEvent e(JV_EV_STATE, 0.0, 0, nullptr);
        e.state = (uint8_t)(state & 0x7f);
        stack_.push(e, taskId);
    }

    void pushForCurrent(CEvent e)
    {
        e.state = (uint8_t)(stateOf(current_) & 0xff);
        stack_.push(e, current_->taskId);
        if (held_ + stack_.size() > HELD_EVENTS_LIMIT)
            eventStackFlush(now_);
    }

    void level1EventMatchByType(unsigned short type, int paramIndex, unsigned value, const CEvent &synthetic)
    {
        int i = stack_.findEventByType(type, paramIndex, value);
        if (i >= 0)
            stack_.moveToTop(i);
        else
            pushForCurrent(synthetic);
    }

    void level1EventMatchByCtx(unsigned short type, const CEvent &synthetic)
    {
        int i = stack_.findEventByContext(current_->taskId, type);
        if (i >= 0)
            stack_.moveToTop(i);
        else
            pushForCurrent(synthetic);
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

    void processPreemptionEvent(CEvent e)
    {
        unsigned tid = e.params[0];
        addPeerParam(e, current_->uniqueId());
        if (e.type == EV_DISPATCH || e.type == EV_DISPATCH_PENDED || e.type == EV_IDLE) {
            if (f615_) {
                stateOf(current_) |= 0x02;
                f615_ = false;
            }
            if (f609_) {
                stateOf(current_) |= 0x04;
                f609_ = false;
            }
        }
        stateOf(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        if (current_ != dummy_)
            stateChangeCache(current_, e.time);
        CContext *next;
        if (e.type == EV_DISPATCH || e.type == EV_DISPATCH_PENDED) {
            int prio = (int)e.params[1];
            next = contextFind(tid, false);
            if (!next) {
                next = contextAdd("", tid, prio);
            } else if (next->priority == -1) {
                next->priority = prio;
                base_->contextsSort();
            }
            if (e.type == EV_DISPATCH_PENDED)
                stateOf(next) |= ST_PENDED;
            else
                stateOf(next) &= ~ST_PENDED;
        } else if (e.type == EV_IDLE) {
            next = idle_;
        } else {
            if (intDepth_ + 1 >= INT_STACK_SIZE)
                throw jv_error("Interrupts nested deeper than 64 levels", JV_ERR_PARSE, (unsigned)(intDepth_ + 1));
            intStack_[++intDepth_] = current_;
            next = interruptContextFind(e.type - EV_INT_FIRST);
        }
        current_ = next;
        uint32_t &s = stateOf(next);
        s |= ST_RUNNING;
        if (pv(next).nest > 0)
            s |= ST_LOCKED;
        s &= ~ST_TASK_BITS;
        eventAddCache(next, e);
    }

    void processIntExitEvent(CEvent e)
    {
        if (intDepth_ < 0)
            return;
        stateOf(current_) &= ~(ST_LOCKED | ST_PENDED | ST_RUNNING);
        CContext *back = intStack_[intDepth_--];
        addPeerParam(e, back->uniqueId());
        eventAddCache(current_, e);
        current_ = back;
        uint32_t &s = stateOf(back);
        s |= ST_RUNNING;
        if (f615_)
            s &= ~0x02u;
        if (f609_)
            s &= ~0x04u;
        if (pv(back).nest > 0)
            s |= ST_LOCKED;
        stateChangeCache(back, e.time);
    }

    // Level-1 events that wait on the stack for the level-2 event that
    // completes them (or is matched to them).
    static bool stackedLevel1(unsigned id)
    {
        static constexpr unsigned stacked[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006,
                                               10007, 10010, 10011, 10012, 10015, 10018, 10019,
                                               10021, 10022, 10023, 10025, 10026, 10027};
        static constexpr uint32_t bits = [] {
            uint32_t b = 0;
            for (unsigned id : stacked)
                b |= 1u << (id - EV_LEVEL1_FIRST);
            return b;
        }();
        const unsigned k = id - EV_LEVEL1_FIRST;
        return k < 32 && (bits >> k & 1);
    }

    void processLevel1Event(const CEvent &e)
    {
        if (stackedLevel1(e.type))
            pushForCurrent(e);
        else
            eventAddCache(current_, e);
    }

    static CEvent synthetic(unsigned short type, int count, std::initializer_list<std::pair<int, unsigned>> slots)
    {
        CEvent s(type, 0.0, count, nullptr);
        for (auto &sl : slots)
            s.params[sl.first] = sl.second;
        return s;
    }

    void processLevel2Event(const CEvent &e)
    {
        const unsigned p0 = e.params[0], p1 = e.params[1], p2 = e.params[2];
        auto change = [&](uint32_t mask, uint32_t bits, uint32_t extra = 0) {
            stateChangeEventPush(taskStateSet(p0, mask, bits) | extra, p0);
        };
        auto cacheNow = [&]() {
            CEvent now = e;
            now.time = now_;
            eventAddCache(current_, now);
        };
        switch (e.type) {
        case 600:
            change(0x3f, 0x01);
            level1EventMatchByType(10000, 4, p0, synthetic(10000, 5, {{3, p1}, {4, p0}}));
            break;
        case 601:
            change(0x3f, 0, ST_DELETED);
            level1EventMatchByType(10001, 1, p0, synthetic(10001, 2, {{1, p0}}));
            break;
        case 602:
            change(0x01, 0x01);
            level1EventMatchByType(10004, 0, p0, synthetic(10004, 1, {{0, p0}}));
            break;
        case 603:
            change(0x01, 0);
            level1EventMatchByType(10005, 1, p0, synthetic(10005, 2, {{1, p0}}));
            break;
        case 604:
        case 605:
            level1EventMatchByType(10003, 2, p0, synthetic(10003, 3, {{0, p1}, {1, p2}, {2, p0}}));
            break;
        case 606:
            level1EventMatchByType(10010, 3, p0, synthetic(10010, 4, {{3, p0}}));
            break;
        case 607:
        case 608:
            cacheNow();
            break;
        case 609:
            stateOf(current_) |= 0x04;
            f609_ = true;
            level1EventMatchByCtx(10002, synthetic(10002, 1, {{0, p0}}));
            break;
        case 610:
        case 618:
        case 631:
            change(0x06, 0);
            cacheNow();
            break;
        case 611:
            level1EventMatchByType(10018, 1, p0, synthetic(10018, 2, {{1, p0}}));
            break;
        case 612:
            level1EventMatchByType(10019, 0, p0, synthetic(10019, 1, {{0, p0}}));
            break;
        case 613:
        case 614:
        case 617:
            change(0x02, 0);
            break;
        case 615:
            stateOf(current_) |= 0x02;
            f615_ = true;
            break;
        case 619:
            pushForCurrent(synthetic(10028, 1, {{0, p0}}));
            break;
        case 620:
            level1EventMatchByType(10012, 2, p0, synthetic(10012, 3, {{2, p0}}));
            break;
        case 621:
            level1EventMatchByType(10015, 2, p0, synthetic(10015, 3, {{2, p0}}));
            break;
        case 622:
            level1EventMatchByType(10011, 3, p0, synthetic(10011, 1, {{0, p0}}));
            break;
        case 623:
            level1EventMatchByType(10023, 4, p0, synthetic(10023, 5, {{4, p0}}));
            break;
        case 624:
            level1EventMatchByType(10022, 3, p0, synthetic(10022, 4, {{3, p0}}));
            break;
        case 625:
            level1EventMatchByType(10021, 0, p0, synthetic(10021, 1, {{0, p0}}));
            break;
        case 626:
            level1EventMatchByCtx(10026, synthetic(10026, 1, {{0, p0}}));
            break;
        case 627:
        case 632:
            level1EventMatchByCtx(10025, synthetic(10025, 1, {{0, p0}}));
            break;
        case 628:
            level1EventMatchByType(10027, 0, p0, synthetic(10027, 1, {{0, p0}}));
            break;
        default:
            break;    // not stored
        }
    }

    void taskNameEvent(const CEvent &e)
    {
        uint32_t s = e.params[0] & 0xff;
        if (s & ST_DELETED)
            s = ST_DELETED;
        int prio = (int)e.params[1];
        unsigned tid = e.params[3];
        char buf[JV_MAX_STRING];
        // The name's handle and length come from the stream: the store checks both.
        int len = base_->eventDataGet(e.params[5], buf, (int)e.params[4]);
        std::string name(buf, len);
        CContext *c = contextFind(tid, true);
        if (c && (stateOf(c) & ST_DELETED)) {
            if (c->name != suffixed(name))
                c = contextAdd(name, tid, prio);
        } else if (c && c->name.empty()) {
            c->name = suffixed(name);
            c->priority = prio;
            base_->contextsSort();
        } else if (c && c->name != suffixed(name)) {
            // The task id was reused: the old context ends here.
            uint32_t &old = stateOf(c);
            old = (old & ~0x3fu) | ST_DELETED;
            stateChangeCache(c, e.time);
            c->superseded = 1;
            c = contextAdd(name, tid, prio);
        } else if (!c) {
            c = contextAdd(name, tid, prio);
        }
        if (pending_ >= 0 && tid == (unsigned)pending_) {
            current_ = c;
            s = (s | ST_RUNNING) & 0xf8;
            pending_ = -1;
        } else {
            s &= 0x8f;
        }
        uint32_t &st = stateOf(c);
        st = (st & ~0x7fu) | (s & 0x7f);
        pv(c).nest = 0;
        if (now_ != 0.0) {
            CEvent sc(JV_EV_STATE, now_, 0, nullptr);
            sc.state = (uint8_t)(st & 0xff);
            base_->eventAdd(c, sc);
        }
    }

    void timeBaseEvent(const CEvent &e)
    {
        if (e.params[1] == 0 || e.params[1] == JV_NO_VALUE)
            throw jv_error("Invalid time base: the timer has no rate (ticks per second 0)", JV_ERR_PARSE, 0);
        period_ = (double)((uint64_t)e.params[2] + 1);
        secsPerTick_ = 1.0 / e.params[1];
        noRolloverEvents_ = e.params[3];
        thin_ = e.params[5];
        base_->thinModeSet(thin_);
        base_->secsPerTickSet(secsPerTick_);
    }

    void parserMain(const CEvent &record)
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
                processors_[base_->currentLogIndex()] = ctl.params[0];
                break;
            case EV_ROLLOVER:
                if (!rollSeen_)
                    rollovers_++;
                break;
            case EV_TASK_NAME:
                taskNameEvent(ctl);
                break;
            case EV_TIMEBASE:
                timeBaseEvent(ctl);
                break;
            case EV_CURRENT_TASK:
                if (current_ == dummy_) {
                    if (ctl.params[0] == NO_TASK)
                        current_ = idle_;
                    else
                        current_ = contextAdd("", ctl.params[0], -1);
                }
                break;
            default:
                break;
            }
        } else if (id <= EV_INT_LAST) {
            if (id >= 52 && id <= 56)
                eventStackFlush(e.time);
            if (id == EV_DISPATCH || id == EV_DISPATCH_PENDED || id == EV_IDLE || id >= EV_INT_FIRST) {
                processPreemptionEvent(e);
            } else if (id == EV_LOCK) {
                PvContext &p = pv(current_);
                if (++p.nest == 1)
                    p.state |= ST_LOCKED;
                eventAddCache(current_, e);
            } else if (id == EV_UNLOCK) {
                PvContext &p = pv(current_);
                if (p.nest <= 1) {
                    p.nest = 0;
                    p.state &= ~ST_LOCKED;
                } else {
                    p.nest--;
                }
                eventAddCache(current_, e);
            } else if (id == EV_TICK_ROLLOVER) {
                if (!noRolloverEvents_) {
                    if (rollSeen_)
                        rollSeen_ = false;
                    else
                        rollovers_++;
                }
                eventAddCache(current_, e);
            } else if (id == EV_TICK) {
                eventAddCache(current_, e);
            } else if (id == EV_INT_EXIT || id == EV_INT_EXIT_SWITCH) {
                processIntExitEvent(e);
            }
        } else if (id <= EV_LEVEL2_LAST) {
            processLevel2Event(e);
        } else if (id <= EV_LEVEL1_LAST) {
            processLevel1Event(e);
        } else {
            eventAddCache(current_, e);
        }
        base_->intervalSet(start_, now_);
    }

    CEventBase *base_;
    FILE *dump_;
    std::deque<PvContext> pctx_;    // records stay where they are
    std::unordered_set<void *> owned_;
    std::unordered_map<unsigned, std::vector<CContext *>> byTask_;
    std::map<int, uint32_t> processors_;
    std::unordered_map<unsigned, CContext *> interrupts_;    // by interrupt level
    unsigned records_ = 0;
    EventStack stack_;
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
    bool rollSeen_ = false;
    uint32_t noRolloverEvents_ = 0;
    double period_ = 0.0, secsPerTick_ = 1.0, now_ = 0.0, start_ = 0.0;
    uint32_t thin_ = 0;
    bool f615_ = false, f609_ = false;
};

}  // namespace

extern "C" CParser *jvParserInit(CEventBase *base, FILE *dump)
{
    if (base->hasTcl() && base->tcl().evalWords({"eventFileRead", "rovuzi"}) != 0)
        return nullptr;
    return new PvParser(base, dump);
}
