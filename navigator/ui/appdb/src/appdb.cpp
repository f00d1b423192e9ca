// The application database's side of the engine link.
#include "appdb/appdb.h"

#include <link/socket.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/signals.h>
#include <views/vcollect.h>

#include <climits>
#include <cstring>

namespace {
// Writable arrays rather than literals, because the tables in LoadDirectories hold plain char
// pointers, which a string literal cannot initialise.
char default_sources[] = "c;cc;cpp;";
char default_clinkage[] = "c;";

// Every byte of a counted text from the engine, NUL bytes included.
std::string whole_text(const GString *g)
{
    if (!g)
        return "";
    // The length comes from gstrlen(), not from a search for the end: five bytes "ab", NUL, "cd"
    // give a string of size 5, where building from the pointer alone would stop at 2. The buffer
    // from chstr() is freed here with delete[].
    char *c = g->chstr();
    std::string t(c, size_t(g->gstrlen()));
    delete[] c;
    return t;
}
}  // namespace

// Sends the settings first and the directories last, so that loading starts under settings the
// engine has accepted. The conditions are joined with ||, so the first refusal skips all later
// requests and answers 0; settings accepted before it are not taken back.
int ApplicationDatabase::LoadDirectories(char **entries, const ProjectSettings &s)
{
    // Lists ended by a null pointer, used when the settings name no extensions of their own. They
    // are locals, so they are valid just until this method returns.
    char *src[] = {default_sources, nullptr};
    char *cl[] = {default_clinkage, nullptr};
    if (!vizoD->KS_IncludePaths(s.include_paths) || !vizoD->KS_Macros(s.macros) ||
        !vizoD->KS_Parsing(s.build_call_tree, s.verbose, s.cache_headers, s.cache_memory, s.check_macros) ||
        !vizoD->KS_SourceExtentions(s.source_extensions ? s.source_extensions : src) ||
        !vizoD->KS_CLinkageExtentions(s.clinkage, s.clinkage_extensions ? s.clinkage_extensions : cl))
        return 0;
    return vizoD->LoadDirectories(entries);
}

std::string ApplicationDatabase::text_of(char *payload)
{
    GString *g = vizoD->GivenLengthAndString(payload);
    std::string t = whole_text(g);
    delete g;
    return t;
}

// A completion or termination that was noted earlier uses up one call: both flags are cleared, 0
// comes back and no trigger fires. The next call finds them clear, fires kTrigStarted and answers
// 1.
int ApplicationDatabase::start()
{
    if (completedD || terminatedD) {
        completedD = terminatedD = false;
        return 0;
    }
    callbacks_.FireTrigger(kTrigStarted);
    return 1;
}

void ApplicationDatabase::complete_replay()
{
    // Halting comes first, so listeners get kTrigHalted before kTrigReplayCompleted. If the run
    // was already halted, stop() fires nothing and they get the second trigger alone.
    stop();
    callbacks_.FireTrigger(kTrigReplayCompleted);
}

void ApplicationDatabase::errormsg(char *payload)
{
    stop();
    GString *g = vizoD->GivenLengthAndString(payload);
    // The text is stored before the trigger fires, so a listener that reads last_errorD finds this
    // error and not the one before. The string g is deleted right after, so a listener must copy
    // what it wants to keep.
    last_errorD = whole_text(g);
    callbacks_.FireTrigger(kTrigError, g);
    delete g;
}

void ApplicationDatabase::infomsg(char *payload)
{
    GString *g = vizoD->GivenLengthAndString(payload);
    last_infoD = whole_text(g);
    callbacks_.FireTrigger(kTrigInformation, g);
    delete g;
}

void ApplicationDatabase::swansong(char *payload)
{
    GString *g = vizoD->GivenLengthAndString(payload);
    swansongD = whole_text(g);
    // The text is kept in swansongD whether or not a handler is installed; the handler is called
    // just when there is also a string to hand over.
    if (signal_handler && g)
        signal_handler->swansong_handler(g);
    delete g;
}

void ApplicationDatabase::ApplGivenWizardMessage(char *payload)
{
    WizMessage *w = vizoD->GivenWizardMessage(payload);
    callbacks_.FireTrigger(kTrigWizard, w);
    delete w;
}

void ApplicationDatabase::Exclude(char *payload)
{
    // The -1 marks a kind that was not read. Kind 0 carries function ids, kind 1 class ids and
    // kind 2 no list, so its trigger fires with null ids. Any other kind, such as 3, is reported
    // as a fault and fires nothing.
    int k = -1;
    char *rest = vizoD->ExcludeWhat(payload, &k);
    if (!rest && k < 0) {
        report_fault("applbase", __LINE__, "Invalid exclude type %d", k);
        return;
    }
    VContainer *ids = nullptr;
    if (k == 0)
        ids = vizoD->GivenFunctions(rest);
    else if (k == 1)
        ids = vizoD->GivenClasses(rest);
    else if (k != 2) {
        report_fault("applbase", __LINE__, "Invalid exclude type %d", k);
        return;
    }
    callbacks_.FireTrigger(kTrigExclude, k, ids);
    delete ids;
}

void ApplicationDatabase::stop()
{
    if (halted_)
        return;
    // Set before the trigger fires, so a listener that calls stop() again returns at the test
    // above. However often it is called while halted, kTrigHalted fires once.
    halted_ = true;
    pause_pending_ = false;
    callbacks_.FireTrigger(kTrigHalted);
}

ApdObjects *ApplicationDatabase::ApdGivenObjects(char *payload, int replay)
{
    VOrdCollect *c = vizoD->GivenObjects(payload, replay ? APD_REPLAY_OBJECT : APD_OBJECT);
    // A null reply gives an empty collection, so the callers below can loop over the result
    // without testing it for null.
    auto *objects = new ApdObjects(c ? c->count() : 0);
    for (int i = 0; c && i < c->count(); ++i)
        objects->initialise(static_cast<ApdObject *>(c->idAt(i)), i);
    delete c;   // the records now belong to the cache
    return objects;
}

// For messages that carry ids instead of whole records: each entry becomes a handle of the given
// type, and no record is built here. As in ApdGivenObjects, a null reply gives an empty
// collection.
ApdObjects *ApplicationDatabase::ApdGivenObjectIds(char *payload, long type)
{
    VContainer *ids = vizoD->GivenIds(payload);
    auto *objects = new ApdObjects(ids ? ids->count() : 0);
    for (int i = 0; ids && i < ids->count(); ++i) {
        Sp<ApdObject> h(strtoll(static_cast<const char *>(ids->at(i)), nullptr, 16), type);
        h.set_pio();
        objects->set(h, i);
    }
    delete ids;
    return objects;
}

void ApplicationDatabase::AddToParentsChildren(Sp<ApdObject> object)
{
    // Each object has one parent per view, 0 and 1, and view 1 is the one ApdGivenReparent
    // changes. A parent id of 0 means there is no parent in that view, and the handle must not be
    // followed.
    for (int view = 0; view < 2; ++view) {
        Sp<ApdObject> parent = object->parent(view);
        if (parent.id() != 0)
            parent->add_child(object, view);
    }
}

namespace {
// A deleted object leaves the child lists of both its parents.
void leave_parents(Sp<ApdObject> &object)
{
    for (int view = 0; view < 2; ++view) {
        Sp<ApdObject> parent = object->parent(view);
        if (parent.id() != 0)
            parent->remove_child(object, view);
    }
}
}  // namespace

ApdObjects *ApplicationDatabase::ApdGivenCreateObjects(char *payload, int replay)
{
    ApdObjects *objects = ApdGivenObjects(payload, replay);
    for (int i = 0; i < objects->count(); ++i)
        AddToParentsChildren(objects->object(i));
    return objects;
}

VOrdCollect *ApplicationDatabase::ApdGivenCallMessages(char *payload, int replay)
{
    return vizoD->GivenCallMessages(payload, replay ? APD_REPLAY_CALL : APD_CALL);
}

VOrdCollect *ApplicationDatabase::ApdGivenReturnMessages(char *payload, int replay)
{
    return vizoD->GivenReturnMessages(payload, replay ? APD_REPLAY_RETURN : APD_RETURN);
}

ApdObjects *ApplicationDatabase::ApdGivenDeleteObjects(char *payload, int replay)
{
    ApdObjects *objects = ApdGivenObjects(payload, replay);
    // All deleted objects leave their parents before the first trigger fires. In one combined
    // loop, a view told about the first object could still find the second among a parent's
    // children.
    for (int i = 0; i < objects->count(); ++i)
        if (objects->object(i)->deleted())
            leave_parents(objects->object(i));
    // Each deleted object tells the views interested in it (trigger 22).
    for (int i = 0; i < objects->count(); ++i) {
        Sp<ApdObject> &o = objects->object(i);
        if (o->deleted()) {
            std::string interest = object_interest(o.id());
            callbacks().FireInterestsTrigger(kTrigObjectDeleted, interest.c_str(), objects);
        }
    }
    return objects;
}

ApdObjects *ApplicationDatabase::ApdGivenZombieDelete(char *payload, int replay)
{
    ApdObjects *objects = ApdGivenObjectIds(payload, replay ? APD_REPLAY_OBJECT : APD_OBJECT);
    for (int i = 0; i < objects->count(); ++i) {
        Sp<ApdObject> &o = objects->object(i);
        // The message holds ids alone, so the deleted state is set here; in ApdGivenDeleteObjects
        // it arrives with the records. No interest trigger is fired on this path.
        o->set_deleted();
        leave_parents(o);
    }
    return objects;
}

VOrdCollect *ApplicationDatabase::ApdGivenDataMessages(char *payload)
{
    return vizoD->GivenDataMessages(payload);
}

VOrdCollect *ApplicationDatabase::ApdGivenAdhocMessages(char *payload)
{
    return vizoD->GivenAdhocMessages(payload);
}

ApdObjects *ApplicationDatabase::ApdGivenReparent(char *payload, int replay)
{
    ApdObjects *objects = ApdGivenObjectIds(payload, replay ? APD_REPLAY_OBJECT : APD_OBJECT);
    // The message is three ids in a fixed order: old parent, new parent, child. With any other
    // count the roles cannot be told apart, so nothing is changed and the answer is null.
    if (objects->count() != 3) {
        report_fault("applbase", __LINE__, "reparent has %d ids", objects->count());
        delete objects;
        return nullptr;
    }
    Sp<ApdObject> &old_parent = objects->object(0), &new_parent = objects->object(1), &child = objects->object(2);
    old_parent->remove_child(child, 1);
    new_parent->add_child(child, 1);
    child->set_reference_parent(new_parent);
    return objects;
}

ApdObjects *ApplicationDatabase::ApdGivenMarkedObjects(char *payload)
{
    ApdObjects *objects = ApdGivenObjectIds(payload, APD_OBJECT);
    for (int i = 0; i < objects->count(); ++i)
        objects->object(i)->set_marked();
    return objects;
}

long long ApplicationDatabase::ApdGivenDeleteMessage(char *payload)
{
    return vizoD->GivenDeleteMessage(payload);
}

VOrdCollect *ApplicationDatabase::ApdGivenSourceLine(char *payload, long long *first, long long *second)
{
    ApdFilePosn *p = vizoD->GivenSourceLine(payload, first, second);
    // The payload is decoded before this test, because first and second are filled by that call.
    // With nothing loaded the position is dropped and the answer is null; when loaded, a missing
    // position gives an empty list.
    if (!loadedD) {
        delete p;
        return nullptr;
    }
    VOrdCollect *c = new VOrdCollect;
    if (p)
        c->add(p);
    return c;
}

GString *ApplicationDatabase::GivenLengthAndString(char *payload)
{
    return vizoD->GivenLengthAndString(payload);
}

const char *ApplicationDatabase::data_message_thread(VObject *message)
{
    auto *m = dynamic_cast<ApdMessage *>(message);
    if (!m)
        return nullptr;
    // Named from the handle's id, so that no thread record is fetched.
    thread_name(thread_nameD, m->thread().id());
    // The answer points to a member that the next call writes again, so a caller that needs two
    // names at once must copy the first.
    return thread_nameD;
}


