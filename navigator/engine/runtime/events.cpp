/*
 * Records what happens in a traced run as event objects and turns them into messages, log lines,
 * list items and find text. A static create() fills an event from live objects and hands it to
 * process(), which gives it to the event store or deletes it. end_of_set_process() then stamps
 * thread and depth, writes the log line and sends the message. For a replay, replay_format()
 * carries an event forward and replay_process() takes it back, both working on the replay's own
 * stacks and observers. Formatting goes through one shared buffer, so text that must last is
 * copied out first.
 */
#include "events.h"

#include "control.h"
#include "dataviews.h"
#include "engine.h"
#include "eventstore.h"
#include "loutdef.h"
#include "mdesc.h"
#include "monitor.h"
#include "obuff.h"
#include "observers.h"
#include "progrecords.h"
#include "replay.h"
#include "rtmodel.h"
#include "threads.h"
#include "wizrules.h"

#include "navbase/config.h"
#include "navbase/fault.h"
#include "navbase/strlist.h"

#include <cstdarg>
#include <cstring>

int ProgramEvent::active = 1;
int ProgramEvent::warnings = 1;
int ProgramEvent::information = 1;
int ProgramEvent::errors = 1;
int ProgramEvent::only_objects = 0;
FILE *ProgramEvent::fp = nullptr;
char *ProgramEvent::temp_format_buffer = nullptr;
int ProgramEvent::break_event_occurred = 0;
int ProgramEvent::wizard_event_occurred = 0;
int ProgramEvent::error_event_occurred = 0;
int ProgramEvent::waiting_on_line_event = 0;
int ProgramEvent::step_type = 0;

namespace {
const char kSource[] = "events";

// Allocates the buffer on first use, so a run that formats nothing never pays for it. Later calls
// return the same memory, so a text read from it lasts only until the next formatting starts.
char *shared()
{
    if (!ProgramEvent::temp_format_buffer)
        ProgramEvent::temp_format_buffer = new char[ProgramEvent::kTempSize];
    return ProgramEvent::temp_format_buffer;
}

// Formatting into the shared 20000-byte buffer, through an output buffer
// that keeps every write inside it.
struct SharedOut {
    Opbuff out;
    // Emptying the buffer here keeps text of the previous user from showing through when nothing
    // is written. It also means two of these must not be in use at once, since the second wipes
    // what the first has written.
    SharedOut() : out(shared(), ProgramEvent::kTempSize, 2000) { shared()[0] = 0; }
    const char *text() const { return ProgramEvent::temp_format_buffer; }
};

// One part of the event message being built: its name, then its text.
template <class F> void part(const char *name, F write)
{
    // Without an open event message the writer is not run at all, so a writer must not do work
    // that other code depends on.
    if (!xdp || !xdp->event_cursor)
        return;
    SharedOut s;
    write(&s.out);
    xdata_app_add_eventM_name(xdp, name);
    // The text goes in as an argument and not as the format, so a percent sign in a traced name or
    // value is printed as it stands.
    xdata_app_add_eventM(xdp, "%s", s.text());
}

void infoPart(const std::string &text)
{
    if (xdp && xdp->event_cursor)
        xdata_add_info(xdp, "%s", text.c_str());
}

// Expands a format with its arguments into an owned string. The text is copied because g, which
// holds it, is gone on return; a null text becomes an empty string. The caller keeps the duty to
// call va_end.
std::string vtext(const GString *format, va_list ap)
{
    GString g;
    g.vgsprintf(format, ap);
    const char *t = g.text();
    return t ? t : "";
}

// True only when the controller has an options store and the key is set to "on" there; a missing
// controller or store counts as off.
bool controllerSwitch(const char *key)
{
    return control && control->options_store && control->options_store->match_value(key, "on");
}

const char *rname(const ResidualObserver *r) { return r && r->name ? r->name : ""; }
}  // namespace

// The list holds codes as text, so the number is printed in decimal before the lookup: code 120 is
// looked up as "120". Without a list no code is excluded.
int code_excluded(int code)
{
    if (!excluded_warnings)
        return 0;
    char text[24];
    snprintf(text, sizeof text, "%d", code);
    return excluded_warnings->includes(text);
}

void ProgramEvent::out_empty(Obuff *out) { out->store("%s", ""); }

// Ownership passes here. With a store the event is added to it, and without one it is deleted at
// once, so a creator that needs the event's data afterwards has to copy it before this call.
void ProgramEvent::process()
{
    if (events)
        events->add(this);
    else
        delete this;
}

// Names the kinds whose message goes out even when active is 0. A kind that reports EV_OTHER falls
// to the default and depends on active.
bool ProgramEvent::always_sent() const
{
    switch (type()) {
    case EV_BREAK:
    case EV_WIZARD:
    case EV_EXCEPTION:
    case EV_ERROR:
    case EV_EXCLUDE:
    case EV_DISPLAY:
    case EV_WARN:
    case EV_UNDISPLAY:
        return true;
    default:
        return false;
    }
}

// Set by the stand-alone front end's log mode: no event messages then.
int runtime_log_mode = 0;

// Completes an event with what was not known at creation, then writes it out. Thread and depth
// must be set first, because the formatters below print them.
void ProgramEvent::end_of_set_process(Mdesc *m, MsgVQueries *)
{
    // With no message the thread is 0, and with no thread record the depth is 0.
    thread = m ? m->thread : 0;
    Thread *t = threads ? threads->thread(thread) : nullptr;
    depth = t ? t->stack->event_depth : 0;
    // A return is shown one level deeper than the thread's current stack depth: an event_depth of
    // 3 is recorded as 4.
    if (type() == EV_RETURN)
        depth++;
    if (fp) {
        // A kind with nothing to log leaves the buffer untouched. Clearing it first makes fputs
        // write nothing for such a kind, where it would otherwise repeat the last formatted text.
        shared()[0] = 0;
        file_format(m);
        fputs(shared(), fp);
    }
    // Log mode wins over everything, including the kinds in always_sent(). Outside it, either
    // condition is enough.
    if (!runtime_log_mode && (active || always_sent()))
        active_format();
}

// The text is preceded by its length in bytes, padded to six digits, so its end is known even if
// it contains semicolons. Number 12, depth 3, thread 0x1a and text "hello" give
// "12;3;1a;000005;hello;".
void ProgramEvent::format_vizoout_message(Obuff *out, const char *text)
{
    out->store("%ld;%ld;%lx;%06d;", long(number), depth, thread, int(strlen(text)));
    out->store("%s", text);
    out->store(";");
}

void ProgramEvent::add_vizoout_message(const char *text)
{
    part("vizoout", [&](Obuff *o) {
        format_vizoout_message(o, text);
        o->store("0");
    });
}

// Calls and returns.
void CallEvent::format_text(Obuff *out)
{
    out->store("%lx;%lx;%lx;%s;%lx;%ld;%ld;%d;", rt_id(source), rt_id(target), function ? function->id : 0UL,
               function ? function->um_name().c_str() : "", thread, depth, long(number),
               return_event ? int(return_event->number) : 0);
}

// Gives null when calls are not being recorded or there is no message. The event keeps the
// residual records of source and target, not the observers themselves.
CallEvent *CallEvent::create(Mdesc *m)
{
    if (ProgramEvent::only_objects || !m)
        return nullptr;
    auto *e = new CallEvent;
    e->mdesc = m;
    e->function = m->function;
    e->source = m->source ? m->source->residual : nullptr;
    e->target = m->target ? m->target->residual : nullptr;
    // Links the message to its event, which is how ReturnEvent::create() later finds the call it
    // answers.
    m->recorded_call = e;
    e->process();
    return e;
}

namespace {
// True when both ends are known, both have a class and the classes lie in different clusters. A
// call inside one cluster therefore counts neither as entering nor as leaving it.
bool differentClusters(ResidualObserver *s, ResidualObserver *t)
{
    return s && t && s->cls && t->cls && s->cls->cluster != t->cls->cluster;
}
}  // namespace

int CallEvent::for_cluster(Cluster *c) { return differentClusters(source, target) && target->cls->cluster == c; }
int CallEvent::from_cluster(Cluster *c) { return differentClusters(source, target) && source->cls->cluster == c; }

void CallEvent::active_format()
{
    part("msg", [&](Obuff *o) {
        format_text(o);
        // format_text() already ends in a semicolon, so this leaves an empty field before the
        // closing 0: a call numbered 12 without a return ends in "12;0;;0".
        o->store(";0");
    });
}

void CallEvent::list_format(Obuff *out)
{
    out->store("msg;");
    format_text(out);
    out->store(";");
}

// Each find pane searches its own text: 0 the source's name, 1 the target's name, 2 nothing.
// Another pane number also yields empty text, but is reported as a fault.
void CallEvent::find_str(Obuff *out, FindOpts *o)
{
    switch (o->pane) {
    case 0:
        out->store("%s", rname(source));
        break;
    case 1:
        out->store("%s", rname(target));
        break;
    case 2:
        out_empty(out);
        break;
    default:
        out_empty(out);
        report_fault(kSource, __LINE__, "pane == %d", o->pane);
        break;
    }
}

void CallEvent::file_format(Mdesc *m)
{
    if (!message_loutdef)
        return;
    SharedOut s;
    // The formatter gets the message depth less two, so depth 5 is passed as 3. Without a message
    // stack it gets -2.
    int d = messages ? messages->depth() : 0;
    message_loutdef->callformat(&s.out, m, d - 2);
    // The "on" part is left out for a call on the global observer.
    if (m && m->target != global_observer)
        message_loutdef->onformat(&s.out, m->target ? m->target->residual : nullptr);
    message_loutdef->bformat(&s.out);
}

// Like format_text(), but led by the event's own id and without the number of the return. It ends
// in two semicolons, which makes the last field empty.
void CallEvent::format_replay_stack(Obuff *out)
{
    out->store("%lx;%lx;%lx;%lx;%s;%lx;%ld;%ld;", id(), rt_id(source), rt_id(target), function ? function->id : 0UL,
               function ? function->um_name().c_str() : "", thread, depth, long(number));
    out->store(";");
}

// Going forward, a call is sent and then pushed on the replay stack of its thread;
// replay_process() pops it again when the replay goes back.
int CallEvent::replay_format(ProgramEvents *e)
{
    active_format();
    if (e->replay_threads)
        e->replay_threads->thread(thread)->stack->push(this);
    return 1;
}

void CallEvent::replay_process(ProgramEvents *e)
{
    if (e->replay_threads)
        e->replay_threads->thread(thread)->stack->pop();
}

void ReturnEvent::format_text(Obuff *out)
{
    out->store("%ld;%lx;%ld;%ld;", call ? long(call->number) : 0L, thread, depth, long(number));
}

// Pairs the return with its call in both directions. The call may be null when none was recorded
// for this message, so users of the pointer test it first.
void ReturnEvent::create(Mdesc *m)
{
    if (ProgramEvent::only_objects || !m)
        return;
    auto *e = new ReturnEvent;
    e->call = m->recorded_call;
    if (e->call)
        e->call->return_event = e;
    if (message_loutdef) {
        SharedOut s;
        rtm::DType none;
        Flags f;
        message_loutdef->format_an_item(&s.out, 1, &none, PR_NATURAL, m->pointer, "", &f);
        // The copy is needed because the value sits in the shared buffer, which the next
        // formatting overwrites. It must also come before process(), which may delete the event.
        e->value = s.text();
    }
    e->process();
}

void ReturnEvent::active_format()
{
    part("ret", [&](Obuff *o) {
        format_text(o);
        o->store(";0");
    });
}

void ReturnEvent::list_format(Obuff *out)
{
    out->store("ret;");
    format_text(out);
    out->store(";");
}

void ReturnEvent::find_str(Obuff *out, FindOpts *o)
{
    out->store("return ( ");
    // The value appears only if the search asks for return values: a value of 42 gives "return (
    // 42)", otherwise the text is "return ( )".
    if (o->return_values)
        out->store("%s", value.c_str());
    out->store(")");
}

void ReturnEvent::file_format(Mdesc *m)
{
    if (!message_loutdef)
        return;
    SharedOut s;
    message_loutdef->retformat(&s.out, m, (messages ? messages->depth() : 0) - 2);
}

// The mirror image of a call: forward pops the stack, and backward pushes the call again.
int ReturnEvent::replay_format(ProgramEvents *e)
{
    active_format();
    if (e->replay_threads)
        e->replay_threads->thread(thread)->stack->pop();
    return 1;
}

void ReturnEvent::replay_process(ProgramEvents *e)
{
    // A return without a recorded call has nothing to put back, so the stack is left as it is.
    if (e->replay_threads && call)
        e->replay_threads->thread(thread)->stack->push(call);
}

// Objects.
CreateEvent *CreateEvent::create(Observer *o)
{
    auto *e = new CreateEvent;
    e->object = o->residual;
    e->cparent = o->creation_parent ? o->creation_parent->residual : nullptr;
    e->process();
    return e;
}

void CreateEvent::active_format()
{
    // An object that lacks RO_NOTIFIED gets no message, though its event is still recorded.
    if (object && (object->flags & RO_NOTIFIED))
        part("create", [&](Obuff *o) { object->format(o); });
}

int CreateEvent::replay_format(ProgramEvents *e)
{
    if (!e->replay_observers || !object || !(object->flags & RO_NOTIFIED))
        return 0;
    auto *r = new ReplayObserver(object);
    // add() may answer with an entry other than the one offered. The new one is then surplus and
    // is deleted here, and the rest of the function works on the entry that was kept.
    ReplayObserver *kept = e->replay_observers->add(r);
    if (kept != r)
        delete r;
    // At creation the reference parent is the same as the creation parent; a replayed
    // ReparentEvent can move the object later.
    if (cparent) {
        kept->set_cparent(e->replay_observers, cparent);
        kept->set_rparent(e->replay_observers, cparent);
    }
    part("create", [&](Obuff *o) {
        kept->format(o);
        o->store("0");
    });
    return 0;
}

void CreateEvent::replay_process(ProgramEvents *e)
{
    if (e->replay_observers && object)
        e->replay_observers->remove(object);
}

// Parents and flags are copied now, because the live object will not be there to ask when the
// event is formatted or replayed.
void DeleteEvent::create(Observer *o)
{
    auto *e = new DeleteEvent;
    e->object = o->residual;
    e->cparent = o->creation_parent ? o->creation_parent->residual : nullptr;
    e->rparent = o->reference_parent ? o->reference_parent->residual : nullptr;
    e->flags = o->residual->flags;
    e->process();
}

void DeleteEvent::active_format()
{
    if (!object) {
        report_fault(kSource, __LINE__, "obs == 0");
        return;
    }
    if (!(object->flags & RO_FORMATTED))
        return;
    // The record may have changed since the delete, so the flags saved at that time are put in
    // place for the formatting and the present ones restored after it. The restore must stay last,
    // as other events share this record.
    part("delete", [&](Obuff *o) {
        unsigned now = object->flags;
        object->flags = flags;
        object->format(o, cparent, rparent);
        object->flags = now;
    });
}

void DeleteEvent::file_format(Mdesc *)
{
    if (!message_loutdef)
        return;
    SharedOut s;
    message_loutdef->deleteformat(&s.out, object);
}

// Marks the replay object as deleted, sends it, and drops it unless it became a zombie. A zombie
// stays in the replay until its ZombieDeleteEvent is replayed.
int DeleteEvent::replay_format(ProgramEvents *e)
{
    if (!e->replay_observers || !object)
        return 0;
    ReplayObserver *r = e->replay_observers->find(object);
    if (!r) {
        report_fault(kSource, __LINE__, "replay obs not found for %s", rname(object));
        return 0;
    }
    r->set_deleted(1);
    if (flags & RO_ZOMBIE)
        r->set_zombie(1);
    // The message has to be built before remove() below, since it is formatted from the replay
    // object itself.
    if (object->flags & RO_NOTIFIED)
        part("delete", [&](Obuff *o) {
            r->format(o);
            o->store("0");
        });
    if (!r->zombie)
        e->replay_observers->remove(object);
    return 1;
}

namespace {
// Rebuilds a replay object that going forward had removed, with the parents the event saved. If
// the replay already holds one, that entry is kept with its parents untouched. A null parent is
// simply not set.
void readdWithParents(ProgramEvents *e, ResidualObserver *object, ResidualObserver *cparent,
                      ResidualObserver *rparent)
{
    auto *r = new ReplayObserver(object);
    ReplayObserver *kept = e->replay_observers->add(r);
    if (kept != r) {
        delete r;
        return;
    }
    if (cparent)
        kept->set_cparent(e->replay_observers, cparent);
    if (rparent)
        kept->set_rparent(e->replay_observers, rparent);
}
}  // namespace

void DeleteEvent::replay_process(ProgramEvents *e)
{
    if (!e->replay_observers || !object)
        return;
    // An object still present had stayed on as a zombie, so only that mark is cleared. One that
    // had been removed is built again.
    if (ReplayObserver *r = e->replay_observers->find(object))
        r->set_zombie(0);
    else
        readdWithParents(e, object, cparent, rparent);
}

// Records nothing unless the new parent exists and has RO_NOTIFIED. The old parent and the object
// may be null.
void ReparentEvent::create(Observer *old_parent, Observer *new_parent, Observer *object)
{
    if (!new_parent || !(new_parent->residual->flags & RO_NOTIFIED))
        return;
    auto *e = new ReparentEvent;
    e->old_parent = old_parent ? old_parent->residual : nullptr;
    e->new_parent = new_parent->residual;
    e->object = object ? object->residual : nullptr;
    e->process();
}

// The three ids, old parent, new parent and object, as the navigator reads
// a re-parenting (live and replayed alike: a replay's objects keep their
// ids).
void ReparentEvent::active_format()
{
    part("reparent", [&](Obuff *o) {
        o->store("%lx;", rt_id(old_parent));
        o->store("%lx;", rt_id(new_parent));
        o->store("%lx;0", rt_id(object));
    });
}

int ReparentEvent::replay_format(ProgramEvents *e)
{
    if (!e->replay_observers)
        return 0;
    ReplayObserver *m = e->replay_observers->find(object), *f = e->replay_observers->find(old_parent),
                   *t = e->replay_observers->find(new_parent);
    // Picks the first one missing, in the order object, old parent, new parent, so that the fault
    // message names a single culprit. The move is made only if all three are found.
    ResidualObserver *missing = !m ? object : !f ? old_parent : !t ? new_parent : nullptr;
    if (missing || !m || !f || !t) {
        report_fault(kSource, __LINE__, "replay obs not found for %s", rname(missing));
        return 0;
    }
    e->replay_observers->reparent(object, old_parent, new_parent);
    active_format();
    return 1;
}

// Undoes the move by calling the same function with the two parents swapped.
void ReparentEvent::replay_process(ProgramEvents *e)
{
    if (e->replay_observers)
        e->replay_observers->reparent(object, new_parent, old_parent);
}

// Parents are saved here too, because replay_process() needs them to build the object again.
void ZombieDeleteEvent::create(Observer *o)
{
    if (!(o->residual->flags & RO_NOTIFIED))
        return;
    auto *e = new ZombieDeleteEvent;
    e->object = o->residual;
    e->cparent = o->creation_parent ? o->creation_parent->residual : nullptr;
    e->rparent = o->reference_parent ? o->reference_parent->residual : nullptr;
    e->process();
}

void ZombieDeleteEvent::active_format()
{
    part("zombie_delete", [&](Obuff *o) { o->store("%lx;0", rt_id(object)); });
}

void ZombieDeleteEvent::file_format(Mdesc *)
{
    if (!message_loutdef || !object)
        return;
    char s[600];
    // Written as name, class and instance: name "n1", class "Account" and instance 3 give
    // "n1,Account_3". Longer texts are cut to fit, with room kept for the terminating zero.
    snprintf(s, sizeof s, "%s,%s_%d", rname(object), object->class_name(), object->instance);
    SharedOut out;
    message_loutdef->stringformat(&out.out, "ZombieDelete", s);
}

// The message goes out whether or not the replay still holds the object; if it does not, that is
// reported.
int ZombieDeleteEvent::replay_format(ProgramEvents *e)
{
    active_format();
    if (e->replay_observers) {
        if (e->replay_observers->find(object))
            e->replay_observers->remove(object);
        else
            report_fault(kSource, __LINE__, "ro == 0 for %s", rname(object));
    }
    return 1;
}

void ZombieDeleteEvent::replay_process(ProgramEvents *e)
{
    if (e->replay_observers && object)
        readdWithParents(e, object, cparent, rparent);
}

void MsgDeleteEvent::create(ProgramEvent *deleted)
{
    auto *e = new MsgDeleteEvent;
    e->deleted = deleted;
    e->process();
}

void MsgDeleteEvent::active_format()
{
    // The number is read when the message is written and not at creation, so the deleted event
    // must still exist at that moment.
    part("msg_delete", [&](Obuff *o) { o->store("%ld;0", deleted ? long(deleted->number) : 0L); });
}

// The first argument is ignored. The event is also returned to the caller.
ExcludeEvent *ExcludeEvent::create(int, int kind, uintptr_t item)
{
    auto *e = new ExcludeEvent;
    e->kind = kind;
    e->item = item;
    e->process();
    return e;
}

void ExcludeEvent::active_format()
{
    part("exclude", [&](Obuff *o) { o->store("%d;%lx;0", kind, (unsigned long)item); });
}

void MarkObjectEvent::create(Observer *o)
{
    auto *e = new MarkObjectEvent;
    e->object = o->residual;
    e->process();
}

// The list of marked objects' ids, as the navigator reads it.
void MarkObjectEvent::active_format()
{
    part("mark_object", [&](Obuff *o) { o->store("%lx;0", rt_id(object)); });
}

// Reaching a line ends the wait for one, so the flag is cleared before the event is recorded.
void LineEvent::create(SourceFile *file, Line *line, Observer *o)
{
    ProgramEvent::waiting_on_line_event = 0;
    auto *e = new LineEvent;
    e->file = file;
    e->line = line;
    e->observer = o ? o->residual : nullptr;
    e->process();
}

void LineEvent::active_format()
{
    // A line record's first 16 bits are its number.
    unsigned short n = 0;
    // Copying the bytes avoids a typed access to the record. Without a line the number stays 0.
    if (line)
        memcpy(&n, line, sizeof n);
    part("sourceline", [&](Obuff *o) {
        o->store("%lx;%s;%d;%lx;%lx;0", file ? file->id : 0UL, file ? file->fullname().c_str() : "", int(n),
                 rt_id(observer), thread);
    });
}

// The data displays.
void TextEvent::format_head(Obuff *out) { out->store("%ld;%ld;%lx;", long(number), depth, thread); }

void TextEvent::find_str(Obuff *out, FindOpts *)
{
    out->store("%s", has_text ? text.c_str() : "");
}

namespace {
// Formats a data view's items into the shared buffer and keeps the copy.
template <class F> void keepText(TextEvent *e, F items)
{
    SharedOut s;
    items(&s.out);
    // The closing ";0" becomes part of the stored text, so the active_format() of globals and
    // automatics adds nothing after it.
    s.out.store(";0");
    e->text = s.text();
    e->has_text = true;
}
}  // namespace

void GlobalsEvent::create()
{
    auto *e = new GlobalsEvent;
    auto *view = new GlobalsList;
    keepText(e, [&](Obuff *o) { view->items_format(o); });
    delete view;
    e->process();
}

void GlobalsEvent::active_format()
{
    part("globals_list", [&](Obuff *o) {
        format_head(o);
        o->store("%s", text.c_str());
    });
}

void GlobalsEvent::list_format(Obuff *out)
{
    out->store("globals_list;");
    format_head(out);
    out->store("%s", text.c_str());
    out->store(";");
}

// If the view reports an error the event is still recorded, but with has_text false, and both
// formatters then send a fixed failure text in the vizoout form.
void AutosEvent::create(Mdesc *m)
{
    auto *e = new AutosEvent;
    auto *view = new AutosList(m);
    if (!view->error)
        keepText(e, [&](Obuff *o) { view->items_format(o); });
    delete view;
    e->process();
}

void AutosEvent::active_format()
{
    if (!has_text) {
        add_vizoout_message("Failed to format automatics");
        return;
    }
    part("autos_list", [&](Obuff *o) {
        format_head(o);
        o->store("%s", text.c_str());
    });
}

void AutosEvent::list_format(Obuff *out)
{
    if (!has_text) {
        out->store("vizoout;");
        format_vizoout_message(out, "Failed to format automatics");
        return;
    }
    out->store("autos_list;");
    format_head(out);
    out->store("%s", text.c_str());
    out->store(";");
}

// Stores the expansion without a closing ";0"; active_format() adds it. On failure an output event
// carrying the error comes first, and this event is recorded without text, so it sends no message.
void ObjectEvent::create(Observer *o)
{
    auto *e = new ObjectEvent;
    auto *view = new Expansion(2, o, o->residual->name, "");
    if (view->error) {
        GString f("%1#S");
        // Must run before the view is deleted, since the error text belongs to it.
        OutputEvent::create(0, &f, view->error.get());
        report_fault(kSource, __LINE__, "failed to expand");
    } else {
        SharedOut s;
        view->items_format(&s.out);
        e->text = s.text();
        e->has_text = true;
    }
    delete view;
    e->process();
}

void ObjectEvent::active_format()
{
    if (!has_text)
        return;
    part("expanded_data", [&](Obuff *o) {
        format_head(o);
        o->store("%s", text.c_str());
        o->store(";0");
    });
}

void ObjectEvent::list_format(Obuff *out)
{
    out->store("expanded_data;");
    format_head(out);
    out->store("%s", has_text ? text.c_str() : "");
    out->store(";");
}

// A null view is stored as an empty name. Showing a view also counts as a break, as hiding one
// does.
void DisplayEvent::create(const char *view)
{
    auto *e = new DisplayEvent;
    e->view = view ? view : "";
    ProgramEvent::break_event_occurred = 1;
    e->process();
}

void DisplayEvent::active_format()
{
    part("showview", [&](Obuff *o) { o->store("%s", view.c_str()); });
}

void UndisplayEvent::create(const char *view)
{
    auto *e = new UndisplayEvent;
    e->view = view ? view : "";
    ProgramEvent::break_event_occurred = 1;
    e->process();
}

void UndisplayEvent::active_format()
{
    part("hideview", [&](Obuff *o) { o->store("%s", view.c_str()); });
}

// Texts.
void StringEvent::fill(int c, const char *t)
{
    code = c;
    text = t ? t : "";
}

void StringEvent::file_format(Mdesc *)
{
    if (!message_loutdef)
        return;
    SharedOut s;
    message_loutdef->stringformat(&s.out, level_name(), text.c_str());
}

namespace {
// A text event of kind E holding the formatted text.
template <class E> E *make(int code, const GString *format, va_list ap)
{
    auto *e = new E;
    e->fill(code, vtext(format, ap).c_str());
    return e;
}
}  // namespace

void InfoEvent::create(int code, const GString *format, ...)
{
    // Checked before the arguments are touched, so switched-off information costs no formatting.
    if (!ProgramEvent::information)
        return;
    va_list ap;
    va_start(ap, format);
    auto *e = make<InfoEvent>(code, format, ap);
    va_end(ap);
    e->process();
}

void InfoEvent::active_format() { infoPart(text); }

void ExceptionEvent::create(int code, const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    auto *e = make<ExceptionEvent>(code, format, ap);
    va_end(ap);
    ProgramEvent::break_event_occurred = 1;
    e->process();
}

void ExceptionEvent::active_format()
{
    part("exception", [&](Obuff *o) {
        // The byte length goes ahead of the text, so the exception text may itself contain
        // semicolons.
        o->store("%06d;", int(text.size()));
        o->store("%s", text.c_str());
        o->store(";");
    });
}

WizardEvent *WizardEvent::create(int code, WizRule *rule, const GString *text)
{
    auto *e = new WizardEvent;
    e->fill(code, text && text->text() ? text->text() : "");
    e->rule = rule;
    // The rule and its latest offer know each other until either goes.
    if (rule)
        rule->event = e;
    e->completed = 0;
    ProgramEvent::break_event_occurred = 1;
    ProgramEvent::wizard_event_occurred = 1;
    e->process();
    return e;
}

WizardEvent::~WizardEvent()
{
    if (rule && rule->event == this)
        rule->event = nullptr;
}

// A non-zero value settles the offer, after which active_format() sends nothing for it.
void WizardEvent::complete_defn(int how)
{
    completed = how;
    if (how == 0)
        text = "Cancelled";
}

// Sends the rule's id and three texts, each preceded by its six-digit length; a name "abc" goes
// out as "000003;abc;". A missing rule or message text counts as empty.
void WizardEvent::active_format()
{
    if (completed)
        return;
    auto keyText = [](const char *key) {
        GString *g = rt_text(key);
        const char *t = g ? g->text() : nullptr;
        return std::string(t ? t : "");
    };
    std::string name = rule && rule->name.text() ? rule->name.text() : "";
    std::string first = text + keyText(MM_WizardEventString1) + (rule ? rule->text() : "");
    std::string second = text + " " + keyText(MM_WizardEventString2);
    part("wizard", [&](Obuff *o) {
        o->store("%lx;", rt_id(rule));
        o->store("%06d;", int(name.size()));
        o->store("%s", name.c_str());
        o->store(";%06d;", int(first.size()));
        o->store("%s", first.c_str());
        o->store(";%06d;", int(second.size()));
        o->store("%s", second.c_str());
        o->store(";");
    });
}

void BreakEvent::create(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string t = vtext(format, ap);
    va_end(ap);
    GString *stop = rt_text(MM_Stopping);
    auto *e = new BreakEvent;
    // The inner parentheses matter: + binds tighter than ?:, so without them the caller's text
    // would be lost whenever the stopping text exists.
    e->fill(0, ((stop && stop->text() ? stop->text() : "") + t).c_str());
    ProgramEvent::break_event_occurred = 1;
    e->process();
}

// The text goes out as information first, followed by the break mark.
void BreakEvent::active_format()
{
    infoPart(text);
    if (xdp && xdp->event_cursor)
        xdata_add_break(xdp);
}

void VizoOutEvent::create(Observer *o)
{
    auto *e = new VizoOutEvent;
    e->object = o ? o->residual : nullptr;
    Mdesc *top = messages ? messages->value(0) : nullptr;
    if (top && top->logged && o && expand_loutdef) {
        rtm::DType *type = nullptr;
        rtm::GPtr place;
        // The object's member named "Data": the class records find none.
        (void)type;
        (void)place;
        e->has_text = false;
    }
    e->process();
}

// A null text is recorded as an event with has_text false, and is sent as an empty message.
void VizoOutEvent::create(const char *text)
{
    auto *e = new VizoOutEvent;
    e->fill(0, text);
    e->has_text = text != nullptr;
    e->process();
}

void VizoOutEvent::active_format() { add_vizoout_message(has_text ? text.c_str() : ""); }

void VizoOutEvent::list_format(Obuff *out)
{
    out->store("vizoout;");
    format_vizoout_message(out, has_text ? text.c_str() : "");
}

void MsgVStringEvent::find_str(Obuff *out, FindOpts *) { out->store("%s", text.c_str()); }

void MsgVStringEvent::list_format(Obuff *out)
{
    out->store("vizoout;");
    format_vizoout_message(out, text.c_str());
}

void MsgVStringEvent::active_format() { add_vizoout_message(text.c_str()); }

namespace {
GString *sameText()
{
    // Passes an already formatted text through unchanged, as an argument. Using that text as a
    // format would expand it a second time. The object is built once and shared, so callers must
    // not alter it.
    static GString same("%1#s");
    return &same;
}
}  // namespace

// A warning is dropped when warnings are off or its code is excluded. It raises the error flag but
// not the break flag; with BreakOnInvalid on, a BreakEvent follows it and raises that one.
void WarnEvent::create(int code, const GString *format, ...)
{
    if (!ProgramEvent::warnings || code_excluded(code))
        return;
    va_list ap;
    va_start(ap, format);
    auto *e = make<WarnEvent>(code, format, ap);
    va_end(ap);
    ProgramEvent::error_event_occurred = 1;
    e->process();
    if (controllerSwitch("BreakOnInvalid"))
        BreakEvent::create(rt_text(MM_PointerWarning));
}

void WarnEvent::active_format()
{
    add_vizoout_message(text.c_str());
    infoPart(text);
}

void DWAEvent::create(int code, const GString *format, ...)
{
    if (!ProgramEvent::warnings)
        return;
    va_list ap;
    va_start(ap, format);
    auto *e = make<DWAEvent>(code, format, ap);
    va_end(ap);
    // Taken before process(), which may delete the event, because the text is needed again for the
    // event that follows.
    std::string t = e->text;
    e->process();
    // The text is repeated as a break if the option is on, and as information otherwise.
    if (controllerSwitch("BreakOnDWA"))
        BreakEvent::create(sameText(), t.c_str());
    else
        InfoEvent::create(code, sameText(), t.c_str());
}

void DWCEvent::create(int code, const GString *format, ...)
{
    if (!ProgramEvent::warnings)
        return;
    va_list ap;
    va_start(ap, format);
    auto *e = make<DWCEvent>(code, format, ap);
    va_end(ap);
    std::string t = e->text;
    e->process();
    // Unlike DWAEvent, nothing follows when the option is off.
    if (controllerSwitch("BreakOnDWC"))
        BreakEvent::create(sameText(), t.c_str());
}

// No switch is tested, so output is recorded even with warnings and errors turned off.
void OutputEvent::create(int code, const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    auto *e = make<OutputEvent>(code, format, ap);
    va_end(ap);
    e->process();
}

// Raises both the error and the break flag, but only if errors are switched on; otherwise nothing
// is recorded and the flags stay as they were.
void ErrorEvent::create(int code, const GString *format, ...)
{
    if (!ProgramEvent::errors)
        return;
    va_list ap;
    va_start(ap, format);
    auto *e = make<ErrorEvent>(code, format, ap);
    va_end(ap);
    ProgramEvent::error_event_occurred = 1;
    ProgramEvent::break_event_occurred = 1;
    e->process();
}

void ErrorEvent::active_format()
{
    if (xdp && xdp->event_cursor)
        xdata_add_error(xdp, "%s", text.c_str());
}

void InitialEvent::create() { (new InitialEvent)->process(); }
