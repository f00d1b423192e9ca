// The analysis-pack host: loads a pack by path, feeds it the events of the
// chosen contexts in time order and exports what it computed.
#include "jvapi.h"

#include <dlfcn.h>

JVAnalysisPack::JVAnalysisPack(JVEventBase *eb) : eb_(eb) {}

JVAnalysisPack::JVAnalysisPack(const JVAnalysisPack &o)
    : init_(o.init_), begin_(o.begin_), perform_(o.perform_), end_(o.end_), ctxName_(o.ctxName_),
      niceName_(o.niceName_), eb_(o.eb_), contexts_(o.contexts_), pos_(o.pos_), now_(o.now_),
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

int JVAnalysisPack::perform(double from, double to, const std::list<JVContext> &contexts)
{
    if (!perform_)
        return 0;
    now_ = from;
    endTime_ = to;
    contexts_.assign(contexts.begin(), contexts.end());
    pos_.clear();
    for (const JVContext &c : contexts_)
        pos_.push_back(c.findEventByTime(from));
    begin_(eb_);
    int r = perform_(this);
    end_();
    return r;
}

int JVAnalysisPack::nextEvent(JVEvent *event)
{
    long best = -1;
    JVEvent bestEvent;
    for (size_t i = 0; i < pos_.size(); i++) {
        if (!pos_[i])
            continue;
        JVEvent e = *pos_[i];
        if (e.timeStamp() < now_)
            continue;
        if (best < 0 || e.timeStamp() < bestEvent.timeStamp()) {
            best = (long)i;
            bestEvent = e;
        }
    }
    if (best < 0 || bestEvent.timeStamp() > endTime_)
        return 0;
    *event = bestEvent;
    ++pos_[best];
    now_ = bestEvent.timeStamp();
    return 1;
}

int JVAnalysisPack::cellAdd(const std::string &label, const std::string &value)
{
    if (!(flags_ & JVAP_CELLS))
        return 0;
    CEventBase *b = eb_->internal();
    if (!b->hasTcl() || !b->tcl().arraySet("jvExportData", label.c_str(), value))
        return 0;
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
        if (!b->hasTcl() || b->tcl().evalWords({"jvExportExcel", "0"}) != 0)
            return 0;
        b->tcl().varUnset("jvExportData");
        cells_ = 0;
        return 1;
    }
    if (values_.empty())
        return 1;
    JVContext c = eb_->computedContextAdd(ctxName_, values_.data(), (int)values_.size(), scaleA_, scaleB_);
    if (!c)
        return 0;
    values_.clear();
    return 1;
}
