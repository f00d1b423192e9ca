// Public handles of the event-trace library: event bases, contexts, events,
// cursors and analysis packs. Tools and analysis packs use only these.
#pragma once

#include "jvcore.h"

#include <atomic>
#include <list>
#include <ostream>
#include <string>
#include <vector>

class JVContext;
class JVCtxIter;
class JvContextCommands;

class JVEvent {
public:
    JVEvent();
    JVEvent(const CContext *ctx, unsigned long index);
    explicit JVEvent(double time);
    unsigned type() const { return type_; }
    double timeStamp() const { return time_; }
    unsigned numParams() const { return nParams_; }
    unsigned state() const { return state_; }
    const unsigned *params() const { return params_; }
    unsigned param(unsigned i) const;
    std::string name() const;
    int isContextSwitch(JVContext *other) const;
    bool operator<(const JVEvent &o) const { return time_ < o.time_; }
    bool operator==(const JVEvent &o) const { return time_ == o.time_; }

private:
    unsigned type_ = JV_EV_SEARCH_KEY;
    double time_ = 0.0;
    unsigned nParams_ = 0;
    unsigned state_ = 0;
    const CEventBase *base_ = nullptr;
    unsigned params_[JV_MAX_PARAMS];
};

class JVQuery {
public:
    virtual ~JVQuery() {}
    virtual void queryStart(double time, const JVEvent &event) = 0;
    virtual int queryEvent(double time, const JVEvent *event) = 0;
    virtual void queryEnd(double time) = 0;
    unsigned long startIndex = 0, endIndex = 0, currentIndex = 0;
};

class JVContext {
public:
    JVContext(CContext *ctx = nullptr) : ctx_(ctx) {}
    unsigned long size() const;
    JVEvent operator[](unsigned long i) const;
    JVCtxIter operator()(unsigned long i) const;
    JVCtxIter findEventByTime(double time) const;
    std::string name() const;
    unsigned taskId() const;
    int priority() const;
    int cpuId() const;
    int processorNumber() const;
    unsigned uniqueId() const;
    bool isInterrupt() const { return priority() < 0; }
    bool isIdle() const { return taskId() == 0xffffffffu; }
    JVEventBase *eventBase() const;
    bool operator!() const { return ctx_ == nullptr; }
    bool operator==(const JVContext &o) const { return ctx_ == o.ctx_; }
    int tclCmdCreate(Tcl_Interp *interp, const std::string &name);
    void query(JVQuery &q, double from, double to) const;
    CContext *internal() const { return ctx_; }
    static int tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[]);

private:
    CContext *ctx_;
};

class JVCtxIter {
public:
    JVCtxIter(CContext *ctx = nullptr, unsigned long index = 0) : ctx_(ctx), index_(index) {}
    JVCtxIter(const JVContext &ctx, unsigned long index) : ctx_(ctx.internal()), index_(index) {}
    JVEvent operator*() const { return JVEvent(ctx_, index_); }
    JVContext context() const { return JVContext(ctx_); }
    unsigned long index() const { return index_; }
    JVCtxIter &operator++() { ++index_; return *this; }
    JVCtxIter operator++(int) { JVCtxIter t = *this; ++index_; return t; }
    JVCtxIter &operator--() { --index_; return *this; }
    JVCtxIter operator--(int) { JVCtxIter t = *this; --index_; return t; }
    JVCtxIter &operator+=(long n) { index_ += n; return *this; }
    JVCtxIter &operator-=(long n) { index_ -= n; return *this; }
    JVCtxIter operator+(long n) const { return JVCtxIter(ctx_, index_ + n); }
    JVCtxIter operator-(long n) const { return JVCtxIter(ctx_, index_ - n); }
    long operator-(const JVCtxIter &o) const { return (long)index_ - (long)o.index_; }
    bool operator==(const JVCtxIter &o) const { return ctx_ == o.ctx_ && index_ == o.index_; }
    bool operator!=(const JVCtxIter &o) const { return !(*this == o); }
    bool operator<(const JVCtxIter &o) const { return ctx_ == o.ctx_ && index_ < o.index_; }
    operator int() const { return ctx_ && index_ < ctx_->size(); }

private:
    CContext *ctx_;
    unsigned long index_;
};
std::ostream &operator<<(std::ostream &, const JVCtxIter &);

class JVEventBase;
class JVEBIter {
public:
    JVEBIter(const CEventBase *base = nullptr, unsigned index = 0) : base_(base), index_(index) {}
    JVContext operator*() const;
    unsigned index() const { return index_; }
    JVEBIter &operator++() { ++index_; return *this; }
    JVEBIter operator++(int) { JVEBIter t = *this; ++index_; return t; }
    JVEBIter &operator--() { --index_; return *this; }
    JVEBIter operator--(int) { JVEBIter t = *this; --index_; return t; }
    JVEBIter &operator+=(int n) { index_ += n; return *this; }
    JVEBIter &operator-=(int n) { index_ -= n; return *this; }
    JVEBIter operator+(int n) const { return JVEBIter(base_, index_ + n); }
    JVEBIter operator-(int n) const { return JVEBIter(base_, index_ - n); }
    int operator-(const JVEBIter &o) const { return (int)index_ - (int)o.index_; }
    bool operator<(const JVEBIter &o) const { return index_ < o.index_; }
    bool operator==(const JVEBIter &o) const { return base_ == o.base_ && index_ == o.index_; }
    bool operator!=(const JVEBIter &o) const { return !(*this == o); }

private:
    const CEventBase *base_;
    unsigned index_;
};

typedef int (*JvProgressFn)(void *userData, long bytesRead, long fileSize);

class JVEventBase {
public:
    struct event_value {
        double time;
        int value;
    };

    explicit JVEventBase(Tcl_Interp *interp = nullptr);
    ~JVEventBase();
    JVEventBase(const JVEventBase &) = delete;
    JVEventBase &operator=(const JVEventBase &) = delete;

    static JVEventBase *ptrFromHandle(const std::string &handle);
    static std::string handleFromPtr(const JVEventBase *eb);

    std::string name() const { return source_; }
    size_t size() const { return base_->size(); }
    unsigned long numEvents() const { return base_->numEvents(); }
    bool operator!() const { return base_->numEvents() == 0; }
    double startTime() const { return base_->startTime(); }
    double endTime() const { return base_->endTime(); }
    double secsPerTick() const { return base_->secsPerTick(); }
    uint32_t thinMode() const { return base_->thinMode(); }
    Tcl_Interp *tclInterp() const { return base_->interp(); }
    JVContext operator[](unsigned i) const { return JVContext(&(*base_)[i]); }
    JVContext contextFromUniqueId(unsigned id) const { return JVContext(base_->contextFromUniqueId(id)); }
    int objectIdParamNum(unsigned short type) const { return base_->objectIdParamNum(type); }
    void setVerbosity(int level) { base_->verbositySet(level); }
    JVEBIter begin() const { return JVEBIter(base_.get(), 0); }
    JVEBIter end() const { return JVEBIter(base_.get(), (unsigned)base_->size()); }
    const std::string &tclCommandName() const { return cmdName_; }
    JVContext ctxFromName(const std::string &name) const;
    std::string eventName(const JVEvent &e) const;
    const char *eventAsString(const JVCtxIter &it, const char *format = nullptr) const;
    std::string eventApplyTclCmd(const JVCtxIter &it, const std::string &command);
    void printOn(std::ostream &os, int verbosity) const;
    int collections() const { return collections_; }
    // What the loads found amiss without failing, such as "log cut short at
    // byte N: the last record is incomplete"; "" when nothing.
    const std::string &warning() const { return base_->warning(); }
    CEventBase *internal() const { return base_.get(); }
    // Replaces the Tcl link used while logs load (see JvTclLink).
    void tclLinkSet(JvTclLink *link);

    // `progress` is called at each hundredth of the file read. While a
    // parallel load runs, a callback that looks at the base gets it paused
    // (the chunks stored so far, the storing waiting until it returns);
    // one that only shows the counts passes `progressSeesBase` false, and
    // the storing goes on meanwhile.
    int load(const std::string &fileName, JvProgressFn progress = nullptr, void *userData = nullptr,
             FILE *dumpFile = nullptr, bool progressSeesBase = true);
    int loadSingleFile(const std::string &fileName, int index, JvProgressFn progress, void *userData,
                       FILE *dumpFile, bool progressSeesBase = true);
    void beginCollection(int socket);
    int readEventData(int socket);
    // The target's urgent end marker is pending on the socket: take it.
    void handleException(int socket);
    void endCollection(int descriptor);
    int saveAs(const std::string &path);
    const char *capturePath() const { return capture_; }

    JVContext computedContextAdd(const std::string &name, const event_value *values, int count,
                                 int endParam1, int endParam2);
    int tclCmdCreate(Tcl_Interp *interp, const std::string &name);
    static int tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[]);

private:
    std::string uniqueCommandName(long n);
    void commandsDelete();
    std::unique_ptr<CEventBase> base_;
    std::string cmdName_;
    // The names the base's own command was made under (one a
    // tclCmdCreate). The commands of its contexts are those names, a full
    // stop and a context's name, made when a script first names one (a log
    // may make hundreds of thousands of contexts).
    std::vector<std::string> commands_;
    std::shared_ptr<JvContextCommands> contextCommands_;
    std::string source_;
    char capture_[1024];
    int collections_ = 0;
    int sourceLogs_ = 0;    // logs whose bytes make up the base (0, 1 or more)
    std::string handle_;
};

class JVCoords {
public:
    JVCoords();
    JVCoords(JVEventBase *eb, double time, const JVContext &ctx, unsigned short type, int contextLock,
             int eventTypeLock);
    JVCoords(JVEventBase *eb, const JVCtxIter &it);
    static JVContext anyContext() { return JVContext(); }
    static unsigned short anyEvent() { return JV_EV_SEARCH_KEY; }
    static int anyObject() { return -1; }
    void init();
    int move(int direction);
    int eventFind(const JVEBIter &from, const JVEBIter &to, int direction);
    bool eventMatch(const JVCtxIter &it) const;
    int timeSet(double t);
    void contextSet(const JVContext &ctx);
    void eventTypeSet(unsigned short t) { type_ = t; }
    void objectIdSet(int id) { objectId_ = id; }
    void contextLock(int on) { ctxLock_ = on; }
    void eventTypeLock(int on) { typeLock_ = on; }
    void objectIdLock(int on) { objLock_ = on; }
    std::string contextName() const;
    JVCtxIter operator*() const;
    double time() const { return time_; }
    unsigned contextIndex() const { return ctxIndex_; }
    JVEventBase *eventBase() const { return eb_; }
    static int tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[]);

private:
    JVEventBase *eb_ = nullptr;
    unsigned ctxIndex_ = 0;
    JVCtxIter current_;
    unsigned short type_ = JV_EV_SEARCH_KEY;
    double time_ = 0.0;
    int objectId_ = -1;
    int ctxLock_ = 0, typeLock_ = 0, objLock_ = 0;
};

// Flags an analysis pack's init answers.
enum JvPackFlags { JVAP_CELLS = 1, JVAP_ALL_CONTEXTS = 2 };

class JVAnalysisPack {
public:
    typedef const char *(*InitFn)(int *flags);
    typedef int (*BeginFn)(JVEventBase *eb);
    typedef int (*PerformFn)(JVAnalysisPack *pack);
    typedef int (*EndFn)();

    explicit JVAnalysisPack(JVEventBase *eb);
    JVAnalysisPack(const JVAnalysisPack &o);
    JVAnalysisPack &operator=(const JVAnalysisPack &o);
    int analysisPackLoad(const std::string &path);
    std::string resultCtxName() const { return ctxName_; }
    std::string niceName() const { return niceName_; }
    int flags() const { return flags_; }
    JVEventBase *eventBase() const { return eb_; }
    double currentTime() const { return now_; }
    int numResults() const { return (flags_ & JVAP_CELLS) ? cells_ : (int)values_.size(); }
    int perform(double from, double to, const std::list<JVContext> &contexts);
    int nextEvent(JVEvent *event);
    int cellAdd(const std::string &label, const std::string &value);
    int eventValueAdd(double time, int value);
    int resultScaleSet(int a, int b);
    int resultsExport();
    // Forgets what a run produced (a run that was stopped part-way).
    void resultsClear();
    // For a run that another thread watches: once *stop is set the run
    // sees no more events, and *now follows currentTime(). Null: neither.
    void runControl(std::atomic<bool> *stop, std::atomic<double> *now)
    {
        stop_ = stop;
        nowOut_ = now;
    }

private:
    std::atomic<bool> *stop_ = nullptr;
    std::atomic<double> *nowOut_ = nullptr;
    InitFn init_ = nullptr;
    BeginFn begin_ = nullptr;
    PerformFn perform_ = nullptr;
    EndFn end_ = nullptr;
    std::string ctxName_, niceName_;
    JVEventBase *eb_;
    std::vector<JVEventBase::event_value> values_;
    std::vector<JVContext> contexts_;
    std::vector<JVCtxIter> pos_;
    // the event at each merge position, read when the position moved there
    struct Head {
        JVEvent event;
        bool live = false;
    };
    static Head headAt(const JVCtxIter &at);
    std::vector<Head> heads_;
    double now_ = 0.0, endTime_ = 0.0;
    int flags_ = 0;
    int cells_ = 0;
    int scaleA_ = 0, scaleB_ = 0;
};

// Tcl package entry and its commands.
extern "C" int Jvapi_Init(Tcl_Interp *interp);
int jvCommandsAdd(Tcl_Interp *interp);
// The cursor registered under a "jvco%d" handle, or null.
JVCoords *jvCoordsFromHandle(const std::string &handle);
