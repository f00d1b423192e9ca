// Handles, the record cache and the collections' common shape.
#include "fakestore.h"
#include "model/apdsrc.h"

#include "model/apdclass.h"
#include "model/apdmsg.h"
#include "model/apdobj.h"
#include "model/apdthrd.h"
#include "model/apddata.h"
#include "model/apdfunc.h"
#include "model/apdfile.h"

#include <gtest/gtest.h>

namespace {

// Exercises handles, the record cache and collections against a fake store whose engine answers
// are set per test. Handles bind to cache entries and count references, and the clearings free
// what no outside handle reaches. Records that count their own construction and destruction let
// the tests see the moment of freeing, not just the table sizes. The later tests build records
// that hold each other, as call pairs and object trees, and check that such a group goes or stays
// as a whole.
ApdClass *cls(const char *name, long long id) { return new ApdClass(name, 0, 0, 1, 0, -1, id, 0); }

// An object whose destruction the test can see.
int objects_alive = 0;
// The thread handle lives in the record, so destroying the object also drops its reference on the
// thread. Tests set objects_alive to 0 first, since the count is shared between them.
struct CountedObject : ApdObject {
    CountedObject(long long id, Sp<ApdThread> t = Sp<ApdThread>())
        : ApdObject(Sp<ApdClass>(), "o", 1, 1, 0, 0, Sp<ApdObject>(0, 11), Sp<ApdObject>(0, 11), nullptr, nullptr, id,
                    11),
          thread(t) {
        ++objects_alive;
    }
    ~CountedObject() override { --objects_alive; }
    Sp<ApdThread> thread;
};

TEST(Handles, EmptyAndUnboundConvertToFalse) {
    FakeStore store;
    Sp<ApdClass> empty;
    EXPECT_EQ(empty.id(), -1);
    EXPECT_EQ(empty.type(), -1);
    EXPECT_FALSE(empty);
    // The answer is made only when the engine is asked for id 7 of type 15.
    store.engine[{7, 15}] = [] { return cls("A", 7); };
    Sp<ApdClass> h(7, 15);
    // Having an id is not enough; the handle converts to true once it is bound, which the use
    // through the arrow does.
    EXPECT_FALSE(h);
    EXPECT_STREQ(h->name(), "A");
    EXPECT_TRUE(h);
    EXPECT_EQ(store.fetches, 1);
}

TEST(Handles, BoundAndUnboundCompareUnequalUntilBothBound) {
    FakeStore store;
    Sp<ApdClass> bound = cached<ApdClasses>(cls("A", 5)) ;
    Sp<ApdClass> loose(5, 15);
    // Same id and type, yet unequal while one side has no cache entry to compare.
    EXPECT_FALSE(bound == loose);
    loose.set_pio();
    EXPECT_TRUE(bound == loose);
    EXPECT_EQ(store.fetches, 0);   // found in the cache
}

TEST(Handles, CopiesAssignmentsAndSelfAssignmentCount) {
    FakeStore store;
    Sp<ApdClass> a = cached<ApdClasses>(cls("A", 1));
    Sp<ApdClass> b = cached<ApdClasses>(cls("B", 2));
    Pio *pa = a.pio(), *pb = b.pio();
    EXPECT_EQ(pa->reference_count(), 1);
    {
        Sp<ApdClass> c(a);
        EXPECT_EQ(pa->reference_count(), 2);
    }
    EXPECT_EQ(pa->reference_count(), 1);
    Sp<ApdClass> d(a);
    // Assignment lets go of A's entry (2 to 1) and takes B's (1 to 2).
    d = b;
    EXPECT_EQ(pa->reference_count(), 1);
    EXPECT_EQ(pb->reference_count(), 2);
    // Self-assignment must leave the count at 2; losing a reference here would let a clearing free
    // a record still in use.
    d = d;
    EXPECT_EQ(pb->reference_count(), 2);
    Sp<ApdClass> e;
    // Giving the entry directly binds the handle without a lookup and counts as a reference.
    e.initialise(1, 15, pa);
    EXPECT_EQ(pa->reference_count(), 2);
    e.update(b);   // takes b's cache record, keeps its own id
    EXPECT_EQ(pa->reference_count(), 1);
    // Held by b, d and e.
    EXPECT_EQ(pb->reference_count(), 3);
    EXPECT_EQ(e.id(), 1);
    pb->dereference();
    pb->dereference();
    pb->dereference();
    // The first three calls bring the count from 3 to 0; this fourth one must not push it to -1.
    pb->dereference();
    EXPECT_EQ(pb->reference_count(), 0);   // never below 0
    // Gives back the three references, because b, d and e still hold the entry and each drops one
    // when it ends.
    pb->reference();
    pb->reference();
    pb->reference();
}

TEST(Handles, UpdateIsSeenThroughEveryHandle) {
    FakeStore store;
    Sp<ApdClass> a = cached<ApdClasses>(cls("Old", 3));
    Sp<ApdClass> b(3, 15);
    b.set_pio();
    // The entry is shared, so replacing its record is enough: neither handle has to be rebound.
    a.pio()->update(cls("New", 3));
    EXPECT_STREQ(a->name(), "New");
    EXPECT_STREQ(b->name(), "New");
    // A record replaced by one of another id is forgotten, not reached.
    FaultLines faults;
    ApdClass *other = cls("Other", 4);
    // The update itself reports nothing, since it validates the old record before storing the new
    // one. The mismatch, hash 3 against id 4, is found by the next validation.
    a.pio()->update(other);
    a.pio()->validate_apdthing();
    EXPECT_EQ(faults.count("Pio validation hash 3 id 4"), 1);
    EXPECT_EQ(a.pio()->apdthing(), nullptr);
    delete other;   // forgotten, never freed by the cache
}

TEST(Handles, UnknownRecordBindsToPlaceholderOfItsOwnKindWithOneFault) {
    FakeStore store;
    FaultLines faults;
    // Wider than 32 bits, so a cut anywhere on the way to the record or the fault text would show.
    Sp<ApdClass> h(0x123456789aLL, 15);
    EXPECT_EQ(h->name(), nullptr);   // a class with every field empty
    EXPECT_EQ(h->id(), 0x123456789aLL);
    EXPECT_EQ(h->no_of_children(), 0);
    EXPECT_EQ(faults.count("No pio for apd 15 with id 123456789a"), 1);
    // The placeholder is cached under the asked id, so a second handle finds it and brings neither
    // another fault nor another question to the engine.
    Sp<ApdClass> again(0x123456789aLL, 15);
    again->name();
    EXPECT_EQ(faults.count("No pio for apd 15 with id 123456789a"), 1);   // found in the cache
    EXPECT_EQ(store.fetches, 1);
    EXPECT_TRUE(again == h);
}

TEST(Handles, EmptyHandleUsedWritesTheThreeFaultLines) {
    FakeStore store;
    FaultLines faults;
    Sp<ApdFunction> empty;
    EXPECT_EQ(empty->name(), nullptr);
    ASSERT_EQ(faults.lines.size(), 3u);
    EXPECT_EQ(faults.lines[0], "Type validation (-1)");
    // The id -1 is printed as unsigned hex, which makes sixteen f's.
    EXPECT_EQ(faults.lines[1], "No pio for apd -1 with id ffffffffffffffff");
    EXPECT_EQ(faults.lines[2], "Type validation (-1)");
    EXPECT_TRUE(empty);
    // A type outside the tables puts the entry among the strays, so no table grows.
    for (long t = 0; t < APD_TYPE_COUNT; ++t)
        EXPECT_EQ(store.table(t), 0);
}

TEST(Handles, RecordOfAnotherKindIsNeverHandedOut) {
    FakeStore store;
    FaultLines faults;
    // A data record and an object-data handle share type 19.
    Sp<ApdData> d = cached<ApdDatas>(new ApdData(1, nullptr, 9));
    // The lookup goes by type and id and does find the ApdData. Its kind is checked after that, so
    // the handle gets an empty object-data record instead of a wrongly cast one.
    Sp<ApdObjectData> od(9, 19);
    EXPECT_EQ(od->object().id(), -1);
    EXPECT_TRUE(faults.has_prefix("No record of kind"));
}

TEST(Cache, FindEdgesAndFirstOfTwo) {
    FakeStore store;
    FaultLines faults;
    PioTables *t = store.pio_tables();
    EXPECT_EQ(t->find(1, 15), nullptr);
    // Types outside the table range give null and a fault, whereas an unknown id in a valid table
    // gives null quietly.
    EXPECT_EQ(t->find(1, 25), nullptr);
    EXPECT_EQ(t->find(1, -1), nullptr);
    EXPECT_EQ(faults.count("Type validation (25)"), 1);
    EXPECT_EQ(faults.count("Type validation (-1)"), 1);
    // The constructor puts the entry in its table, so the cache frees it and the test does not.
    Pio *first = new Pio(cls("First", 1));
    new Pio(cls("Second", 1));
    EXPECT_EQ(t->find(1, 15), first);
    // The name search walks the whole table and reaches the second record, though a lookup by id 1
    // stops at the first. It returns the id, or 0 when no name matches.
    EXPECT_EQ(t->find_class("Second"), 1);
    EXPECT_EQ(t->find_class("Third"), 0);
    EXPECT_EQ(store.table(15), 2);
}

// Lookups stay right as the table changes: after records of the same id
// are added behind a found one, after the first of two goes, after
// unrelated records go in front of a kept one, and for a stop point whose
// record takes the engine's id while cached.
TEST(Cache, FindFollowsAdditionsRemovalsAndChangedIds) {
    FakeStore store;
    PioTables *t = store.pio_tables();
    for (int i = 1; i <= 50; ++i)
        new Pio(cls(("C" + std::to_string(i)).c_str(), i));
    // The first lookup builds the index of positions; the steps below then change the table under
    // it.
    Pio *kept = t->find(40, 15);
    ASSERT_NE(kept, nullptr);
    // The one reference in the table, so only this class survives clear_all().
    Sp<ApdClass> hold(40, 15, kept);
    // Added behind the first record with id 7, so the index must keep pointing at the earlier one.
    Pio *second = new Pio(cls("Again", 7));
    Pio *first = t->find(7, 15);
    EXPECT_NE(first, second);
    EXPECT_EQ(t->find(51, 15), nullptr);
    // The miss on 51 must not stick: adding a record also extends an index that is already built.
    Pio *late = new Pio(cls("Late", 51));
    EXPECT_EQ(t->find(51, 15), late);
    t->clear_all();   // everything but the held class goes
    // The class moved from position 39 to 0 when the others went, so an index kept from before
    // would point past the end.
    EXPECT_EQ(t->find(40, 15), kept);
    EXPECT_EQ(t->find(7, 15), nullptr);
    EXPECT_EQ(t->find(51, 15), nullptr);
    Pio *fresh = new Pio(cls("Fresh", 7));
    EXPECT_EQ(t->find(7, 15), fresh);

    auto *stop = new ApdSource(0x12, "a.cpp", 10, 0);
    new Pio(stop);
    EXPECT_NE(t->find(0, APD_SOURCE), nullptr);
    // The id changes from 0 without the cache being told, so stop points are found by scanning and
    // not through the index.
    stop->set_id(0xb1);
    EXPECT_NE(t->find(0xb1, APD_SOURCE), nullptr);
}

TEST(Cache, ClearTransientKeepsStructureAndFreesAChainInOnePass) {
    FakeStore store;
    objects_alive = 0;
    Sp<ApdClass> view_class = cached<ApdClasses>(cls("Kept", 1));
    {
        // A call message (table 0) holds a thread (8) and an object (11),
        // which holds nothing else: the call goes first in the pass and
        // takes the others with it.
        Sp<ApdThread> thread = cached<ApdThreads>(new ApdThread("t", 8, 1, 8));
        Sp<ApdObject> obj = cached<ApdObjects>(static_cast<ApdObject *>(new CountedObject(11)));
        ApdMessages msgs(1);
        msgs.initialise(new ApdCallMessage(thread, 1, 0, obj, obj, Sp<ApdFunction>(), Sp<ApdReturnMessage>(), "c",
                                           nullptr, 100),
                        0);
        // An object held only by a data record (19): its table (11) is
        // visited before 19, so its count reaches 0 late in the pass.
        Sp<ApdObject> late = cached<ApdObjects>(static_cast<ApdObject *>(new CountedObject(12)));
        // The first pass meets object 12 while this record still holds it, then frees this record.
        // The second pass finds the object's count at 0 and removes it with its entry.
        cached<ApdDatas>(static_cast<ApdData *>(new ApdObjectData(late, 0, nullptr, 19)));
    }
    // A count of 0 frees nothing by itself, so both objects are still alive before the clearing.
    EXPECT_EQ(objects_alive, 2);
    store.pio_tables()->clear_transient();
    EXPECT_EQ(objects_alive, 0);
    for (long t : {0, 8, 11, 19})
        EXPECT_EQ(store.table(t), 0) << t;
    // Type 15 is not among the transient tables, so the class stays.
    EXPECT_EQ(store.table(15), 1);
    EXPECT_STREQ(view_class->name(), "Kept");
    // Clearing must not bring records back by asking the engine.
    EXPECT_EQ(store.fetches, 0);
}

TEST(Cache, ReferencedRecordsStayAtEveryClearing) {
    FakeStore store;
    objects_alive = 0;
    Sp<ApdObject> held = cached<ApdObjects>(static_cast<ApdObject *>(new CountedObject(5)));
    store.pio_tables()->clear_all();
    store.pio_tables()->clear_object(5);
    EXPECT_EQ(objects_alive, 1);
    EXPECT_EQ(held->id(), 5);
    // Id 0 stands for no record and is ignored.
    store.pio_tables()->clear_object(0);
    Sp<ApdCallMessage> call = cached<ApdMessages>(static_cast<ApdMessage *>(new ApdCallMessage(
                                  Sp<ApdThread>(), 0, 0, Sp<ApdObject>(), Sp<ApdObject>(), Sp<ApdFunction>(),
                                  Sp<ApdReturnMessage>(), "x", nullptr, 40)))
                                  .as<ApdCallMessage>();
    // Returns 1 because the record was found, even though the handle keeps it in the table; 0
    // means there is no such record.
    EXPECT_EQ(store.pio_tables()->clear_call(40), 1);
    EXPECT_EQ(store.table(0), 1);
    EXPECT_EQ(store.pio_tables()->clear_call(41), 0);
    EXPECT_EQ(store.pio_tables()->clear_call(0), 0);
    // With the last handle gone, the same request now removes the call.
    call = Sp<ApdCallMessage>();
    EXPECT_EQ(store.pio_tables()->clear_call(40), 1);
    EXPECT_EQ(store.table(0), 0);
    held = Sp<ApdObject>();
    store.pio_tables()->clear_object(5);
    EXPECT_EQ(objects_alive, 0);
}

TEST(Cache, ZeroCountKeepsItsRecordUntilTheNextClearing) {
    FakeStore store;
    { cached<ApdClasses>(cls("A", 1)); }
    EXPECT_EQ(store.table(15), 1);
    // No engine answer is set up, so the name can only come from the record left in the cache.
    EXPECT_STREQ(Sp<ApdClass>(1, 15)->name(), "A");
    // Classes survive a transient clearing even unreferenced; only clear_all() reaches their
    // table.
    store.pio_tables()->clear_transient();
    EXPECT_EQ(store.table(15), 1);
    store.pio_tables()->clear_all();
    EXPECT_EQ(store.table(15), 0);
}

TEST(Cache, FindObjectAndUpdateClasses) {
    FakeStore store;
    Sp<ApdClass> k = cached<ApdClasses>(cls("K", 3));
    Sp<ApdObject> o = cached<ApdObjects>(new ApdObject(Sp<ApdClass>(3, 15), "k", 2, 1, 0, 0, Sp<ApdObject>(0, 11),
                                                       Sp<ApdObject>(0, 11), nullptr, nullptr, 30, 11));
    // Matches the class name and the instance number, not the object's own name: "K" with 2 gives
    // 30, while "k" with 2 gives 0.
    EXPECT_EQ(store.pio_tables()->find_object("K", 2), 30);
    EXPECT_EQ(store.pio_tables()->find_object("K", 1), 0);
    EXPECT_EQ(store.pio_tables()->find_object("k", 2), 0);
    EXPECT_EQ(store.pio_tables()->object_count(), 1);
    // A second record of the class (a limited hierarchy) and a settings
    // collection: both cached records take the values.
    ApdClasses fresh(1);
    // With 1 as the last argument the new record is cached beside the held K; with 0 it would take
    // its place, as in IndexOfAndInitialiseReplacing.
    fresh.initialise(cls("K", 3), 0, 1);
    ApdClasses update(1);
    update.set(Sp<ApdClass>(3, 15), 0);
    ApdClasses settings(1);
    settings.initialise(new ApdClass("K", 0, 0, 0, 7, -1, 3, 0), 0, 1);
    // The settings are copied to each cached class with id 3, so k and the record in fresh both
    // end with included 0 and excluded_mfs 7.
    store.pio_tables()->updateClasses(&settings);
    EXPECT_EQ(k->included(), 0);
    EXPECT_EQ(k->excluded_mfs(), 7);
    EXPECT_EQ(fresh.classp(0)->included(), 0);
    EXPECT_EQ(k->cluster_known(), 0);   // cluster number 0 leaves it
    // Puts back the values that filter nothing out, included 1 and excluded_mfs 0.
    store.pio_tables()->clear_all_filtering();
    EXPECT_EQ(k->included(), 1);
    EXPECT_EQ(k->excluded_mfs(), 0);
}

TEST(Collections, CountZeroAndOutOfRange) {
    FakeStore store;
    FaultLines faults;
    ApdClasses none(0);
    // With no slots, index 0 is already out of range: the call reports a fault and stores nothing.
    none.set(Sp<ApdClass>(1, 15), 0);
    ApdClass *refusedClass = cls("A", 1);
    none.initialise(refusedClass, 0, 0);
    // A refused record is not taken over, so the test must free it.
    delete refusedClass;
    // Out of range still gives a reference to a usable handle, an empty one that carries the class
    // type.
    const Sp<ApdClass> &null = none.classp(0);
    EXPECT_EQ(null.id(), -1);
    EXPECT_EQ(null.type(), 15);
    EXPECT_EQ(faults.count("set 0 0 0"), 1);
    EXPECT_EQ(faults.count("init 0 0 0"), 1);
    EXPECT_EQ(faults.count("classp 0 0"), 1);
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    none.dump(f);
    // Closing the stream settles text and size; the buffer then belongs to the caller, who frees
    // it.
    fclose(f);
    EXPECT_STREQ(text, "Classes are ...\n\n");
    free(text);
    ApdFunctions two(2);
    EXPECT_EQ(two.function(2).id(), 0);   // the function collection's null handle
    EXPECT_EQ(two.function(-1).type(), 13);
    EXPECT_EQ(faults.count("function 2 2"), 1);
    EXPECT_EQ(faults.count("function -1 2"), 1);
    ApdFiles files(1);
    auto *refused = new ApdFile("x", 2);
    files.initialise(refused, 1);   // neither cached nor freed: still the caller's
    EXPECT_EQ(faults.count("init 1 1"), 1);
    EXPECT_EQ(store.table(18), 0);
    delete refused;
}

TEST(Collections, IndexOfAndInitialiseReplacing) {
    FakeStore store;
    ApdClasses list(3);
    list.initialise(cls("A", 1), 0, 0);
    list.initialise(cls("B", 2), 1, 0);
    list.initialise(cls("A2", 1), 2, 0);   // same id: replaces A's record
    // Slots 0 and 2 share one cache entry, so the replacement shows in the slot filled first.
    EXPECT_STREQ(list.classp(0)->name(), "A2");
    // Id 1 sits in slots 0 and 2, and the first is returned.
    EXPECT_EQ(list.index_of(Sp<ApdClass>(1, 15)), 0);
    EXPECT_EQ(list.index_of(Sp<ApdClass>(2, 15)), 1);
    store.engine[{9, 15}] = [] { return cls("Z", 9); };
    // The class is fetched to bind it before comparing, so the miss costs one question to the
    // engine.
    EXPECT_EQ(list.index_of(Sp<ApdClass>(9, 15)), -1);
    EXPECT_EQ(store.fetches, 1);
    // The very record the cache holds: nothing changes, nothing is freed.
    ApdClass *held = list.classp(1).operator->();
    ApdClasses again(1);
    // Without the check for the same record, the entry would release the very record it goes on
    // pointing to.
    again.initialise(held, 0, 0);
    EXPECT_EQ(list.classp(1).operator->(), held);
    // Destroying a collection frees no record.
    Sp<ApdClass> out;
    {
        ApdClasses tmp(1);
        tmp.initialise(cls("T", 4), 0, 0);
        // Copies the handle out, so the record is still referenced when tmp ends.
        out = tmp.classp(0);
    }
    EXPECT_STREQ(out->name(), "T");
}

// A call and its return whose handles are bound to each other.
int messages_alive = 0;
// The return is named by id and type only; the handle is not bound here, so building the call adds
// no reference.
struct CountedCall : ApdCallMessage {
    CountedCall(long long id, long long ret, long type, long ret_type)
        : ApdCallMessage(Sp<ApdThread>(), 1, 0, Sp<ApdObject>(), Sp<ApdObject>(), Sp<ApdFunction>(),
                         Sp<ApdReturnMessage>(ret, ret_type), "f", nullptr, id, type) {
        ++messages_alive;
    }
    ~CountedCall() override { --messages_alive; }
};
struct CountedReturn : ApdReturnMessage {
    CountedReturn(long long id, long long call, long type, long call_type)
        : ApdReturnMessage(Sp<ApdThread>(), 1, Sp<ApdCallMessage>(call, call_type), nullptr, id, type) {
        ++messages_alive;
    }
    ~CountedReturn() override { --messages_alive; }
};
// Builds a call with id 1 and a return with id 2, each holding the other. The call member stays
// empty, so no handle from outside adds to the counts.
struct Pair {
    Sp<ApdCallMessage> call;
    Pio *call_pio, *ret_pio;
    Pair(long call_type, long ret_type) {
        auto *c = new CountedCall(1, 2, call_type, ret_type);
        auto *r = new CountedReturn(2, 1, ret_type, call_type);
        call_pio = new Pio(c);
        ret_pio = new Pio(r);
        // Both entries have to be cached before either handle is bound, because binding looks the
        // other record up.
        c->ret().set_pio();
        r->call().set_pio();
    }
};

TEST(Cache, ACallAndItsReturnHeldOnlyByEachOtherGoAtTheClearing) {
    struct Case {
        const char *name;
        long call_type, ret_type;
        // A pointer to the clearing method lets one loop body run the same check for each kind of
        // clearing.
        void (PioTables::*clearing)();
        bool frees;
    } cases[] = {
        {"messages", APD_CALL, APD_RETURN, &PioTables::clear_messages, true},
        {"transient", APD_CALL, APD_RETURN, &PioTables::clear_transient, true},
        {"all", APD_CALL, APD_RETURN, &PioTables::clear_all, true},
        {"replay", APD_REPLAY_CALL, APD_REPLAY_RETURN, &PioTables::clear_replay, true},
        // A live pair outlives the replay's clearing, still paired.
        {"replay keeps live", APD_CALL, APD_RETURN, &PioTables::clear_replay, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        PioTables *t = store.pio_tables();
        messages_alive = 0;
        Pair pair(c.call_type, c.ret_type);
        // Each count is 1, so a clearing that went by counts alone would keep the pair for good.
        // Taking off the hold from the partner leaves 0 from outside, which marks the pair as free
        // to go.
        ASSERT_EQ(pair.call_pio->reference_count(), 1);
        ASSERT_EQ(pair.ret_pio->reference_count(), 1);
        (t->*c.clearing)();
        if (c.frees) {
            EXPECT_EQ(messages_alive, 0);
            EXPECT_EQ(t->table_count(c.call_type), 0);
            EXPECT_EQ(t->table_count(c.ret_type), 0);
        } else {
            EXPECT_EQ(messages_alive, 2);
            // The live pair is in tables that clear_replay() does not visit, so even its links
            // must be untouched.
            EXPECT_EQ(t->find(1, c.call_type), pair.call_pio);
            Sp<ApdCallMessage> call(1, c.call_type);
            EXPECT_EQ(call->ret().pio(), pair.ret_pio);
        }
    }
}

TEST(Cache, APairAViewStillHoldsStaysWholeUntilTheViewLetsGo) {
    FakeStore store;
    PioTables *t = store.pio_tables();
    messages_alive = 0;
    Pair pair(APD_CALL, APD_RETURN);
    {
        Sp<ApdCallMessage> view(1, APD_CALL);
        // The call now counts 2, of which the return accounts for 1. The remaining 1 comes from
        // outside, and since the call leads to its return, both stay.
        view.set_pio();
        store.clear_messages();
        EXPECT_EQ(messages_alive, 2);
        // The call still leads to its return, and back.
        EXPECT_EQ(view->ret().pio(), pair.ret_pio);
        EXPECT_EQ(view->ret()->call().pio(), pair.call_pio);
        EXPECT_EQ(view->ret()->depth(), 1);
    }
    // The same with the view holding the return.
    {
        Sp<ApdReturnMessage> view(2, APD_RETURN);
        // Held from the other end, the return leads back to the call, so the pair is kept just the
        // same.
        view.set_pio();
        store.clear_transient();
        EXPECT_EQ(messages_alive, 2);
        EXPECT_EQ(view->call()->ret().pio(), pair.ret_pio);
    }
    // The view has ended, so nothing outside reaches the pair any more.
    store.clear_messages();
    EXPECT_EQ(messages_alive, 0);
    EXPECT_EQ(t->table_count(APD_CALL), 0);
    EXPECT_EQ(t->table_count(APD_RETURN), 0);
}

// An object tree bound both ways: 1 is the creation parent of 2, 2 of 3,
// and 1 the reference parent of 3. Each parent's child lists hold its
// children and each child's parent handles are bound, holding the parent.
struct TreeObject : ApdObject {
    TreeObject(long long id, long long creator, long long referrer, long type)
        : ApdObject(Sp<ApdClass>(), "o", int(id), 1, 0, 0, Sp<ApdObject>(creator, type),
                    Sp<ApdObject>(referrer, type), nullptr, nullptr, id, type) {
        ++objects_alive;
    }
    ~TreeObject() override { --objects_alive; }
};
// Objects 1 to 3 are cached first, then linked from child to parent, so each parent is found in
// the cache and not asked of the engine.
struct Tree {
    TreeObject *rec[3];
    Pio *pio[3];
    explicit Tree(long type) {
        rec[0] = new TreeObject(1, 0, 0, type);
        rec[1] = new TreeObject(2, 1, 0, type);
        rec[2] = new TreeObject(3, 2, 1, type);
        for (int i = 0; i < 3; ++i)
            pio[i] = new Pio(rec[i]);
        for (int i = 1; i < 3; ++i)
            for (int view = 0; view < 2; ++view) {
                // Taken by reference, so that using it binds the handle inside the record; a copy
                // would leave the child holding nothing.
                Sp<ApdObject> &parent = rec[i]->parent(view);
                // Id 0 means no parent in this view, as for object 2 in view 1.
                if (parent.id() != 0)
                    parent->add_child(Sp<ApdObject>(i + 1, type, pio[i]), view);
            }
    }
};

TEST(Cache, AnObjectTreeHeldOnlyByItselfGoesAtTheClearing) {
    struct Case {
        const char *name;
        long type;
        void (PioTables::*clearing)();
        bool frees;
    } cases[] = {
        {"transient", APD_OBJECT, &PioTables::clear_transient, true},
        {"all", APD_OBJECT, &PioTables::clear_all, true},
        {"replay", APD_REPLAY_OBJECT, &PioTables::clear_replay, true},
        {"replay transient", APD_REPLAY_OBJECT, &PioTables::clear_transient, true},
        // The objects' table is not being cleared: the tree stays whole.
        {"replay keeps live", APD_OBJECT, &PioTables::clear_replay, false},
        {"messages", APD_OBJECT, &PioTables::clear_messages, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        PioTables *t = store.pio_tables();
        objects_alive = 0;
        Tree tree(c.type);
        // Each object is held twice: 1 by the parent handles of 2 and 3, 2 by the child list of 1
        // and a parent handle of 3, and 3 by the child lists of 1 and 2.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(tree.pio[i]->reference_count(), 2) << i;
        (t->*c.clearing)();
        if (c.frees) {
            EXPECT_EQ(objects_alive, 0);
            EXPECT_EQ(t->table_count(c.type), 0);
        } else {
            EXPECT_EQ(objects_alive, 3);
            EXPECT_EQ(t->table_count(c.type), 3);
            // From 3 through its creation parent 2 to object 1; the next check goes down from 1 to
            // its reference child 3. Both need the links to be still bound.
            EXPECT_EQ(tree.rec[2]->parent(0)->parent(0).pio(), tree.pio[0]);
            EXPECT_EQ(tree.rec[0]->children(1)->object(0).pio(), tree.pio[2]);
        }
        // Neither building the tree nor clearing it may ask the engine.
        EXPECT_EQ(store.fetches, 0);
    }
}

TEST(Cache, AnObjectTreeAnythingOutsideHoldsStaysWhole) {
    FakeStore store;
    PioTables *t = store.pio_tables();
    objects_alive = 0;
    Tree tree(APD_REPLAY_OBJECT);
    // A view holding a leaf keeps the whole tree, every link in place.
    {
        Sp<ApdObject> view(3, APD_REPLAY_OBJECT);
        // Raises the leaf's count to 3, one more than the tree explains. From the leaf the parent
        // handles lead to 1 and 2, so the whole tree counts as reached.
        view.set_pio();
        t->clear_transient();
        EXPECT_EQ(objects_alive, 3);
        EXPECT_EQ(view->parent(0)->parent(0).pio(), tree.pio[0]);
        EXPECT_EQ(view->parent(1)->children(0)->object(0).pio(), tree.pio[1]);
        // Still 2, which shows that no hold was dropped and taken up again.
        EXPECT_EQ(tree.pio[0]->reference_count(), 2);
    }
    // So does a record busy across an engine wait.
    {
        // A busy record is left out of the group, so its own holds count as outside ones: 1 and 3
        // each keep one unexplained reference, and nothing is let go.
        ApdBusy hold(tree.rec[1]);
        t->clear_all();
        EXPECT_EQ(objects_alive, 3);
        EXPECT_EQ(tree.rec[1]->children(0)->object(0).pio(), tree.pio[2]);
    }
    // And a record of a table the clearing leaves alone (a data record).
    {
        Sp<ApdObject> root(1, APD_REPLAY_OBJECT);
        root.set_pio();
        // This record holds the root from table 19, which clear_replay() leaves alone, so the tree
        // has an outside reference although no local handle remains.
        cached<ApdDatas>(static_cast<ApdData *>(new ApdObjectData(root, 0, nullptr, 19)));
    }
    t->clear_replay();
    EXPECT_EQ(objects_alive, 3);
    EXPECT_EQ(t->table_count(APD_REPLAY_OBJECT), 3);
    // Once the data record goes, the tree goes with it.
    t->clear_transient();
    EXPECT_EQ(objects_alive, 0);
    EXPECT_EQ(t->table_count(APD_REPLAY_OBJECT), 0);
    EXPECT_EQ(t->table_count(19), 0);
}

}  // namespace
