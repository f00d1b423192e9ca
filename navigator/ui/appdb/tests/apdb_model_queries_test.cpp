// The data model's queries over a scripted engine (the link tests' fake
// engine): the guards ask nothing, a list reply enters its records into the
// cache in the query's order, the hierarchy gets its derived lists, an id
// list gives unbound handles in reply order, an engine error an empty
// collection, and the records' lazy lists ask once per pattern.
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/apdb_model.h>
#include <link/client.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/piotabs.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <chrono>

using fakeengine::FakeEngine;

namespace {

class ModelQueries : public testing::Test {
protected:
    ModelQueries() : db("queries", 0, 0, 2000, 0), e(run.path(), getpid()) {}
    template <class F>
    void connect(F script) {
        Client &c = *db.vizo()->get_client();
        c.createSockets(run.path().c_str());
        e.run(script);
        ASSERT_EQ(c.openSockets(0), 1);
    }
    // A source project the engine has reported loaded.
    void loaded() {
        db.set_application_kind(3);
        db.application_loaded();
    }
    linktest::InDir dir;
    linktest::TempDir run;
    ModelDatabase db;
    FakeEngine e;
};

TEST_F(ModelQueries, GuardsAskNothingBeforeTheProjectIsLoaded) {
    connect([](FakeEngine &e) { EXPECT_TRUE(e.quiet(300)); });
    EXPECT_EQ(db.ApdGetModules("*"), nullptr);
    EXPECT_EQ(db.ApdGetClassHierarchy(), nullptr);
    EXPECT_EQ(db.ApdGetFunctions("*"), nullptr);
    EXPECT_EQ(db.ApdGetFiles("*"), nullptr);
    EXPECT_EQ(db.ApdGetMembers("*", Sp<ApdClass>(1, APD_CLASS), 0), nullptr);
    e.join();
    EXPECT_TRUE(e.seen().empty());
}

TEST_F(ModelQueries, ListsEnterTheCacheSortedAndErrorsGiveEmptyLists) {
    connect([](FakeEngine &e) {
        e.expect("list_modules");
        e.send("modules_list", "b2;beta;0;a1;alpha;1;0;");
        e.expect("list_class_hierarchy");
        e.send("class_hierarchy", "[c2;Mid;0;1;2;0;e2;0;c1;1;][c1;Base;0;1;1;0;e1;0;]");
        e.expect("list_function_calls");
        e.send("function_calls_list", "f3;f1;0;");
        e.expect("list_files");
        e.send("error", FakeEngine::lp("MM_InternalError"));
    });
    loaded();
    ApdModules *modules = db.ApdGetModules("*");
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(modules->count(), 2);
    EXPECT_STREQ(modules->module(0)->name(), "alpha");
    EXPECT_EQ(db.pio_tables()->find(0xb2, APD_MODULE), modules->module(1).pio());

    ApdClasses *classes = db.ApdGetClassHierarchy();
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->count(), 2);
    EXPECT_STREQ(classes->classp(0)->name(), "Base");
    ApdClasses *derived = classes->classp(0)->derivedclasses();
    ASSERT_NE(derived, nullptr);
    EXPECT_STREQ(derived->classp(0)->name(), "Mid");
    EXPECT_EQ(derived->classp(0)->level(), 2);
    EXPECT_EQ(classes->classp(1)->baseclasses()->baseclass(0)->protection(), 1);

    ApdFunctions *calls = db.ApdGetFunctionCalls("*", Sp<ApdFunction>(0xf9, APD_FUNCTION));
    ASSERT_NE(calls, nullptr);
    ASSERT_EQ(calls->count(), 2);
    EXPECT_EQ(calls->function(0).id(), 0xf3);
    EXPECT_EQ(calls->function(1).id(), 0xf1);
    EXPECT_FALSE(calls->function(0));   // not asked for until used

    ApdFiles *files = db.ApdGetFiles("*");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->count(), 0);
    e.join();

    classes->clear_class_references();
    delete classes;
    delete modules;
    delete files;
    {
        // No engine may be asked while a function list goes.
        delete calls;
    }
    EXPECT_EQ(e.seen().size(), 4u);
}

TEST_F(ModelQueries, ARecordsLazyListAsksOncePerPattern) {
    connect([](FakeEngine &e) {
        e.expect("list_modules");
        e.send("modules_list", "a1;alpha;1;0;");
        e.expect("list_module_files");
        e.send("module_files_list", "f1;a.h;f2;a.cc;0;");
        e.expect("list_module_files");
        e.send("module_files_list", "f1;a.h;0;");
    });
    loaded();
    ApdModules *modules = db.ApdGetModules("*");
    ASSERT_EQ(modules->count(), 1);
    Sp<ApdModule> m = modules->module(0);
    EXPECT_EQ(m->file("*").id(), 0xf2);
    EXPECT_EQ(m->source_found(), 1);
    m->files("*");
    EXPECT_EQ(m->file("a*").id(), 0xf1);
    EXPECT_EQ(m->source_found(), 0);
    e.join();
    EXPECT_EQ(e.seen().size(), 3u);
    delete modules;
}

TEST_F(ModelQueries, UnloadAsksTheEngineOnlyForALoadedOrAbortedProject) {
    connect([](FakeEngine &) {});
    e.join();
    db.set_application_kind(3);
    // Nothing loaded: 1 and nothing sent (the sockets stay open, as the
    // next step shows).
    EXPECT_EQ(db.UnLoadDirectories(), 1);
    EXPECT_EQ(db.application_kind(), 0);
    // An aborted load still unloads: sent, and the link closes.
    db.set_abort_requested(1);
    EXPECT_EQ(db.UnLoadDirectories(), 1);
    EXPECT_FALSE(db.vizo()->get_client()->connected());
    // Asked again with nothing left to send on: the request fails.
    db.set_abort_requested(1);
    EXPECT_EQ(db.UnLoadDirectories(), 0);
    EXPECT_EQ(db.project_loaded(), 0);
}

}  // namespace
