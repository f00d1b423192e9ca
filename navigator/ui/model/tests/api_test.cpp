// The interface records over the stand-in store, and the application
// object's start-up stages headless.
#include "fakestore.h"

#include "model/apdi.h"
#include "model/apiclass.h"
#include "model/apifile.h"
#include "model/apifposn.h"
#include "model/apifunc.h"
#include "model/apimemb.h"
#include "model/apisymb.h"

#include "navbase/errhand.h"
#include "navbase/gtables.h"
#include "navbase/signals.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

// Checks the interface wrappers against a fake store that counts what it is asked, then the
// application object's start-up with database hooks that only count. The wrapper tests pin down
// ownership: linked lists belong to the wrapper, elements to the caller, and records to the cache.
// The start-up test leaves out a language table to see that later stages do not run.
TEST(InterfaceRecords, LinksAreKeptElementsAreNew) {
    FakeStore store;
    store.members = [](const char *, long long c, int) {
        auto *m = new ApdMembers(Sp<ApdClass>(c, 15), 1);
        m->initialise(new ApdMember("w", 3, 9, 2), 0);
        return m;
    };
    store.symbols = [](long long, int, int kind) {
        auto *s = new ApdSymbols(1);
        s->initialise(new ApdSymbol(new GString(kind == 0 ? "RED" : "MAX"), kind, 0, -1, 10 + kind), 0);
        return s;
    };
    ApdClasses list(1);
    list.initialise(new ApdClass("K", 0, 0, 1, 0, -1, 1, 0), 0, 0);
    ApiClasses classes(&list);
    ApiClass *a = classes.classp(0), *b = classes.classp(0);
    EXPECT_NE(a, b);
    // Two wrappers, one record: a change to the record would show through both.
    EXPECT_EQ(a->record(), b->record());
    ApiMembers *m = a->members();
    EXPECT_EQ(a->members(), m);
    // Two calls to members() led to one question, because the first list was kept in the wrapper.
    EXPECT_EQ(store.asks["members"], 1);
    ApiMember *member = m->member(0);
    EXPECT_EQ(member->protection(), 3);
    EXPECT_STREQ(member->name(), "w");
    // Elements belong to the caller; the list m must not be deleted here, since it goes with a.
    delete member;
    ApiSymbol *red = a->enums()->symbol(0);
    EXPECT_STREQ(red->name(), "RED");
    delete red;
    EXPECT_EQ(a->consts(), a->consts());
    // Taken before a is deleted, to show that this list hangs on the class record and not on the
    // wrapper.
    ApdMembers *kept = a->record()->own_members("*");
    delete a;   // the wrappers go; the class record and its list stay
    EXPECT_EQ(b->record()->own_members("*"), kept);
    delete b;

    ApdFunctions fns(1);
    fns.initialise(new ApdFunction(nullptr, "f", nullptr, 3, 1, 0, 0, 0, 1, 1, -1, 5, 0), 0);
    ApiFunctions wrap(&fns);
    ApiFunction *f = wrap.function(0);
    EXPECT_STREQ(f->protection(), "unknown");
    // K is still cached through the list above, so the class resolves though both of its wrappers
    // are gone.
    EXPECT_STREQ(f->classp()->name(), "K");
    delete f;
    // A null collection counts as empty, which the symbol accessors rely on when there is no
    // store.
    ApiClasses none(nullptr);
    EXPECT_EQ(none.count(), 0);
}

// A class's definition through the interface: a position with its line,
// or null ("no definition") for a class the engine says has none (the
// file-scope pseudo-class), which is answered without asking the engine.
TEST(InterfaceRecords, AClassDefinitionIsAPositionOrNone) {
    struct Case {
        const char *what;
        long long defn_id;      // as the class record was read
        bool engine_knows;      // the engine answers a position when asked
        int line;               // -1: no position
        int asks;
    };
    const Case cases[] = {
        {"no definition (pseudo-class)", ApdClass::kNoDefn, true, -1, 0},
        {"unknown, the engine has none", ApdClass::kDefnUnknown, false, -1, 1},
        {"unknown, the engine finds it", ApdClass::kDefnUnknown, true, 5, 1},
        {"known from the record", 77, true, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeStore store;
        FaultLines faults;
        // The collection outlives the lambda's use in this case, so the raw pointer the lambda
        // returns stays valid.
        ApdFilePosns positions(1);
        positions.initialise(new ApdFilePosn(77, 5, 3), 0);
        if (c.engine_knows)
            store.class_defn = [&](long long) { return positions.element(0).operator->(); };
        ApdClasses list(1);
        list.initialise(new ApdClass("[Global]", 0, 0, 1, 0, c.defn_id, 16, 0), 0, 0);
        ApiClasses classes(&list);
        ApiClass *k = classes.classp(0);
        ApiFilePosn *p = k->defn();
        if (c.line < 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->line(), c.line);
        }
        EXPECT_EQ(k->defn(), p);   // asked once at most
        EXPECT_EQ(store.asks["class_defn"], c.asks);
        // A copy of the record knows as much as the record.
        ApdClass *copy = k->record()->copy();
        EXPECT_EQ(copy->defn_known(), int(c.asks == 0 || c.line >= 0));
        delete copy;
        delete k;
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(faults.lines.empty()) << faults.lines.front();
    }
}

TEST(InterfaceRecords, AWrapperKeepsItsRecordAcrossAClearing) {
    FakeStore store;
    ApiFile *file;
    {
        // The list ends with this block, leaving the wrapper's handle as the one reference that
        // must carry the record through clear_all().
        ApdFiles list(1);
        list.initialise(new ApdFile("kept.cc", 3), 0);
        ApiFiles files(&list);
        file = files.file(0);
    }
    store.pio_tables()->clear_all();
    EXPECT_STREQ(file->name(), "kept.cc");
    delete file;
}

// At namespace scope, so that the lambdas below can count without captures.
int created = 0, opened = 0, registered = 0;

// ApiProjectOpened takes a va_list, which only a variadic function can start, so this turns a
// plain call into one.
int fire(void *data, ...) {
    va_list ap;
    va_start(ap, data);
    int r = ApiProjectOpened(data, ap);
    va_end(ap);
    return r;
}

TEST(ProgrammingInterface, StagesInOrderAndAMissingTableStopsThem) {
    celvane::test::TempDir dir;
    // A language directory holding the titles and texts tables only.
    std::string resource = celvane::test::sourcePath("resource") + "/lang/";
    ASSERT_EQ(mkdir(dir.file("lang").c_str(), 0700), 0);
    for (const char *name : {"uifttls.en", "uiftxts.en"})
        dir.write(std::string("lang/") + name, celvane::test::readFile(resource + name));
    ApiDatabaseHooks hooks;
    hooks.create = [](const char *, int, int, int, int) { ++created; };
    hooks.start_monitor = [](const char *, const char *) { return 1; };
    // Adds 1 for trigger 18 and 0 for others.
    hooks.register_trigger = [](int trigger, int (*)(void *, va_list), void *) { registered += trigger == 18; };
    set_api_database_hooks(hooks);
    API api("test", (dir.path() + "/").c_str(), nullptr, nullptr);
    EXPECT_NE(signal_handler, nullptr);
    std::string shown;
    // A lambda without captures can use a static local but not shown itself, hence the pointer.
    static std::string *out = &shown;
    int ok = api.ApiInitialise("test", nullptr, [](const char *, const char *text) { *out += text; },
                               [](const char *text) { *out += text; });
    // The texts naming uifmsgs must have reached a callback, and the create hook must not have
    // run: the missing table stops the work before the database stage.
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(created, 0);
    EXPECT_NE(shown.find("uifmsgs"), std::string::npos) << shown;
    // Without an opened callback no trigger is registered; the next call passes one and registers
    // it.
    EXPECT_EQ(api.OpenProject("p", "/", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(api.OpenProject("p", "/", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, nullptr,
                              [] { ++opened; }),
              1);
    EXPECT_EQ(registered, 1);
    // The hook only counted the registration, so the test plays the database's part and fires the
    // trigger itself.
    fire(&api);
    EXPECT_EQ(opened, 1);
    // The hooks are shared by the whole process, so they are reset for whatever runs next.
    set_api_database_hooks(ApiDatabaseHooks());
}

}  // namespace
