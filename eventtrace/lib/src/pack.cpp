// The analysis-pack host: loads a pack by path, feeds it the events of the
// chosen contexts in time order and exports what it computed.
#include "jvapi.h"

#include <dlfcn.h>

// Runs an analysis pack, a shared library with four entry points, over the events of several
// contexts. Loading resolves the entry points and takes the pack's names and flags. perform then
// sets up one cursor per context and calls the pack, which pulls events back through nextEvent in
// time order. What the pack computes is gathered either as cells in a Tcl array or as timed
// values, depending on its flags, until it is exported or cleared.
JVAnalysisPack::JVAnalysisPack(JVEventBase *eb) : eb_(eb) {}

JVAnalysisPack::JVAnalysisPack(const JVAnalysisPack &o)
    : init_(o.init_), begin_(o.begin_), perform_(o.perform_), end_(o.end_), ctxName_(o.ctxName_),
      niceName_(o.niceName_), eb_(o.eb_), contexts_(o.contexts_), pos_(o.pos_), heads_(o.heads_), now_(o.now_),
      endTime_(o.endTime_), flags_(o.flags_), scaleA_(o.scaleA_), scaleB_(o.scaleB_)
{
}

JVAnalysisPack &JVAnalysisPack::operator=(const JVAnalysisPack &o)
{
    if (this != &o) {
        init_ = o.init_;
        begin_ = o.begin_;
        perform_ = o.perform_;
        end_ = o.end_;
        ctxName_ = o.ctxName_;
        niceName_ = o.niceName_;
        eb_ = o.eb_;
        contexts_ = o.contexts_;
        pos_ = o.pos_;
        heads_ = o.heads_;
        now_ = o.now_;
        endTime_ = o.endTime_;
        flags_ = o.flags_;
        scaleA_ = o.scaleA_;
        scaleB_ = o.scaleB_;
        values_.clear();    // a copy starts with no results
        cells_ = 0;
    }
    return *this;
}

// Returns 1 when the pack is usable, 0 otherwise. The members change only once all four symbols
// are found, so a failed load leaves a pack loaded earlier in place.
int JVAnalysisPack::analysisPackLoad(const std::string &path)
{
    void *h = dlopen(path.c_str(), RTLD_NOW);
    if (!h)
        return 0;
    auto i = (InitFn)dlsym(h, "init");
    auto b = (BeginFn)dlsym(h, "begin");
    auto p = (PerformFn)dlsym(h, "perform");
    auto e = (EndFn)dlsym(h, "end");
    if (!i || !b || !p || !e)
        return 0;
    init_ = i;
    begin_ = b;
    perform_ = p;
    end_ = e;
    // The pack's text holds two names split at the first newline: "lat\nLatency" gives ctxName_
    // "lat" and niceName_ "Latency". A null text or one without a newline makes both "unknown".
    const char *text = init_(&flags_);
    std::string t = text ? text : "";
    size_t nl = t.find('\n');
    if (nl == std::string::npos) {
        ctxName_ = niceName_ = "unknown";
    } else {
        ctxName_ = t.substr(0, nl);
        niceName_ = t.substr(nl + 1);
    }
    return 1;
}

JVAnalysisPack::Head JVAnalysisPack::headAt(const JVCtxIter &at)
{
    return at ? Head {*at, true} : Head {};
}

int JVAnalysisPack::perform(double from, double to, const std::list<JVContext> &contexts)
{
    if (!perform_)
        return 0;
    now_ = from;
    endTime_ = to;
    // contexts_, pos_ and heads_ run in parallel: index i means the same context in all three,
    // which nextEvent relies on.
    contexts_.assign(contexts.begin(), contexts.end());
    pos_.clear();
    heads_.clear();
    for (const JVContext &c : contexts_) {
        pos_.push_back(c.findEventByTime(from));
        heads_.push_back(headAt(pos_.back()));
    }
    begin_(eb_);
    int r = perform_(this);
    end_();
    return r;
}

// Merges the contexts by picking the earliest head and refilling only that one. Returns 0 when
// stopped, when no head is left or when the earliest lies past endTime_; an event exactly at
// endTime_ is still handed out.
int JVAnalysisPack::nextEvent(JVEvent *event)
{
    if (stop_ && stop_->load(std::memory_order_relaxed))
        return 0;
    // each context's next event is read once, when its turn has come: a
    // read per context for every event handed out would be a read from
    // each context's page of the store in turn
    long best = -1;
    for (size_t i = 0; i < heads_.size(); i++) {
        if (!heads_[i].live || heads_[i].event.timeStamp() < now_)
            continue;
        // The strict comparison lets the lower index win a tie: heads at 5, 3 and 3 give index 1
        // first, then index 2.
        if (best < 0 || heads_[i].event.timeStamp() < heads_[(size_t)best].event.timeStamp())
            best = (long)i;
    }
    if (best < 0 || heads_[(size_t)best].event.timeStamp() > endTime_)
        return 0;
    *event = heads_[(size_t)best].event;
    heads_[(size_t)best] = headAt(++pos_[(size_t)best]);
    now_ = event->timeStamp();
    if (nowOut_)
        nowOut_->store(now_, std::memory_order_relaxed);
    return 1;
}

int JVAnalysisPack::cellAdd(const std::string &label, const std::string &value)
{
    if (!(flags_ & JVAP_CELLS))
        return 0;
    CEventBase *b = eb_->internal();
    if (!b->hasTcl() || !b->tcl().arraySet("jvExportData", label.c_str(), value))
        return 0;
    // A label set twice counts twice; elsewhere the count only tells whether there is anything to
    // unset.
    cells_++;
    return 1;
}

int JVAnalysisPack::eventValueAdd(double time, int value)
{
    if (flags_ & JVAP_CELLS)
        return 0;
    values_.push_back(JVEventBase::event_value{time, value});
    return 1;
}

int JVAnalysisPack::resultScaleSet(int a, int b)
{
    if (flags_ & JVAP_CELLS)
        return 0;
    scaleA_ = a;
    scaleB_ = b;
    return 1;
}

int JVAnalysisPack::resultsExport()
{
    CEventBase *b = eb_->internal();
    if (flags_ & JVAP_CELLS) {
        // When the script fails, the array and the count stay, so the export can be tried again or
        // cleared.
        if (!b->hasTcl() || b->tcl().evalWords({"jvExportExcel", "0"}) != 0)
            return 0;
        b->tcl().varUnset("jvExportData");
        cells_ = 0;
        return 1;
    }
    // Nothing computed counts as success, and no context is added.
    if (values_.empty())
        return 1;
    JVContext c = eb_->computedContextAdd(ctxName_, values_.data(), (int)values_.size(), scaleA_, scaleB_);
    if (!c)
        return 0;
    values_.clear();
    return 1;
}

void JVAnalysisPack::resultsClear()
{
    values_.clear();
    if (cells_) {
        CEventBase *b = eb_->internal();
        if (b->hasTcl())
            b->tcl().varUnset("jvExportData");
        cells_ = 0;
    }
}
