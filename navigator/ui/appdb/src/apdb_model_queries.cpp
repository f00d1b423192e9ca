// The application database's queries for the data model: each asks the
// engine link and enters the records of the reply into the record cache
// through a new collection the caller owns. A failed guard answers null
// without asking; a failed request an empty collection.
#include "appdb/appdb.h"
#include "records.h"

#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdsymb.h>
#include <model/apdthrd.h>
#include <views/vcollect.h>

#include <cstdlib>
#include <cstring>

namespace {

using appdb_records::enter_records;
using appdb_records::records;

// The id-list shape: one unbound handle per hexadecimal id, reply order.
template <class C, class R>
C *ids(VContainer *list, long type) {
    // A null list, the mark of a request without a reply, stays null for the caller, so null and
    // an empty collection remain two different answers.
    if (!list)
        return nullptr;
    auto *c = new C(list->count());
    char text[80];
    for (int i = 0; i < list->count(); ++i) {
        memset(text, 0, sizeof text);
        // An element of 80 bytes or more is not fetched. The buffer was zeroed just before, so its
        // text is empty and the entry becomes a handle with id 0 instead of repeating the previous
        // id.
        if (list->elementSize() < sizeof text)
            list->fetch(i, text);
        text[16] = '\0';   // at most 16 hexadecimal digits
        // The parse is unsigned, so ids with the top bit set survive the cast: "1f" gives 31, and
        // sixteen f digits give -1. A signed parse would stop at the largest positive value and
        // merge all such ids into one.
        c->set(Sp<R>((long long)strtoull(text, nullptr, 16), type), i);
    }
    // The callers pass the engine's reply straight in and keep no pointer to it, so the list has
    // to be freed here.
    delete list;
    return c;
}

// The single-position shape: the position enters the cache.
ApdFilePosn *position(ApdFilePosn *p) {
    // The collection exists just for this block, because initialise() is what enters a record. The
    // record itself is what the caller gets, and a null reply passes through untouched, so callers
    // need no test of their own.
    if (p) {
        ApdFilePosns one(1);
        one.initialise(p, 0);
    }
    return p;
}

// Shared by the getters whose result is limited to a class, module or file. They pass the member
// kind_, so the current setting decides the order: 3 sorts by name, any other value by protection
// and name. A null collection is accepted and left alone.
template <class C>
void sort_by_kind(C *c, int kind) {
    if (!c)
        return;
    if (kind == 3)
        c->sortbyname();
    else
        c->sortbyprotectionname();
}

}  // namespace

ApdClasses *ApplicationDatabase::ApdGetClasses(const char *pattern) {
    if (!any_loaded())
        return nullptr;
    auto *c = enter_records<ApdClasses, ApdClass>(vizo()->FetchClasses(pattern), [](int n) { return new ApdClasses(n); },
                                                  [](ApdClasses *l, ApdClass *r, int i) { l->initialise(r, i, 0); });
    if (c)
        c->sortbyname();
    return c;
}

// The whole hierarchy, sorted by name. The records are entered with 0 as the last argument of
// initialise(), where the overload for a named class passes 1.
ApdClasses *ApplicationDatabase::ApdGetClassHierarchy() {
    if (!any_loaded())
        return nullptr;
    auto *c = enter_records<ApdClasses, ApdClass>(vizo()->FetchClassHierarchy(),
                                                  [](int n) { return new ApdClasses(n); },
                                                  [](ApdClasses *l, ApdClass *r, int i) { l->initialise(r, i, 0); });
    if (c) {
        // The derived classes are worked out over the complete collection, so this has to follow
        // the loop that enters the records; run earlier, it would see entries that are still
        // unfilled.
        c->set_derivedclasses();
        c->sortbyname();
    }
    return c;
}

// Unlike the overload without a name, this one does not sort: the classes keep the order of the
// engine's reply, and a caller that relies on that order would be upset by a sort here.
ApdClasses *ApplicationDatabase::ApdGetClassHierarchy(const char *name) {
    if (!any_loaded())
        return nullptr;
    auto *c = enter_records<ApdClasses, ApdClass>(vizo()->FetchClassHierarchy(name),
                                                  [](int n) { return new ApdClasses(n); },
                                                  [](ApdClasses *l, ApdClass *r, int i) { l->initialise(r, i, 1); });
    if (c)
        c->set_derivedclasses();
    return c;
}

// Answers with handles built from ids, not with records, and leaves them in reply order. It needs
// a loaded executable, while the overload taking a pattern is content with any_loaded().
ApdClasses *ApplicationDatabase::ApdGetClasses(Sp<ApdCluster> cluster) {
    if (!executable_loadedD)
        return nullptr;
    return ids<ApdClasses, ApdClass>(vizo()->FetchClasses(cluster), APD_CLASS);
}

ApdModules *ApplicationDatabase::ApdGetModules(const char *pattern) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdModules, ApdModule>(vizo()->FetchModules(pattern));
    if (c)
        c->sortbyname();
    return c;
}

// The collection is built with the class as well as the count, which is why the factory captures
// cls by reference. That is sound because the factory is used during this call, while the
// parameter still exists.
ApdMembers *ApplicationDatabase::ApdGetMembers(const char *pattern, Sp<ApdClass> cls, int inherited) {
    if (!any_loaded())
        return nullptr;
    auto *c = enter_records<ApdMembers, ApdMember>(
        vizo()->FetchMembers(pattern, cls, inherited), [&](int n) { return new ApdMembers(cls, n); },
        [](ApdMembers *l, ApdMember *r, int i) { l->initialise(r, i); });
    sort_by_kind(c, kind_);
    return c;
}

// Without a class, module or file to limit it, the list is sorted by name whatever kind_ holds.
// The three overloads below follow kind_ through sort_by_kind().
ApdFunctions *ApplicationDatabase::ApdGetFunctions(const char *pattern) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFunctions, ApdFunction>(vizo()->FetchFunctions(pattern));
    if (c)
        c->sortbyname();
    return c;
}

ApdFunctions *ApplicationDatabase::ApdGetFunctions(const char *pattern, Sp<ApdClass> cls, int inherited) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFunctions, ApdFunction>(vizo()->FetchFunctions(pattern, cls, inherited));
    sort_by_kind(c, kind_);
    return c;
}

ApdFunctions *ApplicationDatabase::ApdGetFunctions(const char *pattern, Sp<ApdModule> module) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFunctions, ApdFunction>(vizo()->FetchFunctions(pattern, module));
    sort_by_kind(c, kind_);
    return c;
}

ApdFunctions *ApplicationDatabase::ApdGetFunctions(const char *pattern, Sp<ApdFile> file) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFunctions, ApdFunction>(vizo()->FetchFunctions(pattern, file));
    sort_by_kind(c, kind_);
    return c;
}

// The call graph is the parser's: a source project only.
ApdFunctions *ApplicationDatabase::ApdGetFunctionCalls(const char *pattern, Sp<ApdFunction> fn) {
    if (!project_loadedD)
        return nullptr;
    return ids<ApdFunctions, ApdFunction>(vizo()->FetchFunctionCalls(pattern, fn), APD_FUNCTION);
}

// The mirror of ApdGetFunctionCalls, with the same guard and the same result: unsorted function
// handles, or null when the request brought no list.
ApdFunctions *ApplicationDatabase::ApdGetFunctionCallers(const char *pattern, Sp<ApdFunction> fn) {
    if (!project_loadedD)
        return nullptr;
    return ids<ApdFunctions, ApdFunction>(vizo()->FetchFunctionCallers(pattern, fn), APD_FUNCTION);
}

// Several objects can share a name, so the sort goes by name and then by instance to give them a
// settled order.
ApdObjects *ApplicationDatabase::ApdGetObjects(Sp<ApdClass> cls) {
    if (!executable_loadedD)
        return nullptr;
    auto *c = records<ApdObjects, ApdObject>(vizo()->FetchObjects(cls));
    if (c)
        c->sortbynameinstance();
    return c;
}

ApdFiles *ApplicationDatabase::ApdGetFiles(const char *pattern) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFiles, ApdFile>(vizo()->FetchFiles(pattern));
    if (c) {
        c->sortbyname();
        // A files reply marks the class hierarchy as out of date, even when it holds no files. A
        // failed guard or a null collection leaves the flag alone, and so does the overload for
        // one module.
        class_hierarchy_staleD = 1;
    }
    return c;
}

ApdFiles *ApplicationDatabase::ApdGetFiles(const char *pattern, Sp<ApdModule> module) {
    if (!any_loaded())
        return nullptr;
    auto *c = records<ApdFiles, ApdFile>(vizo()->FetchFiles(pattern, module));
    if (c)
        c->sortbyname();
    return c;
}

const char *ApplicationDatabase::ApdGetFullFileName(Sp<ApdFile> file) {
    if (!any_loaded())
        return nullptr;
    return vizo()->FetchFullFileName(file);
}

// The guard is tested before the link is touched, and position() passes a null reply on, so null
// can mean either that nothing is loaded or that there is no position.
ApdFilePosn *ApplicationDatabase::ApdGetFile(Sp<ApdClass> cls) {
    return any_loaded() ? position(vizo()->FetchFile(cls)) : nullptr;
}

ApdFilePosn *ApplicationDatabase::ApdGetFile(Sp<ApdFunction> fn) {
    return any_loaded() ? position(vizo()->FetchFile(fn)) : nullptr;
}

ApdFilePosn *ApplicationDatabase::ApdGetDefn(Sp<ApdClass> cls) { return position(vizo()->FetchDefn(cls)); }

ApdFilePosn *ApplicationDatabase::ApdGetWhereCreated(Sp<ApdObject> obj) {
    return executable_loadedD ? position(vizo()->FetchWhereCreated(obj)) : nullptr;
}

ApdFilePosn *ApplicationDatabase::ApdGetWhereDeleted(Sp<ApdObject> obj) {
    return executable_loadedD ? position(vizo()->FetchWhereDeleted(obj)) : nullptr;
}

// This and the next two stack queries share one shape: a loaded executable is required, and the
// messages are not sorted afterwards, since their order is the order of the stack.
ApdMessages *ApplicationDatabase::ApdGetFullStack(Sp<ApdThread> thread) {
    return executable_loadedD ? records<ApdMessages, ApdMessage>(vizo()->FetchFullStack(thread)) : nullptr;
}

ApdMessages *ApplicationDatabase::ApdGetFilteredStack(Sp<ApdThread> thread) {
    return executable_loadedD ? records<ApdMessages, ApdMessage>(vizo()->FetchFilteredStack(thread)) : nullptr;
}

ApdMessages *ApplicationDatabase::ApdGetReplayStack(Sp<ApdThread> thread) {
    return executable_loadedD ? records<ApdMessages, ApdMessage>(vizo()->FetchReplayStack(thread)) : nullptr;
}

// Symbols are asked for under project_loadedD alone, so with just an executable loaded all three
// overloads answer null. They differ in the kind of owner: class, module or file.
ApdSymbols *ApplicationDatabase::ApdGetSymbols(Sp<ApdClass> owner, int kind, const char *pattern) {
    return project_loadedD ? records<ApdSymbols, ApdSymbol>(vizo()->FetchSymbols(owner, kind, pattern)) : nullptr;
}

ApdSymbols *ApplicationDatabase::ApdGetSymbols(Sp<ApdModule> owner, int kind, const char *pattern) {
    return project_loadedD ? records<ApdSymbols, ApdSymbol>(vizo()->FetchSymbols(owner, kind, pattern)) : nullptr;
}

ApdSymbols *ApplicationDatabase::ApdGetSymbols(Sp<ApdFile> owner, int kind, const char *pattern) {
    return project_loadedD ? records<ApdSymbols, ApdSymbol>(vizo()->FetchSymbols(owner, kind, pattern)) : nullptr;
}
