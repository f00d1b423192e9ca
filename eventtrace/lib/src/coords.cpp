// JVCoords: a cursor over an event base that steps to the nearest matching
// event in time, with its Tcl command.
#include "jvapi.h"

#include <cstring>
#include <map>
#include <tcl.h>

JVCoords::JVCoords()
{
    // The members get defaults but no event base, and move() and dereferencing both check for
    // that.
    init();
}

JVCoords::JVCoords(JVEventBase *eb, double time, const JVContext &ctx, unsigned short type, int contextLock,
                   int eventTypeLock)
{
    // The order matters: init() resets every lock, and contextSet() needs eb_ to turn the context
    // into an index. The final move(1) searches with the locks, time and type set above it.
    init();
    eb_ = eb;
    time_ = time;
    contextSet(ctx);
    eventTypeSet(type);
    ctxLock_ = contextLock;
    typeLock_ = eventTypeLock;
    move(1);
}

JVCoords::JVCoords(JVEventBase *eb, const JVCtxIter &it)
{
    init();
    // Takes the iterator's position as it is, without a search. Both locks are set, so later moves
    // stay within this context and event type.
    eb_ = eb;
    JVEvent e = *it;
    time_ = e.timeStamp();
    contextSet(it.context());
    current_ = it;
    ctxLock_ = 1;
    type_ = (unsigned short)e.type();
    typeLock_ = 1;
}

void JVCoords::init()
{
    eb_ = nullptr;
    time_ = 0.0;
    type_ = JV_EV_SEARCH_KEY;
    objectId_ = -1;
    ctxLock_ = typeLock_ = objLock_ = 0;
}

void JVCoords::contextSet(const JVContext &ctx)
{
    // Index 0 is the fallback when there is no event base or the lookup gives a negative index.
    ctxIndex_ = 0;
    if (!eb_)
        return;
    int i = eb_->internal()->contextIndex(ctx.internal());
    if (i >= 0)
        ctxIndex_ = (unsigned)i;
}

int JVCoords::timeSet(double t)
{
    // The new time stays in place even when the search finds nothing and returns 0; current_ then
    // still refers to the earlier event.
    time_ = t;
    return move(1);
}

std::string JVCoords::contextName() const
{
    JVContext c = current_.context();
    return !c ? std::string("unknown") : c.name();
}

JVCtxIter JVCoords::operator*() const
{
    if (!eb_ || ctxIndex_ >= eb_->size())
        return JVCtxIter();
    return JVCtxIter((*eb_)[ctxIndex_], current_.index());
}

bool JVCoords::eventMatch(const JVCtxIter &it) const
{
    JVEvent e = *it;
    // This test comes before the locks, so a type lock on one of these types matches nothing.
    if ((e.type() >= 52 && e.type() <= 56) || e.type() == JV_EV_STATE)
        return false;
    if (typeLock_ && e.type() != type_)
        return false;
    if (objLock_) {
        // Which parameter holds the object id depends on the event type. The range check must come
        // before params() is indexed, and a type without a usable parameter cannot match.
        int p = eb_->objectIdParamNum((unsigned short)e.type());
        if (p < 0 || p >= JV_MAX_PARAMS || e.params()[p] != (unsigned)objectId_)
            return false;
    }
    return true;
}

// Index of the first event at or after t.
static unsigned long lowerBound(const JVContext &c, double t)
{
    // Binary search that relies on events being in time order. With times 10, 20, 20, 30 and t =
    // 20 it returns 1, the first of the equal pair; if all events are earlier it returns c.size().
    unsigned long lo = 0, hi = c.size();
    while (lo < hi) {
        unsigned long mid = lo + (hi - lo) / 2;
        if (c[mid].timeStamp() < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int JVCoords::eventFind(const JVEBIter &from, const JVEBIter &to, int direction)
{
    if (!eb_)
        return 0;
    const bool fwd = direction >= 1;
    const double T = time_;
    double best = fwd ? eb_->endTime() - T : T - eb_->startTime();
    bool found = false;
    JVCtxIter bestIt;
    // One step of the walk through a context: true when the walk stops
    // there (a nearer match is no longer possible, or this one matched).
    auto consider = [&](const JVCtxIter &it, double d) {
        // Distances grow along a walk, so once one reaches best, the rest of this context cannot
        // win. Equality stops too, so on a tie the context visited first keeps the match. Until
        // something is found, best is not consulted.
        if (found && d >= best)
            return true;
        if (!eventMatch(it))
            return false;
        best = d;
        bestIt = it;
        found = true;
        return true;
    };
    for (JVEBIter ci = from; ci < to; ++ci) {
        JVContext c = *ci;
        unsigned long n = c.size();
        // Must precede the c[n - 1] reads below, because n is unsigned and 0 - 1 would wrap.
        if (n == 0)
            continue;
        if (fwd) {
            if (T > c[n - 1].timeStamp())
                continue;
            for (JVCtxIter it = c.findEventByTime(T); it.index() < n; ++it)
                if (consider(it, (*it).timeStamp() - T))
                    break;
        } else {
            // Going backward, only events strictly before T count, so a context that starts at or
            // after T has nothing to offer.
            if (T <= c[0].timeStamp())
                continue;
            // The first event is known to be before T, so lowerBound() returns at least 1 and the
            // subtraction cannot wrap. With times 10, 20, 20, 30, T = 20 gives start 0 and T = 35
            // gives start 3.
            unsigned long start = c[n - 1].timeStamp() < T ? n - 1 : lowerBound(c, T) - 1;
            // The index is signed so that the loop can end by passing below zero.
            for (long i = (long)start; i >= 0; i--) {
                JVCtxIter it(c, (unsigned long)i);
                if (consider(it, T - (*it).timeStamp()))
                    break;
            }
        }
    }
    // A failed search leaves before any member changes, so the cursor keeps its position.
    if (!found)
        return 0;
    // The context index follows the match even when unlocked, since operator* and a later context
    // lock both use it.
    contextSet(bestIt.context());
    current_ = bestIt;
    time_ = (*bestIt).timeStamp();
    return 1;
}

int JVCoords::move(int direction)
{
    // A direction of 1 or more searches forward, anything else backward. Returns 1 when an event
    // was found, otherwise 0.
    if (!eb_)
        return 0;
    if (ctxLock_) {
        // A context lock narrows the search to a range of one context; otherwise all contexts
        // compete for the nearest match.
        JVEBIter b = eb_->begin() + (int)ctxIndex_;
        return eventFind(b, b + 1, direction);
    }
    return eventFind(eb_->begin(), eb_->end(), direction);
}

// ---------------------------------------------------------------------------
// Registry and Tcl command

namespace {
struct CoordsEntry {
    JVCoords *coords;
    std::string baseHandle;    // handles are never reused: tells a dead base
};
std::map<std::string, CoordsEntry> &registry()
{
    // Built on first use, so it does not depend on the initialization order of other static
    // objects.
    static std::map<std::string, CoordsEntry> m;
    return m;
}
int coordsCounter = 0;

int result(Tcl_Interp *interp, const std::string &t, int code = TCL_OK)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(t.c_str(), (int)t.size()));
    return code;
}
}  // namespace

JVCoords *jvCoordsFromHandle(const std::string &handle)
{
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second.coords;
}

std::string jvCoordsRegister(JVCoords *c)
{
    // The counter only goes up, giving jvco1, jvco2 and so on. The base's handle is recorded now,
    // for the command handler to check later.
    std::string h = "jvco" + std::to_string(++coordsCounter);
    registry()[h] = CoordsEntry{c, JVEventBase::handleFromPtr(c->eventBase())};
    return h;
}

int JVCoords::tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[])
{
    // The client data must point to a string holding the cursor's handle, and that string has to
    // live as long as the command can be called.
    const std::string &handle = *(const std::string *)cd;
    auto entry = registry().find(handle);
    if (entry == registry().end())
        return result(interp, "invalid coords handle", TCL_ERROR);
    JVCoords *c = entry->second.coords;
    if (argc < 2)
        return result(interp, "usage: requires at least one arg", TCL_ERROR);
    std::string sub = argv[1];
    // Handled ahead of the event base check, so a cursor can still be destroyed after its base is
    // gone.
    if (sub == "destroy") {
        Tcl_DeleteCommand(interp, argv[0]);
        return result(interp, "");
    }
    // Every subcommand below may use the event base, so the handle must still lead to the same
    // pointer the cursor holds.
    if (JVEventBase::ptrFromHandle(entry->second.baseHandle) != c->eventBase())
        return result(interp, "the cursor's event base no longer exists", TCL_ERROR);
    try {
        if (sub == "++")
            return result(interp, std::to_string(c->move(1)));
        if (sub == "--")
            return result(interp, std::to_string(c->move(-1)));
        if (sub == "*") {
            JVCtxIter it = **c;
            if (!it)
                return result(interp, "invalid coords deref!", TCL_ERROR);
            // The format is used only when the command has exactly four words; otherwise fmt is
            // null.
            const char *fmt = (argc == 4 && strcmp(argv[2], "-format") == 0) ? argv[3] : nullptr;
            return result(interp, c->eventBase()->eventAsString(it, fmt));
        }
        if (sub == "timeSet") {
            if (argc < 3)
                return result(interp, "usage: c timeSet time", TCL_ERROR);
            double t = 0.0;
            sscanf(argv[2], "%lf", &t);
            c->timeSet(t);
            return result(interp, "");
        }
        if (sub == "contextName")
            return result(interp, c->contextName());
        if (sub == "contextLock") {
            if (argc < 3)
                return result(interp, "usage: c contextLock 0|1 ?name?", TCL_ERROR);
            c->contextLock(atoi(argv[2]));
            if (argc > 3)
                c->contextSet(c->eventBase()->ctxFromName(argv[3]));
            return result(interp, "");
        }
        if (sub == "eventTypeLock") {
            if (argc < 3)
                return result(interp, "usage: c eventTypeLock 0|1 ?type?", TCL_ERROR);
            c->eventTypeLock(atoi(argv[2]));
            // The type is given as a number, not a name.
            if (argc > 3)
                c->eventTypeSet((unsigned short)atoi(argv[3]));
            return result(interp, "");
        }
    } catch (const jv_error &e) {
        // Turns the library's exception into an ordinary Tcl error, so it does not unwind through
        // the interpreter's C code.
        return result(interp, e.message(), TCL_ERROR);
    }
    return result(interp, "unknown command " + sub, TCL_ERROR);
}
