// The call animation of an object canvas and its on-screen call stack.
#include "navdisplay/animation.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>

#include <algorithm>

namespace {

// Keeps the stack of calls in progress and draws it as arrows, filter marks and state patterns on
// the canvas. A live call goes through displaymsg, which pushes an entry and draws it; its return
// goes through retmsg, which finds the entry by thread, takes the drawing back and erases the
// entry. create_stack fills the same stack from the database's recorded threads. The remaining
// methods walk call_stack to erase, recount or redraw after objects move, hide or go. Arrow and
// self-call counts live in the display objects, so they must change in step with the stack.
const char kSource[] = "vizodisp";

struct Offsets {
    int ox = 0, oy = 0, sx = 0, sy = 0;
};

// A snapshot of the canvas's four drawing offsets. It goes stale when the canvas scrolls, which is
// why retmsg takes a new one after bring_into_view.
Offsets offsetsOf(const AnimationCanvas &c)
{
    Offsets o;
    c.offsets(&o.ox, &o.oy, &o.sx, &o.sy);
    return o;
}

// The thread record of a message (made locally for an id not seen yet).
ApdThread *threadOf(Sp<ApdThread> &handle)
{
    // An id of 0 gives null without the handle being dereferenced, so callers test the result
    // before asking whether the thread is included.
    return handle.id() ? handle.operator->() : nullptr;
}

// The order of the arguments matters: the direction runs from the caller to the callee. It depends
// on the objects' current positions only, not on the canvas offsets, so it stays valid across a
// scroll.
int directionOf(const DisplayObject *from, const DisplayObject *to)
{
    return arrows::direction(from->x, from->y, to->x, to->y);
}

// The same direction at the positions before a move. remapangle needs it to take an arrow back
// under the direction it was added with.
int oldDirectionOf(const DisplayObject *from, const DisplayObject *to)
{
    return arrows::direction(from->old_x, from->old_y, to->old_x, to->old_y);
}

// The two ends of a call between shown places: the caller's arrow points
// at the callee, or at the filter when the callee is hidden, and the
// callee's comes from the caller or from the filter. A hidden end has none.
void addCallerEnd(DisplayObject *caller, DisplayObject *callee, int d, const Offsets &o, ArrowSink *sink,
                  int no_draw)
{
    if (!caller->not_hidden())
        return;
    if (callee->not_hidden())
        caller->addoutarrow(d, o.ox, o.oy, o.sx, o.sy, sink, no_draw);
    else
        caller->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, no_draw, 0);
}

// Both objects must be non-null, since each is asked whether it is hidden. displaymsg passes
// no_draw as 0 to draw at once; recount passes 1 and draws when all entries are counted.
void addCalleeEnd(DisplayObject *caller, DisplayObject *callee, int d, const Offsets &o, ArrowSink *sink,
                  int no_draw)
{
    if (!callee->not_hidden())
        return;
    if (caller->not_hidden())
        callee->addinarrow(d, o.ox, o.oy, o.sx, o.sy, sink, no_draw);
    else
        callee->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, no_draw, 0);
}

// A filter mark taken back where it was last drawn and drawn again at the
// object's place now.
void remark(DisplayObject *d, bool into, const Offsets &o, ArrowSink *sink, int no_draw)
{
    // The removal goes before the addition, and no_draw reaches only the addition.
    if (into) {
        d->delintofilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 1);
        d->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, no_draw, 0);
    } else {
        d->deloutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 1);
        d->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, no_draw, 0);
    }
}

// Brackets a drawing so that every way out closes what was opened.
class Drawing {
public:
    // displaymsg and retmsg create this after their first checks, so a message that is ignored
    // opens no drawing. Copying is deleted because a second destructor would call end_drawing
    // twice for one begin_drawing.
    explicit Drawing(AnimationCanvas &c) : c_(c) { c_.begin_drawing(); }
    ~Drawing() { c_.end_drawing(); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

private:
    AnimationCanvas &c_;
};

}  // namespace

// Resolves both ends to display objects now and stores the pointers; an end the canvas does not
// know stays null. The reference returned points into the vector, so it is good only until the
// next push or erase.
StackObject &CallAnimation::push(ApdCallMessage *call)
{
    StackObject e;
    Sp<ApdObject> &sender = call->sender(), &receiver = call->receiver();
    e.source = canvas_.animated_object(sender.id());
    e.destination = canvas_.animated_object(receiver.id());
    // Asked after the objects are looked up, because the object found, possibly null, is passed
    // along with its id and type.
    e.source_constructor = canvas_.has_constructor(sender.id(), sender.type(), e.source);
    e.destination_constructor = canvas_.has_constructor(receiver.id(), receiver.type(), e.destination);
    e.thread = call->thread().id();
    e.call = call->id();
    call_stack.push_back(e);
    return call_stack.back();
}

// Handles a live call: an excluded thread, or one the canvas does not show, leaves no entry.
// Otherwise the entry is pushed first and the drawing depends on which ends are known: the same
// object twice, two objects, or a single one that gets a filter mark.
void CallAnimation::displaymsg(ApdCallMessage *call)
{
    if (!call)
        return;
    ApdThread *thread = threadOf(call->thread());
    if (!thread || !thread->included())
        return;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!canvas_.show_this_thread(db ? db->find_thread(thread->id()) : nullptr))
        return;
    Drawing drawing(canvas_);
    StackObject &e = push(call);
    DisplayObject *caller = e.source, *callee = e.destination;
    ArrowSink *sink = canvas_.arrow_sink();
    // Tested before the two-object case, which a self call would match too. The check for a
    // non-null caller keeps two unknown ends, equal as null pointers, from passing as a self call.
    if (caller && caller == callee) {
        selfsend(caller);
        canvas_.add_message(caller, call);
        ++caller->self_calls;
    } else if (caller && callee) {
        int d = directionOf(caller, callee);
        canvas_.bring_into_view(caller);
        // An object with self calls in progress keeps its self highlight; the active pattern is
        // drawn only while that count is 0.
        if (caller->self_calls == 0)
            canvas_.draw_pattern(caller, StatePattern::active);
        Offsets o = offsetsOf(canvas_);
        addCallerEnd(caller, callee, d, o, sink, 0);
        // A hidden callee gets no message, no arrow and no scrolling; the caller's filter mark
        // drawn above is all that shows of the call.
        if (callee->not_hidden()) {
            canvas_.add_message(callee, call);
            addCalleeEnd(caller, callee, d, o, sink, 0);
            canvas_.bring_into_view(callee);
            canvas_.update_window();
            canvas_.draw_pattern(callee, StatePattern::active);
        }
    } else if (callee) {
        canvas_.bring_into_view(callee);
        if (callee->self_calls == 0)
            canvas_.draw_pattern(callee, StatePattern::active);
        Offsets o = offsetsOf(canvas_);
        callee->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
        canvas_.add_message(callee, call);
    } else if (caller) {
        canvas_.bring_into_view(caller);
        if (caller->self_calls == 0)
            canvas_.draw_pattern(caller, StatePattern::active);
        Offsets o = offsetsOf(canvas_);
        caller->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
    }
    // Neither drawn: the entry alone, for the return to find.
}

// Undoes what displaymsg did for the innermost call of the returning thread. Threads interleave on
// one stack, so the entry need not be the last: with entries of threads 1, 2, 1, a return on
// thread 2 takes index 1 and leaves the other two in order.
void CallAnimation::retmsg(ApdReturnMessage *ret)
{
    if (!ret)
        return;
    const int n = int(call_stack.size());
    ApdThread *thread = threadOf(ret->thread());
    // Only an empty stack lets the return of an unknown or excluded thread be dropped here. While
    // entries exist the search still runs, so a call pushed before its thread was excluded is
    // taken off.
    if ((!thread || !thread->included()) && n == 0)
        return;
    Drawing drawing(canvas_);
    const long long threadId = ret->thread().id();
    const long long callId = ret->call().id();
    int i = n - 1;
    for (; i >= 0; --i)
        if (call_stack[size_t(i)].thread == threadId)
            break;
    // A copy, so that it stays usable after the erase. Without a match a default entry is used,
    // and the tests of i below keep into and out false and skip the erase.
    StackObject e = i >= 0 ? call_stack[size_t(i)] : StackObject{};
    DisplayObject *caller = e.source, *callee = e.destination;
    ArrowSink *sink = canvas_.arrow_sink();
    const bool into = i >= 0 && e.into_filter(), out = i >= 0 && e.out_of_filter();
    if (into || out) {
        DisplayObject *filtered = into ? callee : caller;
        // The filtered end is not drawn: the entry stays for good.
        if (!filtered)
            return;
        if (into)
            canvas_.remove_message(callee, callId);
        filterreturn(filtered, into);
        // The entry is erased before remove_deleted, so the stack holds no pointer from this call
        // to an object that is about to go.
        if (filtered->deleted_while_active) {
            call_stack.erase(call_stack.begin() + i);
            canvas_.remove_deleted(filtered);
            return;
        }
    } else {
        if (callee)
            canvas_.remove_message(callee, callId);
        if (caller && caller == callee) {
            // Runs while the entry is still on the stack and before the count drops; selfunsend
            // relies on the former to look at the entry below.
            selfunsend(caller);
            --caller->self_calls;
        } else if (caller && callee) {
            int d = directionOf(caller, callee);
            Offsets o = offsetsOf(canvas_);
            if (callee->not_hidden()) {
                if (caller->not_hidden())
                    callee->delinarrow(d, o.ox, o.oy, o.sx, o.sy, sink);
                else
                    callee->delintofilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 1);
                // The highlight goes only with the last arrow: a callee with two calls in progress
                // keeps it after the first of them returns.
                if (!callee->arrows())
                    canvas_.unhighlight(callee);
            }
            if (caller->not_hidden()) {
                canvas_.bring_into_view(caller);
                // Read again because bringing the caller into view may have scrolled the canvas
                // since the callee's arrow was removed.
                o = offsetsOf(canvas_);
                if (callee->not_hidden())
                    caller->deloutarrow(d, o.ox, o.oy, o.sx, o.sy, sink);
                else
                    caller->deloutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 1);
                // Redraws what the caller still has, as other calls may be open, and sets the
                // pattern that fits its remaining arrows and self calls.
                drawarrows(caller);
            }
        }
        if (callee && callee->deleted_while_active) {
            // The entry goes before the object, so that nothing of the
            // stack points at it when it is gone.
            if (i >= 0)
                call_stack.erase(call_stack.begin() + i);
            canvas_.remove_deleted(callee);
            return;
        }
    }
    if (i >= 0)
        call_stack.erase(call_stack.begin() + i);
}

// Takes back the one filter mark of a call with a single drawn end, and the highlight if no arrow
// is left. The object must not be null; retmsg checks that first.
int CallAnimation::filterreturn(DisplayObject *obj, int into)
{
    Offsets o = offsetsOf(canvas_);
    if (into)
        obj->delintofilter(o.ox, o.oy, o.sx, o.sy, canvas_.arrow_sink(), 1, 0);
    else
        obj->deloutoffilter(o.ox, o.oy, o.sx, o.sy, canvas_.arrow_sink(), 1, 0);
    if (!obj->arrows())
        canvas_.unhighlight(obj);
    return 1;
}

void CallAnimation::selfsend(DisplayObject *obj) { canvas_.draw_pattern(obj, StatePattern::highlightself); }

void CallAnimation::selfunsend(DisplayObject *obj)
{
    // Only a call below that is not into the object ends its highlight:
    // under a call into it, it stays active.
    if (call_stack.size() <= 1 || call_stack[call_stack.size() - 2].destination == obj)
        return;
    if (obj->arrows())
        canvas_.draw_pattern(obj, StatePattern::active);
    else
        canvas_.unhighlight(obj);
}

// Looks at destinations only: with A calling B as the single entry, B gives 1 and A gives 0.
int CallAnimation::onstack(const DisplayObject *obj) const
{
    for (const StackObject &e : call_stack)
        if (e.destination == obj)
            return 1;
    return 0;
}

// Draws with the canvas's current offsets, not for the printer. Null is accepted, which
// create_stack relies on when one end of a call is unknown.
void CallAnimation::drawarrows(DisplayObject *obj)
{
    Offsets o = offsetsOf(canvas_);
    drawarrows(obj, o.ox, o.oy, o.sx, o.sy, false);
}

void CallAnimation::drawarrows(DisplayObject *obj, int ox, int oy, int sx, int sy, bool printing)
{
    if (!obj)
        return;
    // The activity pattern is drawn first and the state patterns below go over it, so a deleted
    // object with open calls gets both. Of the states only the first that applies is drawn,
    // deletion ahead of the cross-reference mark; selection comes last, on top of any of them.
    if (obj->arrows() || obj->self_calls) {
        canvas_.draw_pattern(obj, obj->self_calls ? StatePattern::highlightself : StatePattern::active);
        obj->redraw(ox, oy, sx, sy, canvas_.arrow_sink(), printing);
    }
    if (obj->deleted_while_active)
        canvas_.draw_pattern(obj, StatePattern::deleted_active);
    else if (obj->deleted_with_children)
        canvas_.draw_pattern(obj, StatePattern::deleted_with_children);
    else if (canvas_.is_xreferenced(obj))
        canvas_.draw_pattern(obj, StatePattern::xreferenced);
    // An object calling itself is active although it has no arrow.
    else if (!obj->arrows() && !obj->self_calls && !canvas_.is_global(obj))
        canvas_.draw_pattern(obj, StatePattern::notactive);
    if (canvas_.is_selected(obj))
        canvas_.draw_pattern(obj, StatePattern::selected);
}

// Rebuilds the animation from the recorded stacks, the replay stacks on a replay canvas and the
// filtered ones otherwise. Entries are appended to call_stack, which is not emptied first. The
// result counts the messages of the shown threads, skipped ones included: stacks of 3 and 2
// messages give 5.
int CallAnimation::create_stack(ApplicationDatabase *db)
{
    if (!db)
        return 0;
    const bool replay = canvas_.replay_canvas();
    const int threads = replay ? db->ApdGetReplayThreads() : db->no_of_threads();
    ApdThread *current = nullptr;
    bool askedCurrent = false;
    int total = 0;
    ArrowSink *sink = canvas_.arrow_sink();
    // The replay count may differ from the number of threads, and threadAt is indexed by the
    // latter, so both limits hold.
    for (int t = 0; t < threads && t < db->no_of_threads(); ++t) {
        ApplicationThread *settings = db->threadAt(t);
        if (!settings || !canvas_.show_this_thread(settings))
            continue;
        ApdThread *record = threadOf(settings->thread());
        ApdMessages *stack = record ? (replay ? record->replay_stack() : record->filtered_stack()) : nullptr;
        const int m = stack ? stack->count() : 0;
        for (int j = 0; j < m; ++j) {
            Sp<ApdMessage> &message = stack->message(j);
            // The id is checked before the handle is dereferenced. Messages that are not calls are
            // passed over, though they still count in the total.
            auto *call = message.id() > 0 ? dynamic_cast<ApdCallMessage *>(message.operator->()) : nullptr;
            if (!call)
                continue;
            StackObject &e = push(call);
            DisplayObject *caller = e.source, *callee = e.destination;
            Offsets o = offsetsOf(canvas_);
            if (caller && caller == callee) {
                canvas_.add_message(callee, call);
                // Counted before drawarrows runs below, which picks the self highlight from this
                // count.
                ++callee->self_calls;
            } else if (caller && callee) {
                // Unlike a live call, the objects' own hiding is not asked
                // and nothing scrolls.
                int d = directionOf(caller, callee);
                if (callee->not_hidden())
                    caller->addoutarrow(d, o.ox, o.oy, o.sx, o.sy, sink, 0);
                else
                    caller->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
                canvas_.add_message(callee, call);
                if (caller->not_hidden())
                    callee->addinarrow(d, o.ox, o.oy, o.sx, o.sy, sink, 0);
                else
                    callee->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
            } else if (callee) {
                callee->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
                canvas_.add_message(callee, call);
            } else if (caller) {
                caller->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 0, 0);
            }
            drawarrows(caller);
            drawarrows(callee);
            // Scrolling waits for the last message of a thread's stack and happens only for the
            // current thread, so the view ends at its innermost call. The current thread is looked
            // up once, when first needed. If the last message is not a call, this step is not
            // reached for that stack.
            if (j == m - 1) {
                if (!askedCurrent) {
                    askedCurrent = true;
                    ApplicationThread *c = db->current_thread();
                    current = c ? threadOf(c->thread()) : nullptr;
                }
                if (current && record && current->id() == record->id() && (callee || caller))
                    canvas_.bring_into_view(callee ? callee : caller);
            }
        }
        total += m;
    }
    return total;
}

// Frees the messages and arrows of both ends of each entry. The entries themselves stay in
// call_stack, and an object found in several entries is handled once for each.
void CallAnimation::remove_stack()
{
    Offsets o = offsetsOf(canvas_);
    for (StackObject &e : call_stack)
        for (DisplayObject *d : {e.destination, e.source})
            if (d) {
                canvas_.free_messages(d);
                d->remove_all_arrows(o.ox, o.oy, o.sx, o.sy, canvas_.arrow_sink());
            }
}

// Clears the pointers to an object but keeps the entries, so a later return still finds its call
// by thread. Each cleared pointer is reported as a fault; a self call is reported twice, as source
// and as destination.
void CallAnimation::remove_obj_from_stack(DisplayObject *obj)
{
    const int n = int(call_stack.size());
    for (int i = 0; i < n; ++i) {
        StackObject &e = call_stack[size_t(i)];
        if (e.source == obj) {
            e.source = nullptr;
            report_fault(kSource, __LINE__, "remove obj on stack as source at %d of %d", i, n);
        }
        if (e.destination == obj) {
            e.destination = nullptr;
            report_fault(kSource, __LINE__, "remove obj on stack as dest at %d of %d", i, n);
        }
    }
}

// Touches only entries with both ends known; a call with a single drawn end keeps its filter mark
// here.
void CallAnimation::remove_all_arrows()
{
    Offsets o = offsetsOf(canvas_);
    for (StackObject &e : call_stack)
        if (e.source && e.destination) {
            e.source->remove_all_arrows(o.ox, o.oy, o.sx, o.sy, canvas_.arrow_sink());
            e.destination->remove_all_arrows(o.ox, o.oy, o.sx, o.sy, canvas_.arrow_sink());
        }
}

namespace {
// Draws what another sink would draw in the background's colour.
class Eraser : public ArrowSink {
public:
    // Borrows the real sink, which must outlive this object.
    explicit Eraser(ArrowSink *to) : to_(to) {}
    // The pen asked for is ignored, so the same redraw that paints an object's arrows wipes them
    // out.
    void segments(const arrows::Segments &lines, Pen) override { to_->segments(lines, Background); }

private:
    ArrowSink *to_;
};
}  // namespace

// Objects are redrawn at their current positions and counts through the eraser, so this has to run
// before either changes. The list of finished objects keeps one that appears in several entries
// from being drawn more than once.
void CallAnimation::erase_arrows()
{
    Offsets o = offsetsOf(canvas_);
    Eraser eraser(canvas_.arrow_sink());
    std::vector<DisplayObject *> done;
    for (StackObject &e : call_stack)
        for (DisplayObject *d : {e.source, e.destination})
            if (d && d->not_hidden() && std::find(done.begin(), done.end(), d) == done.end()) {
                d->redraw(o.ox, o.oy, o.sx, o.sy, &eraser, false);
                done.push_back(d);
            }
}

// Builds the arrow counts anew from the stack, for use when hiding has changed which ends are
// shown. Two entries of A calling B reset each object once, count two calls, and draw A and B once
// each.
void CallAnimation::recount()
{
    std::vector<DisplayObject *> objects;
    for (StackObject &e : call_stack)
        for (DisplayObject *d : {e.source, e.destination})
            if (d && std::find(objects.begin(), objects.end(), d) == objects.end()) {
                // This pass over the whole stack finishes before counting starts; resetting an
                // object between entries would lose what earlier entries had counted on it.
                d->initarrows();
                objects.push_back(d);
            }
    Offsets o = offsetsOf(canvas_);
    ArrowSink *sink = canvas_.arrow_sink();
    // Counted as the calls counted them when they came; drawn once below.
    for (StackObject &e : call_stack) {
        DisplayObject *caller = e.source, *callee = e.destination;
        if (caller && caller == callee) {
            ++caller->self_calls;
        } else if (caller && callee) {
            int d = directionOf(caller, callee);
            addCallerEnd(caller, callee, d, o, sink, 1);
            addCalleeEnd(caller, callee, d, o, sink, 1);
        } else if (callee) {
            callee->addintofilter(o.ox, o.oy, o.sx, o.sy, sink, 1, 0);
        } else if (caller) {
            caller->addoutoffilter(o.ox, o.oy, o.sx, o.sy, sink, 1, 0);
        }
    }
    for (DisplayObject *d : objects)
        if (d->not_hidden())
            drawarrows(d);
}

// Moves the arrows of each call after objects have moved, from their old positions to their
// present ones. no_draw holds back only the new arrows; the old ones are taken back either way.
void CallAnimation::remapangle(int no_draw)
{
    Offsets o = offsetsOf(canvas_);
    ArrowSink *sink = canvas_.arrow_sink();
    for (StackObject &e : call_stack) {
        DisplayObject *caller = e.source, *callee = e.destination;
        if (caller && callee && caller != callee) {
            // Both directions are needed: the removal must name the one the arrow was added under,
            // the addition the present one. If both objects keep their x and only y goes from 40
            // to 60 with the direction the same, nothing is redrawn.
            const int now = directionOf(caller, callee), before = oldDirectionOf(caller, callee);
            // Only a move in x or a new direction redraws; y alone does not.
            const bool unchanged = now == before && caller->x == caller->old_x && callee->x == callee->old_x;
            if (!unchanged) {
                const bool bothShown = caller->not_hidden() && callee->not_hidden();
                if ((caller->out_arrows() || now != before) && bothShown) {
                    caller->deloutarrow(before, o.ox, o.oy, o.sx, o.sy, sink);
                    caller->addoutarrow(now, o.ox, o.oy, o.sx, o.sy, sink, no_draw);
                }
                if (caller->not_hidden() && callee->hidden())
                    remark(caller, false, o, sink, no_draw);
                if ((callee->in_arrows() || now != before) && bothShown) {
                    callee->delinarrow(before, o.ox, o.oy, o.sx, o.sy, sink);
                    callee->addinarrow(now, o.ox, o.oy, o.sx, o.sy, sink, no_draw);
                }
                if (callee->not_hidden() && caller->hidden())
                    remark(callee, true, o, sink, no_draw);
            }
        }
        // Calls with a single drawn end have no direction to compare, so their filter mark is
        // redrawn without asking whether the object moved.
        if (e.into_filter() && callee)
            remark(callee, true, o, sink, no_draw);
        if (e.out_of_filter() && caller)
            remark(caller, false, o, sink, no_draw);
    }
}
