// The application database's settings requests and the queries beyond the
// data model's lazy lists: inclusion and exclusion by list and pattern,
// stop points, sources, references, objects, threads, stacks, messages,
// data views, the filter database and wizard, message-view queries and
// clusters by name. Each forwards to the engine link and brings the reply
// into the record cache through a collection the caller owns.
#include "appdb/appdb.h"
#include "records.h"

#include <link/client.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apddata.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdref.h>
#include <model/apdsrc.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <views/vcollect.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Settings pairs: a kind (ApplicationDatabase::SettingKind) and a value, and a
// pattern after a kind-1 pair.

struct Pair {
    // Decides how value is used, and in read_pairs() also whether a third argument is read.
    int kind;
    int value;
    // Null for every kind except kByPattern. It points at the caller's own text, so the pairs must
    // not outlive the call that read them.
    const char *pattern;
};

// The count is of pairs, not of arguments: n = 2 with kByList, 1, kByPattern, 0, "Foo*" reads five
// arguments. Nothing checks the types, so callers must pass plain ints and a const char pointer; a
// missing pattern would shift every later read.
std::vector<Pair> read_pairs(int n, va_list ap)
{
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
        // The braces matter: initialisers inside them are evaluated from left to right, so the
        // kind is read before the value. As arguments of an ordinary call the two reads could
        // happen in either order.
        Pair p{va_arg(ap, int), va_arg(ap, int), nullptr};
        if (p.kind == ApplicationDatabase::kByPattern)
            p.pattern = va_arg(ap, const char *);
        pairs.push_back(p);
    }
    return pairs;
}

using appdb_records::records;
using appdb_records::sorted_records;

// ApdClasses::initialise() is called with a third argument, so the classes are entered through
// their own pair of lambdas instead of records().
ApdClasses *class_records(VOrdCollect *list)
{
    return appdb_records::enter_records<ApdClasses, ApdClass>(
        list, [](int n) { return new ApdClasses(n); },
        [](ApdClasses *c, ApdClass *r, int i) { c->initialise(r, i, 0); });
}

ApdFilePosn *position(ApdFilePosn *p)
{
    if (p) {
        ApdFilePosns one(1);
        one.initialise(p, 0);
    }
    return p;
}

// A set call has work when its list has records, or when one of its pairs
// goes by pattern: the engine drops or adds a pattern whatever it matches
// now, so a pattern whose records are gone can still be taken back.
template <class Records> bool has_work(Records *records, const std::vector<Pair> &pairs)
{
    // A null collection stops the call even when a pattern is given, because the set methods go on
    // to read its count. To take back a pattern that matches nothing now, the caller passes an
    // empty collection, not null.
    if (!records)
        return false;
    if (records->count() > 0)
        return true;
    for (const Pair &p : pairs)
        if (p.kind == ApplicationDatabase::kByPattern)
            return true;
    return false;
}

// Reads the id in the first element of a stop-point reply. The answer is 0 for a null or empty
// reply, and also for an element too large for the buffer, so callers treat 0 as "no id given".
long long first_id(VContainer *ids)
{
    if (!ids || ids->count() == 0)
        return 0;
    char text[80] = {};
    if (ids->elementSize() < sizeof text)
        ids->fetch(0, text);
    // Limits the text to sixteen hexadecimal digits, the most a 64-bit id can have; "2a" gives 42.
    text[16] = '\0';
    return (long long)strtoull(text, nullptr, 16);
}

}  // namespace

// The pairs that follow the count in a settings request's arguments.
#define SETTINGS_PAIRS(n, pairs)                                                                                       \
    std::vector<Pair> pairs;                                                                                           \
    do {                                                                                                               \
        va_list ap_;                                                                                                   \
        va_start(ap_, n);                                                                                              \
        pairs = read_pairs(n, ap_);                                                                                    \
        va_end(ap_);                                                                                                   \
    } while (0)

// Tests one item before it is sent. Null is accepted, as there is no text to spoil the request,
// while "A;B" is refused. The fault is reported here, so a caller has just to leave the request
// out.
bool ApplicationDatabase::item_ok(const char *text, const char *what)
{
    if (!text)
        return true;
    if (strpbrk(text, ";\n")) {
        report_fault("applbase", __LINE__, "%s \"%s\" holds a \";\" or a newline and is not sent", what, text);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- classes, clusters, modules

ApdClasses *ApplicationDatabase::ApdGetExcludedClasses()
{
    if (!executable_loadedD)
        return nullptr;
    ApdClasses *c = class_records(vizo()->FetchExcludedClasses());
    if (c)
        c->sortbyname();
    return c;
}

// The patterns are handed on as the engine's list, without the record cache: they are texts the
// user excluded by, not records. The same holds for the cluster, module and function versions.
VOrdCollect *ApplicationDatabase::ApdGetExcludedClassREs()
{
    return executable_loadedD ? vizo()->FetchExcludedClassREs() : nullptr;
}

void ApplicationDatabase::ApdSetClasses(ApdClasses *classes, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    // Reading the pairs comes before this test, but nothing is sent or flagged until it passes.
    // With no work to do, the inclusion trigger does not fire either.
    if (!executable_loadedD || !has_work(classes, pairs))
        return;
    for (const Pair &p : pairs) {
        // An empty list has nothing to send for a by-list pair, but a by-pattern pair in the same
        // call still goes to the engine.
        if (p.kind == kByList && classes->count() == 0)
            continue;
        // Set before the request is made, so the hierarchy counts as out of date even if the
        // engine refuses.
        class_hierarchy_staleD = 1;
        int ok = 0;
        if (p.kind == kByList)
            ok = vizo()->IncludeClasses(classes, p.value);
        else if (p.kind == kByPattern)
            ok = item_ok(p.pattern, "class pattern") && vizo()->IncludeClassesRE(p.pattern, p.value);
        else if (p.kind == kLocal)
            ok = 1;
        // The flags follow the engine's consent: a refused pair leaves the records as they were.
        // For a pattern the flags go to the classes the caller listed; no matching is done here. A
        // kLocal pair sends nothing and changes the flags alone.
        if (ok)
            for (int i = 0; i < classes->count(); ++i)
                classes->classp(i)->set_included(p.value);
    }
    // Fires once after all pairs, whether or not they succeeded, so listeners must read the flags
    // from the records.
    callbacks().FireTrigger(kTrigClassInclusion, classes, 2);
}

ApdClusters *ApplicationDatabase::ApdGetClusters()
{
    if (!executable_loadedD)
        return nullptr;
    return sorted_records<ApdClusters, ApdCluster>(vizo()->FetchClusters());
}

ApdClusters *ApplicationDatabase::ApdGetClusters(const char *pattern)
{
    // A pattern that may not be sent gives null, the same answer as having no executable loaded.
    // The result is not sorted, unlike the full cluster list.
    if (!executable_loadedD || !item_ok(pattern, "cluster pattern"))
        return nullptr;
    return records<ApdClusters, ApdCluster>(vizo()->FetchClusters(pattern));
}

ApdClusters *ApplicationDatabase::ApdGetExcludedClusters()
{
    if (!executable_loadedD)
        return nullptr;
    return sorted_records<ApdClusters, ApdCluster>(vizo()->FetchExcludedClusters());
}

VOrdCollect *ApplicationDatabase::ApdGetExcludedClusterREs()
{
    return executable_loadedD ? vizo()->FetchExcludedClusterREs() : nullptr;
}

// Clusters are included and excluded on the navigator's side only: the
// engine has no request for them.
void ApplicationDatabase::ApdSetClusters(ApdClusters *clusters, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    // The count is tested directly instead of through has_work(): with no engine request to make,
    // a pattern on its own has nothing to act on.
    if (!executable_loadedD || !clusters || clusters->count() == 0)
        return;
    for (const Pair &p : pairs) {
        if (p.kind != kByList && p.kind != kByPattern)
            continue;
        // The pattern is checked but not matched: a by-pattern pair marks every cluster in the
        // list, just as a by-list pair does. With several pairs the last accepted value stands.
        if (p.kind == kByPattern && !item_ok(p.pattern, "cluster pattern"))
            continue;
        for (int i = 0; i < clusters->count(); ++i)
            clusters->cluster(i)->set_included(p.value);
    }
}

ApdModules *ApplicationDatabase::ApdGetExcludedModules()
{
    if (!executable_loadedD)
        return nullptr;
    return sorted_records<ApdModules, ApdModule>(vizo()->FetchExcludedModules());
}

VOrdCollect *ApplicationDatabase::ApdGetExcludedModuleREs()
{
    return executable_loadedD ? vizo()->FetchExcludedModuleREs() : nullptr;
}

void ApplicationDatabase::ApdSetModules(ApdModules *modules, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    if (!executable_loadedD || !has_work(modules, pairs))
        return;
    for (const Pair &p : pairs) {
        if (p.kind != kByList && p.kind != kByPattern)
            continue;
        if (p.kind == kByList && modules->count() == 0)
            continue;
        // The class hierarchy goes out of date when modules are included. Excluding them leaves
        // the flag alone, whereas ApdSetClasses sets it for both.
        if (p.value)
            class_hierarchy_staleD = 1;
        // The conditional binds more loosely than &&, so item_ok() belongs to the pattern branch
        // alone; a by-list pair is sent without that test.
        int ok = p.kind == kByList ? vizo()->IncludeModules(modules, p.value)
                                   : item_ok(p.pattern, "module pattern") && vizo()->IncludeModulesRE(p.pattern, p.value);
        if (ok)
            for (int i = 0; i < modules->count(); ++i)
                modules->module(i)->set_included(p.value);
    }
    callbacks().FireTrigger(kTrigModuleInclusion, modules, 0);
}

// ---------------------------------------------------------------- functions

int ApplicationDatabase::ApdGetFunctionCount(const char *pattern)
{
    // The -1 keeps "could not ask" apart from a true count of 0.
    if (!vizo()->ok_to_communicate())
        return -1;
    return vizo()->FetchFunctionCount(pattern);
}

ApdFunctions *ApplicationDatabase::ApdGetExcludedFunctions()
{
    if (!executable_loadedD)
        return nullptr;
    VOrdCollect *list = vizo()->FetchExcludedFunctions();
    if (!list)
        return nullptr;
    int n = list->count();
    auto *c = new ApdFunctions(n);
    for (int i = 0; i < n; ++i) {
        c->initialise(dynamic_cast<ApdFunction *>(list->idAt(i)), i);
        // An excluded function proves that its class has excluded member functions, so the class
        // is flagged without asking the engine. This extra step is why the loop is written out
        // here instead of using records().
        c->function(i)->classp()->set_excluded_mfs(1);
    }
    delete list;
    c->sortbyname();
    return c;
}

VOrdCollect *ApplicationDatabase::ApdGetExcludedFunctionREs()
{
    return executable_loadedD ? vizo()->FetchExcludedFunctionREs() : nullptr;
}

ApdFunctions *ApplicationDatabase::ApdGetFunctionsWithBreakPoints(Sp<ApdFile> file)
{
    if (!executable_loadedD)
        return nullptr;
    return sorted_records<ApdFunctions, ApdFunction>(vizo()->FetchFunctionsWithBreakPoints(file));
}

ApdFunctions *ApplicationDatabase::ApdGetFunctionsWithBreakPoints(int drop_copies)
{
    if (!executable_loadedD)
        return nullptr;
    VOrdCollect *list = vizo()->FetchFunctionsWithBreakPoints();
    if (!list)
        return nullptr;
    if (drop_copies)
        for (int i = list->count() - 1; i >= 0; --i) {
            auto *f = dynamic_cast<ApdFunction *>(list->idAt(i));
            if (f && f->copy()) {
                list->removeAt(i);
                // The copy is out of the list and has not entered the cache, so nothing else will
                // free it.
                delete f;
            }
        }
    ApdFunctions *c = records<ApdFunctions, ApdFunction>(list);
    c->sortbyname();
    return c;
}

void ApplicationDatabase::inclusion_update(Sp<ApdFunction> &function, int value)
{
    Sp<ApdClass> cls = function->classp();
    function->set_included(value);
    // The class's flag can change only one way: an inclusion may leave it
    // without excluded member functions, an exclusion gives it one.
    if ((value && cls->excluded_mfs()) || (!value && !cls->excluded_mfs()))
        cls->set_excluded_mfs(vizo()->HasExcludedMfs(cls));
}

// Stop points go to the engine one function at a time. The functions whose
// request succeeded take their new state and the trigger tells the views
// about them, so the display agrees with the engine even when a later
// request fails; the failure is still the answer.
int ApplicationDatabase::ApdSetFunctions(ApdFunctions *functions, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    // No work is answered with 0, the same value as a failed request, so 0 does not prove that the
    // engine refused something.
    if (!executable_loadedD || !has_work(functions, pairs))
        return 0;
    int result = 1;
    for (const Pair &p : pairs) {
        if (p.kind == kByList && functions->count() == 0)
            continue;
        class_hierarchy_staleD = 1;
        switch (p.kind) {
        case kByList:
        case kByPattern: {
            int ok = p.kind == kByList ? vizo()->IncludeFunctions(functions, p.value)
                                       : item_ok(p.pattern, "function pattern") &&
                                             vizo()->IncludeFunctionsRE(p.pattern, p.value);
            // A refusal ends this pair alone: the break leaves the switch, later pairs are still
            // tried, and result stays 0 to the end.
            if (!ok) {
                result = 0;
                break;
            }
            for (int i = 0; i < functions->count(); ++i)
                inclusion_update(functions->function(i), p.value);
            callbacks().FireTrigger(kTrigFunctionInclusion, functions, 0);
            break;
        }
        case kEntryStop:
        case kExitStop: {
            bool entry = p.kind == kEntryStop;
            std::vector<int> done;
            for (int i = 0; i < functions->count(); ++i) {
                // A collection of one, so that the engine's answer belongs to exactly one
                // function. A single request for the whole list could not show which functions had
                // taken the stop.
                ApdFunctions one(1);
                one.set(functions->function(i), 0);
                int ok = entry ? vizo()->EntryBreakPoint(&one, p.value) : vizo()->ExitBreakPoint(&one, p.value);
                // The first refusal ends the requests for this pair. With five functions and a
                // refusal at index 2, done holds 0 and 1, and the last two are not asked.
                if (!ok) {
                    result = 0;
                    break;
                }
                done.push_back(i);
            }
            if (done.empty())
                break;
            // Filled with the handles of the confirmed functions. It is a local, so listeners may
            // use it during the trigger but must not keep its address.
            ApdFunctions changed(int(done.size()));
            for (size_t k = 0; k < done.size(); ++k) {
                Sp<ApdFunction> &f = functions->function(done[k]);
                if (entry)
                    f->set_stop_on_entry(p.value);
                else
                    f->set_stop_on_exit(p.value);
                changed.set(f, int(k));
            }
            // When every function was confirmed, the caller's own collection goes to the
            // listeners; after a partial result they get just the changed ones.
            ApdFunctions *fired = done.size() == size_t(functions->count()) ? functions : &changed;
            callbacks().FireTrigger(entry ? kTrigEntryStops : kTrigExitStops, fired, entry ? 2 : 3);
            break;
        }
        // The change is already known to the engine or concerns this side alone, so no inclusion
        // is sent. The class flag is asked for again for each function, without the shortcut in
        // inclusion_update().
        case kLocal:
            for (int i = 0; i < functions->count(); ++i) {
                Sp<ApdFunction> &f = functions->function(i);
                f->set_included(p.value);
                Sp<ApdClass> cls = f->classp();
                cls->set_excluded_mfs(vizo()->HasExcludedMfs(cls));
            }
            callbacks().FireTrigger(kTrigFunctionInclusion, functions, 0);
            break;
        // Kinds with no meaning for functions, such as kSourceStop, are passed over and do not
        // turn the result into a failure.
        default:
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------- files, sources, references

ApdFIFPosns *ApplicationDatabase::ApdGrepFiles(const char *pattern, ApdFiles *files)
{
    if (!any_loaded())
        return nullptr;
    VOrdCollect *found = vizo()->FetchGrepFiles(pattern, files);
    if (!found)
        return nullptr;   // refused: the engine's error said why
    return sorted_records<ApdFIFPosns, ApdFIFPosn>(found);
}

ApdFilePosn *ApplicationDatabase::ApdActiveMethod(Sp<ApdCallMessage> call)
{
    return executable_loadedD ? position(vizo()->FetchActiveMethod(call)) : nullptr;
}

ApdFilePosn *ApplicationDatabase::ApdSourceOn(long long *first, long long *second)
{
    if (!executable_loadedD)
        return nullptr;
    ApdFilePosn *p = vizo()->SourceOn(first, second);
    // Tracing counts as on when the engine answers with a position. A null reply leaves the flag
    // as it was, and position() hands the null on.
    if (p)
        source_tracingD = 1;
    return position(p);
}

int ApplicationDatabase::ApdSourceOff()
{
    // The flag is cleared after the engine has agreed, so a refused request leaves it in step with
    // tracing that is still running.
    if (!vizo()->SourceOff())
        return 0;
    source_tracingD = 0;
    return 1;
}

namespace {
ApdSources *stop_points(VOrdCollect *list)
{
    if (!list)
        return nullptr;
    int n = list->count();
    auto *c = new ApdSources(n);
    for (int i = 0; i < n; ++i) {
        auto *s = dynamic_cast<ApdSource *>(list->idAt(i));
        // The query lists stop points that exist, so each record is marked as set here, before it
        // enters the cache and is shown.
        if (s)
            s->set_set(1);
        c->initialise(s, i, 0);
    }
    delete list;
    c->sortbynameline();
    return c;
}
}  // namespace

ApdSources *ApplicationDatabase::ApdGetSourceBreakPoints()
{
    return executable_loadedD ? stop_points(vizo()->FetchSourceBreakPoints()) : nullptr;
}

ApdSources *ApplicationDatabase::ApdGetSourceBreakPoints(Sp<ApdFile> file)
{
    return executable_loadedD ? stop_points(vizo()->FetchSourceBreakPoints(file)) : nullptr;
}

void ApplicationDatabase::ApdSetSource(ApdSource *source, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    if (!executable_loadedD || !source)
        return;
    for (const Pair &p : pairs) {
        if (p.kind != kSourceStop)
            continue;
        VContainer *ids = vizo()->SourceBreakPoint(source, p.value);
        // A null reply means the engine did not confirm: the record keeps its id and flag and no
        // trigger fires for this pair.
        if (!ids)
            continue;
        long long id = first_id(ids);
        delete ids;
        // An id of 0 means the reply named none, and the record then keeps the id it has.
        if (id != 0)
            source->set_id(id);
        source->set_set(p.value);
        // The trigger takes a collection, so the single record is wrapped in one. By then id and
        // flag are up to date, which is the state the listeners read.
        ApdSources one(1);
        one.initialise(source, 0, 0);
        callbacks().FireTrigger(kTrigSourceStops, &one, 5);
    }
}

// One request per stop point, each confirmed on its own: only the records
// the engine confirmed change their flag, and the trigger names them.
int ApplicationDatabase::ApdSetSources(ApdSources *sources, int n, ...)
{
    SETTINGS_PAIRS(n, pairs);
    // As in ApdSetFunctions, 0 covers both a failure and a call with nothing to do.
    if (!executable_loadedD || !sources || sources->count() == 0)
        return 0;
    int result = 1;
    for (const Pair &p : pairs) {
        if (p.kind != kSourceStop)
            continue;
        std::vector<int> done;
        for (int i = 0; i < sources->count(); ++i) {
            // The request takes a plain record pointer, and operator->() is how one is obtained
            // from the handle.
            VContainer *ids = vizo()->SourceBreakPoint(sources->source(i).operator->(), p.value);
            if (!ids) {
                result = 0;
                // Goes on to the next stop point, unlike the entry and exit stops, which end at
                // the first refusal. With four sources and index 1 refused, done holds 0, 2 and 3,
                // and the result is 0.
                continue;
            }
            long long id = first_id(ids);
            delete ids;
            // The id is taken over when a stop point is set; when one is removed, the record keeps
            // the id it had.
            if (id != 0 && p.value)
                sources->source(i)->set_id(id);
            done.push_back(i);
        }
        if (done.empty())
            continue;
        ApdSources changed(int(done.size()));
        for (size_t k = 0; k < done.size(); ++k) {
            Sp<ApdSource> &s = sources->source(done[k]);
            s->set_set(p.value);
            changed.set(s, int(k));
        }
        // The caller's collection is passed on when all were confirmed. Otherwise the listeners
        // get the local one, which is gone once this pass of the loop ends.
        ApdSources *fired = done.size() == size_t(sources->count()) ? sources : &changed;
        callbacks().FireTrigger(kTrigSourceStops, fired, 5);
    }
    return result;
}

long long ApplicationDatabase::FetchFunctionSourceLine(long long file, int line)
{
    return vizo()->FetchFunctionSourceLine(file, line);
}

int ApplicationDatabase::FetchSourceLineHasCode(long long file, int line)
{
    return vizo()->FetchSourceLineHasCode(file, line);
}

ApdReferences *ApplicationDatabase::ApdGetReferences(Sp<ApdObject> object, int from)
{
    if (!executable_loadedD)
        return nullptr;
    return records<ApdReferences, ApdReference>(vizo()->FetchReferences(object, from));
}

int ApplicationDatabase::ApdWhatIsReference(Sp<ApdReference> reference)
{
    // Without a loaded executable the answer is 0 and the engine is not asked.
    return executable_loadedD ? vizo()->WhatIsReference(reference) : 0;
}

// ---------------------------------------------------------------- objects, threads, stacks, data

ApdObjects *ApplicationDatabase::ApdGetObjects()
{
    return executable_loadedD ? records<ApdObjects, ApdObject>(vizo()->FetchObjects()) : nullptr;
}

ApdObjects *ApplicationDatabase::ApdGetReplayObjects(int first, int second)
{
    if (!executable_loadedD)
        return nullptr;
    // Has to come before the fetch, so that clearing cannot touch the records this call is about
    // to enter. When no executable is loaded the method has already returned, and the replay state
    // stays.
    clear_replay();
    ApdObjects *c = records<ApdObjects, ApdObject>(vizo()->FetchReplayObjects(first, second));
    if (c)
        c->sortbynameinstance();
    return c;
}

ApdThread *ApplicationDatabase::ApdGetCurrentThread()
{
    if (!executable_loadedD)
        return nullptr;
    // Without thread support there is nothing to ask, so one record named "def" with the id
    // kApdDefaultThread takes the place of the reply. Both branches then take the same path into
    // the cache and the thread list.
    ApdThread *rec = ApplicationThread::thread_support() ? vizo()->FetchCurrentThread()
                                                          : new ApdThread("def", kApdDefaultThread, 1, APD_THREAD);
    if (rec) {
        ApdThreads one(1);
        one.initialise(rec, 0);
        add_thread(one.thread(0));
    }
    return rec;
}

// Brings the known threads into line with the engine and answers how many threads it reported,
// which is not the number newly added. Without thread support that is the single default thread.
int ApplicationDatabase::ApdGetThreads()
{
    if (!executable_loadedD)
        return 0;
    if (!ApplicationThread::thread_support()) {
        ApdThreads one(1);
        one.initialise(new ApdThread("def", kApdDefaultThread, 1, APD_THREAD), 0);
        add_thread(one.thread(0));
        return 1;
    }
    VOrdCollect *list = vizo()->FetchThreads();
    if (!list)
        return 0;
    int n = list->count();
    ApdThreads threads(n);
    for (int i = 0; i < n; ++i)
        threads.initialise(dynamic_cast<ApdThread *>(list->idAt(i)), i);
    // First every known thread is marked as not included, then those in the reply are marked
    // again. With A and B known and B and C reported, A ends at 0 and B at 1. The other order
    // would wipe the marks just set.
    for (int i = 0; i < no_of_threads(); ++i)
        threadAt(i)->thread()->set_included(0);
    for (int i = 0; i < n; ++i)
        if (ApplicationThread *known = find_thread(threads.thread(i).id()))
            known->thread()->set_included(1);
    delete list;
    // Sorted before the threads are added, so that new ones are added in order of their names.
    threads.sortbyname();
    for (int i = 0; i < n; ++i)
        add_thread(threads.thread(i));
    return n;
}

// Follows ApdGetThreads but uses replay records and leaves the inclusion marks of the known
// threads alone.
int ApplicationDatabase::ApdGetReplayThreads()
{
    if (!executable_loadedD)
        return 0;
    if (!ApplicationThread::thread_support()) {
        ApdThreads one(1);
        one.initialise(new ApdThread("def", kApdDefaultThread, 1, APD_REPLAY_THREAD), 0);
        return 1;
    }
    VOrdCollect *list = vizo()->FetchReplayThreads();
    if (!list)
        return 0;
    int n = list->count();
    ApdThreads threads(n);
    for (int i = 0; i < n; ++i)
        threads.initialise(dynamic_cast<ApdThread *>(list->idAt(i)), i);
    delete list;
    threads.sortbyname();
    for (int i = 0; i < n; ++i)
        add_thread(threads.thread(i));
    return n;
}

ApdMessages *ApplicationDatabase::ApdGetMessages(long long query, int first, int last)
{
    if (!executable_loadedD)
        return nullptr;
    VOrdCollect *list = vizo()->FetchMessages(query, first, last);
    if (!list)
        return nullptr;
    int n = list->count();
    // The range includes both ends: from 10 to 19 is 10 messages. A different count is reported as
    // a fault, but the messages that did come are still used.
    if (n != last - first + 1)
        report_fault("applbase", __LINE__, "from %d to %d (%d)", first, last, n);
    // An empty reply is turned into null, so a caller that gets a collection can count on at least
    // one message.
    if (n == 0) {
        delete list;
        return nullptr;
    }
    ApdMessages *c = records<ApdMessages, ApdMessage>(list);
    add_messages(c, 1);
    return c;
}

ApdDatas *ApplicationDatabase::ApdGetAutoData(Sp<ApdCallMessage> call)
{
    return executable_loadedD ? records<ApdDatas, ApdData>(vizo()->FetchAutoData(call)) : nullptr;
}

ApdDatas *ApplicationDatabase::ApdGetAutoData(Sp<ApdCallMessage> call, long long view, int item, const char *name,
                                        const char *path)
{
    return executable_loadedD ? records<ApdDatas, ApdData>(vizo()->FetchAutoData(call, view, item, name, path))
                              : nullptr;
}

ApdDatas *ApplicationDatabase::ApdGetObjectData(Sp<ApdObject> object)
{
    return executable_loadedD ? records<ApdDatas, ApdData>(vizo()->FetchObjectData(object)) : nullptr;
}

ApdDatas *ApplicationDatabase::ApdGetObjectData(Sp<ApdObject> object, long long view, int item, const char *name,
                                          const char *path)
{
    return executable_loadedD ? records<ApdDatas, ApdData>(vizo()->FetchObjectData(object, view, item, name, path))
                              : nullptr;
}

ApdDatas *ApplicationDatabase::ApdGetEvaluatedExpression(Sp<ApdCallMessage> call, GString *expression, int accept_error)
{
    if (!executable_loadedD)
        return nullptr;
    // accept_error goes to the engine unchanged; the result takes the same path as the other data
    // queries, with null when no executable is loaded.
    return records<ApdDatas, ApdData>(vizo()->FetchEvaluatedExpression(call, expression, accept_error));
}

VOrdCollect *ApplicationDatabase::UpdateData(long long view)
{
    return vizo()->UpdateData(view);
}

VOrdCollect *ApplicationDatabase::UpdateData(long long view, Sp<ApdCallMessage> call)
{
    return vizo()->UpdateData(view, call);
}

void ApplicationDatabase::FreeData(long long view)
{
    vizo()->FreeData(view);
}

GString *ApplicationDatabase::FetchReplaceValue(int kind, long long view, const char *name, GString *value)
{
    return vizo()->FetchReplaceValue(kind, view, name, value);
}

long long ApplicationDatabase::FetchDataXRef(long long view, const char *name)
{
    return vizo()->FetchDataXRef(view, name);
}

void ApplicationDatabase::ExpandQueryResponse(long long view, int first_limit, int second_limit)
{
    vizo()->ExpandQueryResponse(view, first_limit, second_limit);
}

// ---------------------------------------------------------------- filter database, filters, wizard

// Activity-set file names and filter paths follow the rule of every item
// the engine reads: one with ";" or a newline is refused before sending.
int ApplicationDatabase::FdbNew(const char *name) { return item_ok(name, "activity set") ? vizo()->FdbNew(name) : 0; }
int ApplicationDatabase::FdbOpen(const char *name) { return item_ok(name, "activity set") ? vizo()->FdbOpen(name) : 0; }
char *ApplicationDatabase::FdbName() { return vizo()->FdbName(); }
int ApplicationDatabase::FdbSave() { return vizo()->FdbSave(); }
int ApplicationDatabase::FdbSaveAs(const char *name)
{
    return item_ok(name, "activity set") ? vizo()->FdbSaveAs(name) : 0;
}
int ApplicationDatabase::FdbClear() { return vizo()->FdbClear(); }
int ApplicationDatabase::FdbClose() { return vizo()->FdbClose(); }

// The count of loaded filter files follows the engine's own reports
// ("filter_loaded" and "filter_unloaded", seen through their triggers), not
// the requests: a filter the engine refused never counts.
int ApplicationDatabase::LoadFilter(const char *path)
{
    return item_ok(path, "filter file") ? vizo()->LoadFilter(path) : 0;
}

char *ApplicationDatabase::UnloadFilter()
{
    // The awaited "filter_unloaded" is the reply, not a notification: it
    // fires no trigger, so the confirmed unload is counted here.
    char *reply = vizo()->UnloadFilter();
    // The test against 0 keeps the count from going negative, which would upset the "greater than
    // 0" question in AreFiltersOn().
    if (reply && loaded_filtersD > 0)
        --loaded_filtersD;
    return reply;
}

// Tries what is known on this side first, the loaded filter files and then the configuration, and
// asks the engine just when neither settles it.
int ApplicationDatabase::AreFiltersOn()
{
    if (loaded_filtersD > 0)
        return 1;
    if (configD && configD->filtering_on())
        return 1;
    int on = 0;
    // A failed request is answered as "no filters", so 0 can also mean that the engine could not
    // be asked.
    if (!vizo()->AreFiltersOn(&on))
        return 0;
    return on ? 1 : 0;
}

int ApplicationDatabase::ProgramDetails()
{
    int details = 0;
    int ok = vizo()->ProgramDetails(&details);
    // A failed request resets the details to 0, so values from an earlier program do not linger.
    // The return value tells whether the request worked; the details themselves are read from
    // program_detailsD.
    program_detailsD = ok ? details : 0;
    return ok ? 1 : 0;
}

int ApplicationDatabase::SetContextEntryPoint(long long function) { return vizo()->SetContextEntryPoint(function); }
int ApplicationDatabase::LimitMessages(int count) { return vizo()->LimitMessages(count); }
char *ApplicationDatabase::GetReport(const char *name) { return vizo()->GetReport(name); }

void ApplicationDatabase::FilterWizardInit(GString *first, GString *second, GString *third, int a, int b, int c, int d)
{
    vizo()->FilterWizardInit(first, second, third, a, b, c, d);
}

int ApplicationDatabase::FilterWizardOn(int on)
{
    // With no engine link there is nothing to switch and the answer is 1, so callers do not take
    // the missing link for a refusal.
    return vizo() ? vizo()->FilterWizardOn(on) : 1;
}

int ApplicationDatabase::FilterWizardAutoExcludeAll(int on)
{
    return vizo() ? vizo()->FilterWizardAutoExcludeAll(on) : 1;
}

void ApplicationDatabase::ApplWizardReply(int exclude, long long message)
{
    // The answer goes out before run(), so the engine has it when the program moves on. A
    // navigator halted in the meantime stays halted: the reply is sent, but the program is not
    // resumed.
    if (exclude)
        vizo()->FilterWizardExclude(message);
    else
        vizo()->FilterWizardCancel(message);
    // The engine held the running program for the question: resume it.
    if (!halted_)
        vizo()->run(replay_ ? 1 : 0, 0);
}

void ApplicationDatabase::ApplWizardReplaced(long long message)
{
    // The question is cancelled, but unlike ApplWizardReply this does not call run(): the client
    // is marked as held instead, because another question has taken this one's place.
    vizo()->FilterWizardCancel(message);
    if (Client *c = vizo()->get_client())
        c->held = 1;
}

// ---------------------------------------------------------------- message-view queries, clusters by name

long long ApplicationDatabase::MsgViewQueryCreate(const char *term) { return vizo()->MsgViewQueryCreate(term); }

long long ApplicationDatabase::MsgViewQueryModify(long long query, const char *term)
{
    return vizo()->MsgViewQueryModify(query, term);
}

int ApplicationDatabase::MsgViewQueryDestroy(long long query)
{
    // Tested first so that a view closing after the link has gone gets 0 and no request is
    // attempted.
    if (!vizo()->ok_to_communicate())
        return 0;
    return vizo()->MsgViewQueryDestroy(query);
}

// Called on the class and not on vizo(), so building this term needs no engine link. The level,
// expand and collapse terms work the same way; the cluster and object terms go through the link.
char *ApplicationDatabase::BuildQueryThreads(const char *threads) { return VizoInterface::BuildQueryThreads(threads); }

char *ApplicationDatabase::BuildQueryClusterMessages(Sp<ApdCluster> cluster, int from)
{
    return vizo()->BuildQueryClusterMessages(cluster, from);
}

char *ApplicationDatabase::BuildQueryObjectMessages(Sp<ApdObject> object)
{
    return vizo()->BuildQueryObjectMessages(object);
}

char *ApplicationDatabase::BuildQueryLevelEquals(int level) { return VizoInterface::BuildQueryLevelEquals(level); }
char *ApplicationDatabase::BuildQueryExpand(int position, int all) { return VizoInterface::BuildQueryExpand(position, all); }

char *ApplicationDatabase::BuildQueryCollapse(int position, int all)
{
    return VizoInterface::BuildQueryCollapse(position, all);
}

int ApplicationDatabase::GetQueryIndex(long long query, long long message)
{
    // The link takes the message first and the query second, the reverse of this method. Both are
    // long long, so the compiler would not notice if they were swapped.
    return vizo()->GetQueryIndex(message, query);
}

int ApplicationDatabase::MsgViewFind(long long query, int kind, int start, const char *text, int a, int b, int c, int d,
                               int e, int *found, int *other)
{
    // found and other are output pointers handed through to the link, which makes the return value
    // a separate answer from the place that was found.
    return vizo()->MsgViewFind(query, kind, start, text, a, b, c, d, e, found, other);
}

VContainer *ApplicationDatabase::MsgViewCollapseStates(long long query, int first, int last)
{
    return vizo()->MsgViewCollapseStates(query, first, last);
}

long long ApplicationDatabase::AddCluster(const char *name)
{
    // A refused name gives 0 in place of a cluster id, so callers must test for 0 before using the
    // result with ClusterAddClasses() or RemoveCluster().
    if (!item_ok(name, "cluster name"))
        return 0;
    return vizo()->AddCluster(name);
}

int ApplicationDatabase::RemoveCluster(long long cluster) { return vizo()->RemoveCluster(cluster); }

int ApplicationDatabase::ClusterAddClasses(long long cluster, ApdClasses *classes)
{
    return vizo()->ClusterAddClasses(cluster, classes);
}
