// Public handles: events, contexts and their iterators, and their Tcl
// commands.
#include "jvapi.h"

#include <cstring>
#include <tcl.h>

// ---------------------------------------------------------------------------
// JVEvent

JVEvent::JVEvent()
{
    // The other constructors delegate here, so slots from nParams_ upward keep JV_NO_VALUE after
    // an event is copied in.
    std::fill(params_, params_ + JV_MAX_PARAMS, JV_NO_VALUE);
}

JVEvent::JVEvent(double time) : JVEvent()
{
    time_ = time;
}

// Copies the event's fields, so later reads of them don't go back to the context. base_ alone
// still refers to the base, and name() and isContextSwitch() look things up through it. ctx must
// not be null.
JVEvent::JVEvent(const CContext *ctx, unsigned long index) : JVEvent()
{
    CEvent e;
    ctx->eventGet(index, &e);
    type_ = e.type;
    time_ = e.time;
    nParams_ = e.nParams;
    state_ = e.state;
    base_ = ctx->base();
    std::copy(e.params, e.params + nParams_, params_);
}

unsigned JVEvent::param(unsigned i) const
{
    // With nParams_ 2, indices 0 and 1 pass and 2 throws.
    if (i >= nParams_)
        throw jv_error("JVEvent::param()", JV_ERR_RANGE, i);
    return params_[i];
}

std::string JVEvent::name() const
{
    EventFormat f;
    if (!base_ || !base_->eventDictLookup((unsigned short)type_, &f))
        return "UNKNOWN";
    return f.name;
}

// Parameter 0 holds the unique id of the context switched to, so an event without parameters
// counts as no switch. *other is written only when the result is 1, and may be null.
int JVEvent::isContextSwitch(JVContext *other) const
{
    if (!base_ || !base_->isCtxSwitchEvent((unsigned short)type_) || nParams_ == 0)
        return 0;
    if (other)
        *other = JVContext(base_->contextFromUniqueId(params_[0]));
    return 1;
}

// ---------------------------------------------------------------------------
// JVContext

unsigned long JVContext::size() const { return ctx_ ? ctx_->size() : 0; }

JVEvent JVContext::operator[](unsigned long i) const
{
    // size() is 0 for a handle without a context, so this test also keeps a null ctx_ from being
    // dereferenced below.
    if (i >= size())
        throw jv_error("JVContext::operator[]", JV_ERR_RANGE, (unsigned)i);
    return JVEvent(ctx_, i);
}

JVCtxIter JVContext::operator()(unsigned long i) const
{
    if (i >= size())
        throw jv_error("JVContext::operator()", JV_ERR_RANGE, (unsigned)i);
    return JVCtxIter(ctx_, i);
}

JVCtxIter JVContext::findEventByTime(double time) const
{
    return JVCtxIter(ctx_, ctx_ ? ctx_->findEventByTime(time) : 0);
}

std::string JVContext::name() const { return ctx_ ? ctx_->name : std::string(); }
unsigned JVContext::taskId() const { return ctx_ ? ctx_->taskId : 0; }
int JVContext::priority() const { return ctx_ ? ctx_->priority : 0; }
int JVContext::cpuId() const { return ctx_ ? ctx_->processor : 0; }
int JVContext::processorNumber() const { return ctx_ ? ctx_->logIndex : 0; }
unsigned JVContext::uniqueId() const { return ctx_ ? ctx_->uniqueId() : 0; }
JVEventBase *JVContext::eventBase() const { return ctx_ ? ctx_->base()->owner() : nullptr; }

// Returns 0 on success and 1 on failure. The command goes into the base's own interpreter,
// whatever the first argument is, and holds ctx_ as client data, so the context must outlive it.
int JVContext::tclCmdCreate(Tcl_Interp *, const std::string &name)
{
    JVEventBase *eb = eventBase();
    // eventBase() is null when ctx_ is, so ctx_ can be dereferenced after this check.
    if (!eb || !ctx_->base()->hasTcl())
        return 1;
    return ctx_->base()->tcl().commandCreate(name, &JVContext::tclCmdHandler, ctx_) ? 0 : 1;
}

// Starts one event before the one found for from, so that q learns what held when the interval
// opened. If from finds index 5 and to finds 8, startIndex is 5, queryStart() gets event 4, and
// queryEvent() gets events 4 to 7.
void JVContext::query(JVQuery &q, double from, double to) const
{
    if (from == to || !ctx_)
        return;
    JVCtxIter a = findEventByTime(from), b = findEventByTime(to);
    q.startIndex = a.index();
    q.endIndex = b.index();
    if (a.index() > 0)
        --a;
    if (!a) {
        q.queryEnd(to);
        return;
    }
    q.queryStart(from, *a);
    // The bound is tested after the step, so the first event is delivered even when both ends find
    // the same index.
    for (;;) {
        q.currentIndex = a.index();
        JVEvent e = *a;
        if (!q.queryEvent(e.timeStamp(), &e))
            break;
        ++a;
        if (a.index() >= b.index() || !a)
            break;
    }
    // Runs after an early stop by q too; the null event marks the end of the interval.
    q.queryEvent(to, nullptr);
    q.queryEnd(to);
}

std::ostream &operator<<(std::ostream &os, const JVCtxIter &it)
{
    CContext *c = it.context().internal();
    return os << (const void *)c << " " << (c ? c->name : std::string()) << " " << it.index() << "\n";
}

JVContext JVEBIter::operator*() const
{
    return JVContext(&(*base_)[index_]);
}

// ---------------------------------------------------------------------------
// Tcl command of a context

static int setResult(Tcl_Interp *interp, const std::string &text, int code = TCL_OK)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), (int)text.size()));
    return code;
}

// The attribute sits on a separate declaration because GCC rejects it in this position on a
// definition.
static std::string printf1(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static std::string printf1(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 511 characters and still terminated.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

int JVContext::tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[])
{
    CContext *ctx = (CContext *)cd;
    if (argc < 2)
        return setResult(interp, "usage: requires at least one arg", TCL_ERROR);
    std::string sub = argv[1];
    if (sub == "taskId")
        return setResult(interp, printf1("0x%.8x", ctx->taskId));
    if (sub == "priority")
        return setResult(interp, printf1("%d", ctx->priority));
    if (sub == "index") {
        if (argc < 3)
            return setResult(interp, printf1("usage: %s index time ?word? ?varName?", argv[0]), TCL_ERROR);
        double t = 0.0;
        sscanf(argv[2], "%lf", &t);
        std::string r = printf1("%d", (int)ctx->findEventByTime(t));
        // Tcl has already left its message in the interpreter, so setResult() must not overwrite
        // it. The variable is set only in the full form, as in "index 1.5 w v", where argc is 5
        // and v receives the index.
        if (argc == 5 && !Tcl_SetVar(interp, argv[4], r.c_str(), TCL_LEAVE_ERR_MSG))
            return TCL_ERROR;
        return setResult(interp, r);
    }
    if (sub == "events")
        return setResult(interp, printf1("%u", (unsigned)ctx->size()));
    if (isdigit((unsigned char)sub[0])) {
        unsigned long n = strtoul(sub.c_str(), nullptr, 10);
        if (n >= ctx->size())
            return setResult(interp, printf1("invalid index %lu", n), TCL_ERROR);
        CEvent e;
        // The exception becomes a Tcl error here, as it must not unwind through Tcl's C frames.
        try {
            ctx->eventGet(n, &e);
        } catch (const jv_error &err) {
            return setResult(interp, err.message(), TCL_ERROR);
        }
        const char *fmt = (argc == 4 && strcmp(argv[2], "-format") == 0) ? argv[3] : nullptr;
        return setResult(interp, ctx->base()->eventAsString(e.type, e.time, e.state, e.params, fmt, 0));
    }
    return setResult(interp, printf1("unknown command %s", argv[1]), TCL_ERROR);
}
