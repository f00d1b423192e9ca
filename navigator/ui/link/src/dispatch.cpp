// Notifications: bundles unpacked, each name dispatched to the application
// database and the data-model triggers; then the continuation that paces
// a run, at once or after the user's delay, or a halt.
#include "link/client.h"
#include "link/notifications.h"
#include "link/tid.h"

#include <appstate/appstate.h>
#include <model/apdobj.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The index of a name is the notification number processMessage() switches on, so the entries must
// keep the same order as the kN constants. kNUnknown is both the size of the table and the number
// for a name not found in it.
const char *const valid_msgs[kNUnknown] = {
#define NOTIFICATION(name, e) name,
#include "link/notifications.def"
#undef NOTIFICATION
};

// Exact, case-sensitive match by linear search. A miss is not an error here: kNUnknown reaches the
// default case of processMessage(), which records it in unknown_seen.
int notification_number(const char *name)
{
    for (int i = 0; i < kNUnknown; ++i)
        if (strcmp(valid_msgs[i], name) == 0)
            return i;
    return kNUnknown;
}

namespace {
// For collections the database hands over: processMessage() calls this after the triggers have
// fired, so listeners see the contents before they are freed. Null is accepted.
void release(VOrdCollect *c)
{
    if (c) {
        c->freeContents();
        delete c;
    }
}

// A null or empty collection gives null, and the triggers are then fired with that null.
VObject *first_of(VOrdCollect *c)
{
    return c && c->count() > 0 ? c->idAt(0) : nullptr;
}

// Needs a non-null ApplBase; the callers test it first.
DBCallbacks &cbs()
{
    return ApplBase->callbacks();
}

// A decimal number of at most `n` bytes ending at a NUL (or ";" when
// `semi`); -1 when the end is missing or the digits are not a number.
long read_count(const char *p, size_t n, size_t *used, char end)
{
    const void *z = memchr(p, end, n);
    if (!z)
        return -1;
    // `used` counts the terminator too: "18;" gives 18 and sets it to 3. On failure it is left
    // untouched.
    size_t len = size_t(static_cast<const char *>(z) - p);
    // strtol needs a NUL-terminated string, which the field is not when it ends in ";".
    std::string digits(p, len);
    char *e;
    long v = strtol(digits.c_str(), &e, 10);
    // Refuses an empty field, trailing characters and negative numbers. A length too large for
    // long saturates, and the callers' comparison with the bytes at hand then catches it.
    if (e == digits.c_str() || *e || v < 0)
        return -1;
    *used = len + 1;
    return v;
}
}  // namespace

// Returns 0 when no continuation should follow, 1 when one may. A single notification goes
// straight to processMessage(); a bundle is split and each event comes back through here by
// recursion.
int Client::handleMessage(const char *name, char *payload, int length)
{
    int number = notification_number(name);
    if (number != kNEvents) {
        // The range test relies on the enumerators from kNCreate to kNZombieDelete being
        // contiguous: one inserted between them changes the context as well.
        if (ApplBase && ((number >= kNCreate && number <= kNZombieDelete) || number == kNSourceline))
            ApplBase->change_context();
        return processMessage(number, payload);
    }
    // The bundle is dispatched from a copy: dispatching reuses the buffer.
    size_t avail = length > 0 ? size_t(length) : 0;
    size_t used = 0, off = 0;
    bool incomplete = false;
    // A bundle is an event count and a byte total, each ending in NUL, then for each event a name,
    // NUL, body length, ";" and body. With "msg", NUL, "3;abc" an event takes 4+2+3 = 9 bytes, so
    // two of them are headed by 2, NUL, 18, NUL and the events start at offset 5.
    long count = read_count(payload, avail, &used, '\0');
    off = used;
    long total = count >= 0 ? read_count(payload + off, avail - off, &used, '\0') : -1;
    if (count < 0 || total < 0) {
        report_fault("comms", __LINE__, "Event sequence incomplete");
        return 0;
    }
    off += used;
    size_t have = avail - off;
    // A truncated bundle is cut to what arrived, so its complete events are still dispatched. If
    // 16 of 18 bytes came, the second 9-byte event has 1 byte left for a 3-byte body and the loop
    // ends with one event found.
    if (size_t(total) > have) {
        incomplete = true;
        total = long(have);
    }
    std::vector<char> copy(payload + off, payload + off + total);
    // Terminates the last body. An earlier body is followed directly by the next event's name,
    // which is why the extent is set around each one.
    copy.push_back(0);
    sourceline_seen = 0;
    object_event_seen = 0;
    events_pending = int(count);
    int verdict = 1;
    // During the loop the extent points into the local copy, which is gone on return, so the
    // caller's extent must be put back.
    const char *saved_begin = extent_begin, *saved_end = extent_end;
    size_t p = 0, end = size_t(total);
    long found = 0;
    for (long i = 0; i < count; ++i) {
        const char *at = copy.data() + p;
        // When the count promises more events than the bytes hold, p equals end, the search covers
        // zero bytes and the loop stops here.
        const void *z = memchr(at, 0, end - p);
        if (!z) {
            incomplete = true;
            break;
        }
        std::string ename(at, static_cast<const char *>(z));
        p += ename.size() + 1;
        size_t u;
        long elen = read_count(copy.data() + p, end - p, &u, ';');
        // The subtraction cannot wrap, because read_count() never uses more than the end - p bytes
        // it was given.
        if (elen < 0 || size_t(elen) > end - p - u) {
            incomplete = true;
            break;
        }
        p += u;
        char *body = copy.data() + p;
        p += size_t(elen);
        ++found;
        print_to_file(ename.c_str(), body, "<", int(elen));
        extent_begin = body;
        extent_end = body + elen;
        // One refusal holds back the continuation for the whole bundle, but the remaining events
        // are still dispatched.
        if (handleMessage(ename.c_str(), body, int(elen)) == 0)
            verdict = 0;
        --events_pending;
    }
    extent_begin = saved_begin;
    extent_end = saved_end;
    // An object or message event cancels an acknowledgement asked for by another event of the
    // bundle, so that processData() can stop a stepped run on it. The stepping tests below must
    // come later, since they may ask for one again.
    if (events_seen) {
        events_seen = 0;
        ack_required = 0;
    }
    events_pending = 0;
    if (incomplete || found < count)
        report_fault("comms", __LINE__, "Event sequence incomplete");
    if (ApplBase) {
        // The bundle lacks what the user steps by: no source line when stepping by source, or just
        // source lines when stepping by message. The run is made to continue, overruling a verdict
        // of 0.
        if (!sourceline_seen && ApplBase->source_display() && ApplBase->source_stepped()) {
            ack_required = 1;
            verdict = 1;
        } else if (sourceline_seen && !object_event_seen && ApplBase->message_stepped()) {
            ack_required = 1;
            verdict = 1;
        }
        // The awaited source line has been reached; processData() turns break_seen into a stop.
        if (sourceline_seen && ApplBase->source_display() && ApplBase->source_stepped())
            break_seen = 1;
        // The request is consumed either way. With a break pending the stop takes its place, so no
        // pause is made.
        if (pause_requested) {
            pause_requested = 0;
            if (!break_seen)
                ApplBase->pause();
        }
        // Fired once, after all the events of the bundle that could be read have been applied.
        cbs().FireTrigger(kTrigRedrawReferences);
    }
    return verdict;
}

// Returns 1 if the engine may be told to go on and 0 if not. ack_required is set as well where the
// run must continue even though it is stepped or halted.
int Client::processMessage(int number, char *payload)
{
    if (!ApplBase) {
        if (number == kNUnknown)
            unknown_seen = 1;
        return 0;
    }
    ApplicationDatabaseIf &db = *ApplBase;
    int replay = db.replaying() ? 1 : 0;
    // Picks the live or the replay trigger, so listeners for one do not hear the other.
    auto fire = [&](long live, long replayed, auto *c) { cbs().FireTrigger(replay ? replayed : live, c); };
    switch (number) {
    case kNCreate: {
        object_event_seen = 1;
        ApdObjects *c = db.ApdGivenCreateObjects(payload, replay);
        fire(kTrigObjectsCreated, kTrigReplayObjectsCreated, c);
        events_seen = 1;
        delete c;
        return 1;
    }
    case kNMsg: {
        object_event_seen = 1;
        VOrdCollect *c = db.ApdGivenCallMessages(payload, replay);
        fire(kTrigCallMessages, kTrigReplayCallMessages, c);
        events_seen = 1;
        release(c);
        return 1;
    }
    case kNRet: {
        object_event_seen = 1;
        VOrdCollect *c = db.ApdGivenReturnMessages(payload, replay);
        fire(kTrigReturnMessages, kTrigReplayReturnMessages, c);
        // Has no replay variant: it fires in both modes, and must do so before the collection is
        // released.
        cbs().FireTrigger(kTrigCollectCalls, c);
        events_seen = 1;
        release(c);
        return 1;
    }
    case kNDelete:
    case kNZombieDelete: {
        object_event_seen = 1;
        ApdObjects *c = number == kNDelete ? db.ApdGivenDeleteObjects(payload, replay)
                                           : db.ApdGivenZombieDelete(payload, replay);
        fire(kTrigObjectsDeleted, kTrigReplayObjectsDeleted, c);
        // A zombie delete leaves events_seen alone, so it does not by itself cancel a pending
        // acknowledgement.
        if (number == kNDelete)
            events_seen = 1;
        cbs().FireTrigger(kTrigObjectsCollected, c);
        delete c;
        return 1;
    }
    case kNMsgDelete: {
        tid id = db.ApdGivenDeleteMessage(payload);
        char interest[32];
        // The interest key is the upper part of the id in lower-case hex without a prefix: 0x1f
        // gives "1f".
        snprintf(interest, sizeof interest, "%lx", tid_upper(id));
        cbs().FireInterestsTrigger(kTrigMessageDeletedInterest, interest, id);
        cbs().FireTrigger(kTrigMessageDeleted, id);
        return 1;
    }
    case kNFilterLoaded:
        cbs().FireTrigger(kTrigFilterLoaded, payload);
        return 0;
    case kNFilterUnloaded:
        cbs().FireTrigger(kTrigFilterUnloaded, payload);
        return 0;
    case kNExpandedData:
    case kNAutosList:
    case kNGlobalsList: {
        VOrdCollect *c = db.ApdGivenDataMessages(payload);
        // In a replay the payload is still given to the database, but no data trigger fires.
        if (!replay) {
            VObject *m = first_of(c);
            cbs().FireTrigger(kTrigDataMessage, m);
            cbs().FireTrigger(kTrigThreadDataMessage, db.data_message_thread(m), m);
        }
        release(c);
        return 1;
    }
    case kNShowView:
        cbs().FireTrigger(kTrigShowView, 1, payload);
        return 1;
    case kNHideView:
        cbs().FireTrigger(kTrigShowView, 0, payload);
        return 1;
    case kNLoaded:
        db.application_loaded();
        return 0;
    case kNLoadedFailed: {
        GString *text = db.GivenLengthAndString(payload);
        if (text)
            db.application_unloaded(text);
        delete text;
        return 0;
    }
    case kNStarting:
        // A new run: the global-object call-back stays only until its
        // first call, so it may still be there from the run before.
        if (!cbs().has(kTrigObjectsCreated, ApplAddObj, this))
            cbs().Register(kTrigObjectsCreated, ApplAddObj, this);
        cbs().Register(kTrigObjectsCollected, ApplGarbageCollectObj, this);
        cbs().Register(kTrigCallMessages, ApplMessageObj, this);
        cbs().Register(kTrigReturnMessages, ApplReturnObj, this);
        db.start();
        // Lets the first continuation out even when the run is stepped; send_after_delay() also
        // sends it without the user's delay.
        ack_required = 1;
        return 1;
    case kNNewState:
        report_fault("comms", __LINE__, "Got NewState Running");
        return 0;
    case kNCompleted:
        db.complete();
        unregister_system_callbacks();
        return 0;
    case kNReplayCompleted:
        db.complete_replay();
        return 0;
    case kNStartReformatting:
    case kNEndReformatting:
        db.callbacks().CallStandard(kStdBusy, number == kNStartReformatting ? 1 : 0);
        ack_required = 1;
        return 1;
    case kNError:
        db.errormsg(payload);
        return 0;
    case kNInformation:
        db.infomsg(payload);
        ack_required = 1;
        return 1;
    case kNVizoout: {
        VOrdCollect *c = db.ApdGivenAdhocMessages(payload);
        if (!replay)
            cbs().FireTrigger(kTrigAdhocMessage, first_of(c));
        release(c);
        ack_required = 1;
        return 1;
    }
    case kNBreak:
        break_seen = 1;
        return 0;
    case kNException:
        db.exception(payload);
        return 0;
    case kNSwansong:
        // Set before the database is told, because send() writes nothing more once it is set.
        swansong_seen = 1;
        db.swansong(payload);
        return 0;
    case kNExpandQuery:
        cbs().FireTrigger(kTrigExpandQuery, payload);
        return 0;
    case kNSourceline: {
        sourceline_seen = 1;
        tid first = 0, second = 0;
        VOrdCollect *c = db.ApdGivenSourceLine(payload, &first, &second);
        cbs().FireTrigger(kTrigSourceLine, c, first, second);
        release(c);
        return 1;
    }
    case kNReparent: {
        ApdObjects *c = db.ApdGivenReparent(payload, replay);
        if (c)
            fire(kTrigReparent, kTrigReplayReparent, c);
        delete c;
        ack_required = 1;
        return 1;
    }
    case kNMarkObject: {
        // The listeners get the first marked object's handle.
        ApdObjects *c = db.ApdGivenMarkedObjects(payload);
        if (c && c->count() > 0) {
            // The listeners receive the address of a local handle, so they must copy it to keep
            // the object beyond the call.
            Sp<ApdObject> first = c->object(0);
            cbs().FireTrigger(kTrigMarkObject, &first);
        }
        delete c;
        ack_required = 1;
        return 1;
    }
    case kNWizard:
        db.ApplGivenWizardMessage(payload);
        return 1;
    case kNExclude:
        db.Exclude(payload);
        ack_required = 1;
        return 1;
    default:
        unknown_seen = 1;
        return 0;
    }
}

void Client::unregister_system_callbacks()
{
    if (!ApplBase)
        return;
    DBCallbacks &c = cbs();
    // Only what is still registered is removed: "completed" may come
    // after the database already withdrew them.
    c.Unregister(kTrigObjectsCollected, ApplGarbageCollectObj, this);
    c.Unregister(kTrigCallMessages, ApplMessageObj, this);
    c.Unregister(kTrigReturnMessages, ApplReturnObj, this);
}

// ---------------------------------------------------------------- pacing

void Client::processData()
{
    // The name is copied because a handler may send or wait and so overwrite the buffer, while
    // send_after_delay() still needs the original name.
    char *name = xdata->get_msg();
    char nm[32];
    memcpy(nm, name, sizeof nm - 1);
    nm[sizeof nm - 1] = 0;
    int length = last_length > XData::kNameField ? last_length - XData::kNameField : 0;
    bool counted = strcmp(nm, "events") == 0;
    print_to_file(nm, xdata->get_data(), "<", counted ? length : 0);
    run_sent = 0;
    int verdict = handleMessage(nm, xdata->get_data(), length);
    // Tested before the verdict, as a break returns 0 itself. While stopping, the break is dropped
    // and the verdict forced to 1, so the engine can run on to its stop.
    if (break_seen) {
        ack_required = 0;
        break_seen = 0;
        if (!stopping) {
            if (ApplBase)
                ApplBase->stop();
            verdict = 0;
        } else {
            verdict = 1;
        }
    }
    if (verdict == 0 || !ApplBase)
        return;
    ApplicationDatabaseIf &db = *ApplBase;
    // A step is complete when nothing asked for an acknowledgement: the run stops here instead of
    // being continued.
    if (db.running() && db.stepped() && !ack_required && !stopping) {
        db.stop();
        return;
    }
    // Returns before ack_required is cleared, so a pending acknowledgement survives the hold.
    if (held && !stopping)
        return;
    // Continue if not running, or if running with neither a halt nor a pending pause. A halted run
    // continues just for an acknowledgement or while stopping; a pending pause without a halt
    // sends nothing.
    bool go_on;
    if (!db.running())
        go_on = true;
    else if (!db.halted() && !db.pause_pending())
        go_on = true;
    else if (db.halted())
        go_on = ack_required || stopping;
    else
        go_on = false;
    ack_required = 0;
    if (!go_on)
        return;
    xdata->puts_message(db.replaying() ? "replay_run" : "run");
    xdata->puts_data(nullptr);
    send_after_delay(nm);
}

// Expects the run message already in the buffer. The immediate path sends it as it stands; the
// timer path builds it anew in send_run(), since the buffer may be reused before the timer
// expires.
void Client::send_after_delay(const char *name)
{
    if (delay == 0 || strcmp(name, "information") == 0 || strcmp(name, "starting") == 0 ||
        strcmp(name, "start_reformatting") == 0 || strcmp(name, "end_reformatting") == 0) {
        send(0, 0);
        return;
    }
    send_timer->start(delay, true);
    if (!send_timer->running())
        report_fault("comms", __LINE__, "Timer can't be set");
}

long Client::send_when_timer_expires(VObject &)
{
    send_timer->stop();
    // The replay state is read at expiry, not when the timer was started. A wait for "stopped"
    // stops this timer and sends the run itself if none has gone out.
    send_run(ApplBase && ApplBase->replaying());
    return 0;
}

long Client::halt_when_timer_expires(VObject &)
{
    halt_timer->stop();
    // Tested again because ApplBase may have changed while the timer ran.
    if (ApplBase)
        ApplBase->stop();
    return 0;
}

// Overwrites the message in the buffer. Returns 1 when it was written and 0 without a buffer or a
// usable connection.
int Client::send_run(int replay)
{
    if (!xdata || !xdata->has_buffer())
        return 0;
    xdata->puts_message(replay ? "replay_run" : "run");
    xdata->puts_data(nullptr);
    return send(0, 0);
}

// A halt_delay of 0 stops at once, without going through the timer.
void Client::delay_halt()
{
    if (halt_delay > 0) {
        halt_timer->start(halt_delay, true);
        if (!halt_timer->running())
            report_fault("comms", __LINE__, "Timer can't be set");
    } else if (ApplBase) {
        ApplBase->stop();
    }
}
