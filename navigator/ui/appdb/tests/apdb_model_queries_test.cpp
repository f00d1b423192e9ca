// The data model's queries over a scripted engine (the link tests' fake
// engine): the guards ask nothing, a list reply enters its records into the
// cache in the query's order, the hierarchy gets its derived lists, an id
// list gives unbound handles in reply order, an engine error an empty
// collection, and the records' lazy lists ask once per pattern.
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <views/vcollect.h>
#include <model/apdthrd.h>
#include <model/apelemnt.h>
#include <navbase/gstring.h>
#include <model/piotabs.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <chrono>
#include <memory>
#include <vector>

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
    celvane::test::SocketDir run;
    ApplicationDatabase db;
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

// Counts the firings of one trigger and keeps what they passed.
struct Fired {
    std::vector<long long> ids;   // objects: the one object's id
    std::vector<ApplicationThread *> threads;
    static int objects(void *data, va_list args) {
        // The handles, as the engine link's "create" gives them.
        auto *objs = va_arg(args, ApdObjects *);
        auto *f = static_cast<Fired *>(data);
        EXPECT_EQ(objs->count(), 1);
        Pio *p = objs->count() > 0 ? objs->object(0).pio() : nullptr;
        auto *o = p ? dynamic_cast<ApdObject *>(p->apdthing()) : nullptr;
        if (!o)
            return ADD_FAILURE() << "not an object record", 0;
        f->ids.push_back(o->id());
        Pio *cached = apd_find(o->id(), o->thing_type());
        EXPECT_TRUE(cached && cached->apdthing() == o) << "the fetched record, as cached";
        return 0;
    }
    static int thread(void *data, va_list args) {
        static_cast<Fired *>(data)->threads.push_back(va_arg(args, ApplicationThread *));
        return 0;
    }
};

std::string value(GString *g) { return g ? std::string(g->text()) : "<none>"; }

TEST_F(ModelQueries, SingleMessagesFetchedInFullEnterTheMessageCache) {
    connect([](FakeEngine &e) {
        // 101: a call with one parameter; 102: its return with a value.
        EXPECT_NE(e.expect("get_message").text().find("101"), std::string::npos);
        e.send("message_is", "msg;5a;6b;f1;draw;2a;3;101;102;1;int;n;000002;42;0;0;");
        e.expect("get_message");
        e.send("message_is", "ret;101;2a;3;102;1;int;r;000002;84;0;0;");
        e.expect("get_message");
        e.send("message_is", "expanded_data;104;2;2a;1;0;long;x;000001;5;0;0;");
        e.expect("get_message");
        e.send("message_is", "vizoout;103;1;2a;000005;hello;0;");
        e.expect("get_message");   // unknown to the engine
        e.send("error", FakeEngine::lp("MM_InvalidMessageId"));
        e.expect("get_message");   // a replay call
        e.send("message_is", "msg;5a;6b;f1;draw;2a;4;7;8;0;0;");
    });
    Fired threads;
    db.callbacks().Register(kTrigThreadAdded, &Fired::thread, &threads);

    Sp<ApdCallMessage> call(101, APD_CALL);
    ASSERT_STREQ(call->name(), "draw");
    EXPECT_EQ(call->id(), 101);
    EXPECT_EQ(call->thing_type(), APD_CALL);
    EXPECT_EQ(call->kind(), 0);
    EXPECT_EQ(call->depth(), 3);
    EXPECT_EQ(call->stackid(), 0);
    EXPECT_EQ(call->thread().id(), 0x2a);
    EXPECT_EQ(call->thread().type(), APD_THREAD);
    EXPECT_EQ(call->sender().id(), 0x5a);
    EXPECT_EQ(call->receiver().id(), 0x6b);
    EXPECT_EQ(call->receiver().type(), APD_OBJECT);
    EXPECT_EQ(call->function().id(), 0xf1);
    EXPECT_EQ(call->function().type(), APD_FUNCTION);
    EXPECT_EQ(call->ret().id(), 102);
    EXPECT_EQ(call->ret().type(), APD_RETURN);
    EXPECT_FALSE(call->ret()) << "the return is asked for only when followed";
    ASSERT_NE(call->parameters(), nullptr);
    ASSERT_EQ(call->parameters()->count(), 1);
    auto *param = static_cast<DataElement *>(call->parameters()->idAt(0));
    EXPECT_EQ(param->kind(), 1);
    EXPECT_STREQ(param->type_name(), "int");
    EXPECT_STREQ(param->name(), "n");
    EXPECT_EQ(value(param->value()), "42");
    // Message 101 lives in slot 100 of the message cache, on the same
    // cache record; its thread is not added by a single fetch.
    EXPECT_EQ(db.message_slot(100).pio(), call.pio());
    EXPECT_EQ(db.message_slot(100).type(), APD_CALL);
    EXPECT_EQ(db.no_of_threads(), 0);

    // Following the call's return handle fetches the return.
    Sp<ApdReturnMessage> ret = call->ret();
    EXPECT_EQ(ret->call().id(), 101);
    EXPECT_EQ(ret->call().type(), APD_CALL);
    EXPECT_EQ(ret->depth(), 3);
    EXPECT_EQ(ret->kind(), 2);
    ASSERT_NE(ret->return_value(), nullptr);
    ASSERT_EQ(ret->return_value()->count(), 1);
    EXPECT_EQ(value(static_cast<DataElement *>(ret->return_value()->idAt(0))->value()), "84");
    EXPECT_EQ(db.message_slot(101).pio(), ret.pio());

    Sp<ApdDataMessage> data(104, APD_DATA_MESSAGE);
    ASSERT_NE(data->elements(), nullptr);
    EXPECT_EQ(data->depth(), 2);
    ASSERT_EQ(data->elements()->count(), 1);
    auto *el = static_cast<DataElement *>(data->elements()->idAt(0));
    EXPECT_EQ(el->level(), 1);
    EXPECT_STREQ(el->type_name(), "long");
    EXPECT_STREQ(el->name(), "x");
    EXPECT_EQ(value(el->value()), "5");

    Sp<ApdAdhocMessage> adhoc(103, APD_ADHOC);
    EXPECT_EQ(value(adhoc->information()), "hello");
    EXPECT_EQ(adhoc->kind(), 4);
    EXPECT_EQ(adhoc->thread().id(), 0x2a);
    EXPECT_EQ(db.message_slot(102).pio(), adhoc.pio());

    // Unknown to the engine: a call placeholder, one fault line, no slot.
    Sp<ApdCallMessage> unknown(200, APD_CALL);
    EXPECT_EQ(unknown->name(), nullptr);
    EXPECT_EQ(unknown->id(), 200);
    EXPECT_TRUE(dir.faulted("No pio for apd 0 with id c8"));
    EXPECT_FALSE(db.message_slot(199));
    // A negative id is never asked for.
    Sp<ApdCallMessage> negative(-5, APD_CALL);
    EXPECT_EQ(negative->name(), nullptr);
    EXPECT_TRUE(dir.faulted("No pio for apd 0 with id fffffffffffffffb"));

    // A replay call: asked as a replay message, its handles of the replay
    // kinds, and no message-cache slot.
    Sp<ApdCallMessage> replay(7, APD_REPLAY_CALL);
    EXPECT_STREQ(replay->name(), "draw");
    EXPECT_EQ(replay->thread().type(), APD_REPLAY_THREAD);
    EXPECT_EQ(replay->sender().type(), APD_REPLAY_OBJECT);
    EXPECT_EQ(replay->ret().type(), APD_REPLAY_RETURN);
    EXPECT_FALSE(db.message_slot(6));
    e.join();
    EXPECT_EQ(e.seen().size(), 6u);

    // A message whose slot lies past the first 1001 grows the cache.
    db.add_message(Sp<ApdMessage>(5000, APD_CALL, call.pio()), 0);
    EXPECT_EQ(db.message_slots(), 6000);
    EXPECT_EQ(db.message_slot(4999).pio(), call.pio());
    EXPECT_FALSE(db.message_slot(1500));
    // Clearing the messages empties every slot.
    db.clear_messages();
    EXPECT_FALSE(db.message_slot(100));
    EXPECT_FALSE(db.message_slot(4999));
    EXPECT_TRUE(threads.threads.empty());
    db.callbacks().Unregister(kTrigThreadAdded, &Fired::thread, &threads);
}

TEST_F(ModelQueries, ThreadsAreMadeHereAndObjectsFetchedIntoTheirTrees) {
    connect([](FakeEngine &e) {
        // a2 is created by a1, which the engine gives when a2 is linked
        // into its parent's creation tree.
        e.expect("get_object");
        e.send("object_is", "a2;t;c1;2;3;1;a1;1;0;1;0;[a3;a4;];[];0;");
        e.expect("get_object");
        e.send("object_is", "a1;s;c1;1;0;1;0;1;0;1;0;[];[];0;");
        // a deleted object: cached, linked nowhere, announced to no one.
        e.expect("get_object");
        e.send("object_is", "a7;z;c1;1;0;1;a1;1;0;1;1;[];[];0;");
        // during a replay: trigger 7.
        e.expect("get_object");
        e.send("object_is", "b1;q;c1;1;0;1;0;1;0;1;0;[];[];0;");
        e.expect("get_object");
        e.send("error", FakeEngine::lp("MM_InvalidMessageId"));
    });
    Fired created, replayed, threads;
    db.callbacks().Register(kTrigObjectsCreated, &Fired::objects, &created);
    db.callbacks().Register(kTrigReplayObjectsCreated, &Fired::objects, &replayed);
    db.callbacks().Register(kTrigThreadAdded, &Fired::thread, &threads);

    // Threads: no engine request; the default thread is "def"; each new
    // thread gets the next number and fires trigger 51 once.
    Sp<ApdThread> def(0x10101010, APD_THREAD);
    EXPECT_STREQ(def->name(), "def");
    EXPECT_EQ(def->value(), 1);
    EXPECT_EQ(def->included(), 1);
    Sp<ApdThread> other(0x2a, APD_THREAD);
    EXPECT_STREQ(other->name(), "2a");
    Sp<ApdThread> again(0x2a, APD_THREAD);
    EXPECT_STREQ(again->name(), "2a");   // found in the cache
    EXPECT_EQ(again.pio(), other.pio());
    ASSERT_EQ(threads.threads.size(), 2u);
    EXPECT_EQ(threads.threads[0], db.threadAt(0));
    EXPECT_STREQ(db.threadAt(0)->number(), "0");
    EXPECT_EQ(db.threadAt(0)->thread().pio(), def.pio());
    EXPECT_STREQ(db.threadAt(1)->number(), "1");
    EXPECT_EQ(db.find_thread(0x2a), db.threadAt(1));
    EXPECT_EQ(db.no_of_threads(), 2);
    // A replay's thread (type 9) has a record of its own; the settings of
    // the run's thread of its id stay on the run's record, and a thread
    // the run never showed gets settings too.
    Sp<ApdThread> replay_thread(0x2a, APD_REPLAY_THREAD);
    EXPECT_STREQ(replay_thread->name(), "2a");
    EXPECT_EQ(replay_thread->thing_type(), APD_REPLAY_THREAD);
    EXPECT_NE(replay_thread.pio(), other.pio());
    EXPECT_EQ(db.find_thread(0x2a)->thread().pio(), other.pio());
    Sp<ApdThread> unseen(0x4d, APD_REPLAY_THREAD);
    EXPECT_STREQ(unseen->name(), "4d");
    ASSERT_EQ(db.no_of_threads(), 3);
    EXPECT_EQ(db.find_thread(0x4d)->thread().pio(), unseen.pio());
    EXPECT_EQ(threads.threads.size(), 3u);

    Sp<ApdObject> a2(0xa2, APD_OBJECT);
    ASSERT_STREQ(a2->name(), "t");
    EXPECT_EQ(a2->instance(), 2);
    EXPECT_EQ(a2->memory_type(), 3);
    EXPECT_EQ(a2->has_constructor(), 1);
    EXPECT_EQ(a2->state(), 0);
    EXPECT_EQ(a2->classp().id(), 0xc1);
    EXPECT_EQ(a2->classp().type(), APD_CLASS);
    EXPECT_EQ(a2->parent(0).id(), 0xa1);
    EXPECT_EQ(a2->parent(1).id(), 0);
    ASSERT_NE(a2->children(0), nullptr);
    EXPECT_EQ(a2->children(0)->object(0).id(), 0xa3);
    EXPECT_EQ(a2->children(0)->object(1).id(), 0xa4);
    EXPECT_EQ(a2->children(1), nullptr);
    // The parent was fetched while a2 was linked in, and holds a2.
    Sp<ApdObject> a1(0xa1, APD_OBJECT);
    EXPECT_TRUE(a1->name() && std::string(a1->name()) == "s");
    ASSERT_NE(a1->children(0), nullptr);
    ASSERT_EQ(a1->children(0)->count(), 1);
    EXPECT_EQ(a1->children(0)->object(0).id(), 0xa2);
    EXPECT_EQ(created.ids, (std::vector<long long>{0xa1, 0xa2}));

    Sp<ApdObject> a7(0xa7, APD_OBJECT);
    EXPECT_STREQ(a7->name(), "z");
    EXPECT_EQ(a7->deleted(), 1);
    EXPECT_EQ(a1->children(0)->count(), 1);
    EXPECT_EQ(created.ids.size(), 2u);

    db.set_replay(true);
    Sp<ApdObject> b1(0xb1, APD_REPLAY_OBJECT);
    EXPECT_STREQ(b1->name(), "q");
    EXPECT_EQ(replayed.ids, (std::vector<long long>{0xb1}));
    EXPECT_EQ(created.ids.size(), 2u);
    db.set_replay(false);

    Sp<ApdObject> gone(0xee, APD_OBJECT);
    EXPECT_EQ(gone->name(), nullptr);
    EXPECT_TRUE(dir.faulted("No pio for apd 11 with id ee"));
    EXPECT_EQ(created.ids.size(), 2u);
    e.join();
    EXPECT_EQ(e.seen().size(), 5u);

    // A clearing of the run's records drops the thread settings; the next
    // thread is numbered 0 again.
    db.clear_transient();
    EXPECT_EQ(db.no_of_threads(), 0);
    Sp<ApdThread> next(0x3b, APD_THREAD);
    EXPECT_STREQ(next->name(), "3b");
    EXPECT_STREQ(db.threadAt(0)->number(), "0");
    db.callbacks().Unregister(kTrigObjectsCreated, &Fired::objects, &created);
    db.callbacks().Unregister(kTrigReplayObjectsCreated, &Fired::objects, &replayed);
    db.callbacks().Unregister(kTrigThreadAdded, &Fired::thread, &threads);
}


// The object notifications keep the cached records and their trees: a
// creation enters each record in the cache and in its parents' child
// lists, a re-parenting moves the child between reference parents, a
// marking sets the flag, and a deletion takes the object out of both its
// parents' lists (only when the record says it is deleted).
TEST_F(ModelQueries, ObjectNotificationsKeepTheCachedTrees) {
    auto record = [](const char *id, const char *cparent, const char *rparent, int state) {
        return std::string(id) + ";o;c1;1;1;1;" + cparent + ";1;" + rparent + ";1;" + std::to_string(state) +
               ";[];[];";
    };
    auto given = [&](ApdObjects *(ApplicationDatabase::*parse)(char *, int), std::string text) {
        return std::unique_ptr<ApdObjects>((db.*parse)(text.data(), 0));
    };
    auto kids = [](long long id, int view) {
        std::vector<long long> out;
        ApdObjects *c = Sp<ApdObject>(id, APD_OBJECT)->children(view);
        for (int i = 0; c && i < c->count(); ++i)
            out.push_back(c->object(i).id());
        return out;
    };
    using Ids = std::vector<long long>;
    auto created = given(&ApplicationDatabase::ApdGivenCreateObjects,
                         record("a1", "0", "0", 0) + record("a2", "a1", "a1", 0) + record("a3", "a2", "a2", 0) + "0;");
    ASSERT_EQ(created->count(), 3);
    EXPECT_EQ(created->object(2).pio(), db.pio_tables()->find(0xa3, APD_OBJECT));
    EXPECT_EQ(kids(0xa1, 0), Ids{0xa2});
    EXPECT_EQ(kids(0xa2, 0), Ids{0xa3});
    EXPECT_EQ(kids(0xa2, 1), Ids{0xa3});

    std::string moved = "a2;a1;a3;0;";
    std::unique_ptr<ApdObjects> reparented(db.ApdGivenReparent(moved.data(), 0));
    ASSERT_NE(reparented, nullptr);
    EXPECT_EQ(kids(0xa2, 1), Ids{});
    EXPECT_EQ(kids(0xa1, 1), (Ids{0xa2, 0xa3}));
    EXPECT_EQ(Sp<ApdObject>(0xa3, APD_OBJECT)->parent(1).id(), 0xa1);
    EXPECT_EQ(kids(0xa2, 0), Ids{0xa3});   // the creation tree stays
    std::string two = "a1;a3;0;";
    EXPECT_EQ(db.ApdGivenReparent(two.data(), 0), nullptr);
    EXPECT_TRUE(dir.faulted("reparent has 2 ids"));

    std::string mark = "a2;0;";
    delete db.ApdGivenMarkedObjects(mark.data());
    EXPECT_EQ(Sp<ApdObject>(0xa2, APD_OBJECT)->marked(), 1);

    // A record that is not deleted leaves the lists; a deleted one leaves
    // both parents.
    given(&ApplicationDatabase::ApdGivenDeleteObjects, record("a3", "a2", "a1", 2) + "0;");
    EXPECT_EQ(kids(0xa2, 0), Ids{0xa3});
    EXPECT_EQ(Sp<ApdObject>(0xa3, APD_OBJECT)->deleted_while_active(), 1);
    given(&ApplicationDatabase::ApdGivenDeleteObjects, record("a3", "a2", "a1", 1) + "0;");
    EXPECT_EQ(kids(0xa2, 0), Ids{});
    EXPECT_EQ(kids(0xa1, 1), Ids{0xa2});
    std::string zombie = "a2;0;";
    delete db.ApdGivenZombieDelete(zombie.data(), 0);
    EXPECT_EQ(Sp<ApdObject>(0xa2, APD_OBJECT)->deleted(), 1);
    EXPECT_EQ(kids(0xa1, 0), Ids{});
    EXPECT_EQ(kids(0xa1, 1), Ids{});
    EXPECT_TRUE(e.seen().empty());   // all of it from the cache
}

}  // namespace
