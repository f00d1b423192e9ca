// The records' own behaviour: lazy lists, the class hierarchy, clusters,
// data, files, hits, functions, modules, messages, objects, threads, stop
// points and symbols.
#include "fakestore.h"

#include "model/apdclass.h"
#include "model/apdclust.h"
#include "model/apddata.h"
#include "model/apdfile.h"
#include "model/apdfposn.h"
#include "model/apdfunc.h"
#include "model/apdmemb.h"
#include "model/apdmod.h"
#include "model/apdmsg.h"
#include "model/apdobj.h"
#include "model/apdref.h"
#include "model/apdsrc.h"
#include "model/apdsymb.h"
#include "model/apdthrd.h"
#include "model/apelemnt.h"

#include "navbase/gstring.h"
#include "views/vcollect.h"
#include "views/vstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The -1 is the position of the definition, meaning not yet known.
ApdClass *cls(const char *name, long long id, int level = 0) { return new ApdClass(name, 0, level, 1, 0, -1, id, 0); }

// The ids start at 500 in each list, so a second list brings records with the ids of the first,
// whichever class it is for. The file position is -1, unknown.
ApdMembers *members_of(long long cls_id, int n) {
    auto *m = new ApdMembers(Sp<ApdClass>(cls_id, 15), n);
    for (int i = 0; i < n; ++i)
        m->initialise(new ApdMember(("m" + std::to_string(i)).c_str(), 0, -1, 500 + i), i);
    return m;
}

// With neither qualifier nor suffix, the function's name comes out exactly as given.
ApdFunction *fn(const char *name, long long id, int protection = 0) {
    return new ApdFunction(nullptr, name, nullptr, protection, 1, 0, 0, 0, 1, 0, -1, id, 0);
}

// Follows the count of asks through the class's list slots. A slot remembers one pattern and its
// list, so repeating a pattern costs nothing and changing it costs an ask.
TEST(ClassRecords, PatternListsAskOnceAndAnotherPatternAsksAgain) {
    FakeStore store;
    store.members = [](const char *, long long c, int) { return members_of(c, 2); };
    Sp<ApdClass> k = cached<ApdClasses>(cls("K", 1));
    ApdMembers *first = k->own_members("*");
    EXPECT_EQ(k->own_members("*"), first);
    EXPECT_EQ(store.asks["members"], 1);
    // The new pattern takes the place of "*" in the slot, so going back to "*" below is a third
    // ask. The pointer in first is not used after this.
    EXPECT_NE(k->own_members("m*"), nullptr);
    EXPECT_EQ(store.asks["members"], 2);
    k->own_members("*");
    EXPECT_EQ(store.asks["members"], 3);
    // The full list has a slot of its own, so the "*" kept for the own members does not serve it.
    // Both come through the same query, hence 4.
    k->full_members("*");
    EXPECT_EQ(store.asks["members"], 4);
    // No list: null, and the next call asks again.
    EXPECT_EQ(k->own_functions("*"), nullptr);
    EXPECT_EQ(k->own_functions("*"), nullptr);
    EXPECT_EQ(store.asks["class_functions"], 2);
    // Objects are asked every time.
    store.objects = [](long long) { return new ApdObjects(0); };
    k->objects();
    k->objects();
    EXPECT_EQ(store.asks["objects"], 2);
}

// A position id of -1 means unknown and is asked for; 0 is an answer in itself and is not. U
// starts with -1 and K with 0.
TEST(ClassRecords, PositionsAskUntilKnown) {
    FakeStore store;
    Sp<ApdClass> unknown = cached<ApdClasses>(new ApdClass("U", 0, 0, 1, 0, -1, 1, 0));
    Sp<ApdClass> known = cached<ApdClasses>(new ApdClass("K", 0, 0, 1, 0, 0, 2, 0));
    known->defn();
    EXPECT_EQ(store.asks["class_defn"], 0);
    EXPECT_EQ(known->defn().id(), 0);
    // Two calls, two asks: a null answer leaves the id at -1, so the next call tries again.
    unknown->defn();
    EXPECT_EQ(unknown->defn().id(), -1);
    EXPECT_EQ(store.asks["class_defn"], 2);
    store.class_defn = [](long long) { return cached<ApdFilePosns>(new ApdFilePosn(77, 5, 3)).operator->(); };
    // The third ask brings position 77, which is kept, so the call after it adds nothing to the
    // count.
    EXPECT_EQ(unknown->defn().id(), 77);
    unknown->defn();
    EXPECT_EQ(store.asks["class_defn"], 3);
}

// A <- B <- C, and D outside.
ApdClasses *hierarchy(const char *prefix) {
    // Levels are 1, 2 and 3 for A, B and C, with ids to match. An ApdBaseClass names its class by
    // id in the second argument, so B points to 1 and C to 2.
    auto *list = new ApdClasses(3);
    std::string p = prefix;
    list->initialise(cls((p + "A").c_str(), 1, 1), 0, 0);
    auto *b = cls((p + "B").c_str(), 2, 2);
    auto *bb = new ApdBaseClasses(1);
    bb->initialise(new ApdBaseClass(0, 1), 0);
    b->set_baseclasses(bb);
    list->initialise(b, 1, 0);
    auto *c = cls((p + "C").c_str(), 3, 3);
    auto *cb = new ApdBaseClasses(2);
    cb->initialise(new ApdBaseClass(1, 2), 0);
    cb->initialise(new ApdBaseClass(2, 99), 1);   // a base outside the list
    c->set_baseclasses(cb);
    list->initialise(c, 2, 0);
    // Has to come last, when all three classes are in: it turns the base links round, so that A
    // gets B and B gets C as derived classes.
    list->set_derivedclasses();
    return list;
}

TEST(ClassRecords, DerivedListsChildrenAndPreorder) {
    FakeStore store;
    ApdClasses *list = hierarchy("");
    // Made from id and type alone; they find the records that the list put in the cache, as the
    // zero fetches below confirm.
    Sp<ApdClass> a(1, 15), b(2, 15), c(3, 15);
    ASSERT_NE(a->derivedclasses(), nullptr);
    EXPECT_EQ(a->derivedclasses()->count(), 1);
    EXPECT_EQ(a->derivedclasses()->classp(0).id(), 2);
    EXPECT_EQ(c->derivedclasses(), nullptr);
    // Counts the whole subtree: the derived list of A holds just B, but B brings C with it, which
    // makes 2.
    EXPECT_EQ(a->no_of_children(), 2);
    EXPECT_EQ(c->no_of_children(), 0);
    // The position is the next free slot and is moved on by the call. From 0, A goes to slot 0, B
    // to 1 and C to 2, which leaves 3. A null list makes the method create one, which the caller
    // deletes.
    int position = 0;
    ApdClasses *all = a->get_class_and_all_children(nullptr, &position);
    ASSERT_EQ(position, 3);
    EXPECT_EQ(all->classp(0).id(), 1);
    EXPECT_EQ(all->classp(1).id(), 2);
    EXPECT_EQ(all->classp(2).id(), 3);
    // Back to 0 for a new list; left at 3, the count would go on from the last walk.
    position = 0;
    ApdClasses *one = c->get_class_and_all_children(nullptr, &position);
    EXPECT_EQ(one->count(), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(store.fetches, 0);
    delete one;
    delete all;
    // The classes refer to one another through their base and derived lists. Those references are
    // dropped while the list can still reach the classes, and then the list goes.
    list->clear_class_references();
    delete list;
}

TEST(ClassRecords, RefreshKeepsLevelsAndListsSeenThroughOldHandles) {
    FakeStore store;
    ApdClasses *first = hierarchy("");
    Sp<ApdClass> a(1, 15);
    // Binds the handle now, before the refresh, so that the checks below really look through a
    // handle older than the new record.
    a.set_pio();
    // A class list brings a new record of A with level 0 and no lists.
    ApdClasses refresh(1);
    // The new record's name wins, but its level 0 and missing lists do not: level 1 and the
    // derived list are carried over from the record it replaces.
    refresh.initialise(cls("A-new", 1, 0), 0, 0);
    EXPECT_STREQ(a->name(), "A-new");
    EXPECT_EQ(a->level(), 1);
    ASSERT_NE(a->derivedclasses(), nullptr);
    // Walks from A to B to C, whose level is 3, to show that the kept list still leads to whole
    // records.
    EXPECT_EQ(a->derivedclasses()->classp(0)->derivedclasses()->classp(0)->level(), 3);
    // A limited hierarchy stands beside: it replaces nothing.
    ApdClasses limited(1);
    limited.initialise(cls("A-limited", 1, 0), 0, 1);
    EXPECT_STREQ(a->name(), "A-new");
    // A, B and C from the first list and the limited A beside them make at least four entries.
    EXPECT_EQ(store.table(15) >= 4, true);
    // copy() keeps what is known.
    ApdClass *copy = Sp<ApdClass>(1, 15)->copy();
    EXPECT_EQ(copy->defn_known(), 0);
    EXPECT_EQ(copy->cluster_known(), 0);
    EXPECT_EQ(copy->level(), 1);
    delete copy;
    first->clear_class_references();
    delete first;
}

TEST(ClassRecords, TriggerDuringAFetchReachesTheSameRecord) {
    FakeStore store;
    Sp<ApdClass> k = cached<ApdClasses>(cls("K", 1));
    // A notification handled during the wait asks the same list again.
    int depth = 0;
    // Only the first call goes in again; without the depth check the query would never end. The
    // outer ask is 1 and the inner one is 2. The inner call stores its list first, and the outer
    // call then answers that list, not its own.
    store.members = [&](const char *, long long c, int) {
        if (depth++ == 0) {
            EXPECT_NE(k->own_members("*"), nullptr);
        }
        return members_of(c, 1);
    };
    ApdMembers *got = k->own_members("*");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(k->own_members("*"), got);   // the inner list was kept, the outer freed
    EXPECT_EQ(store.asks["members"], 2);
    // A notification that replaces the record in the cache meanwhile: the
    // old record answers no list and goes once its call is over.
    store.class_functions = [&](const char *, long long, int) {
        ApdClasses again(1);
        again.initialise(cls("K2", 1), 0, 0);
        return new ApdFunctions(0);
    };
    // A bare pointer, because k leads to K2 as soon as that is entered. It must not be used after
    // the one call below.
    ApdClass *old = k.operator->();
    EXPECT_EQ(old->own_functions("*"), nullptr);
    EXPECT_STREQ(k->name(), "K2");
    store.pio_tables()->clear_all();
}

TEST(ClusterRecords, ClassesOnceAndSettingsSurviveARefresh) {
    FakeStore store;
    store.cluster_classes = [](long long) { return new ApdClasses(0); };
    Sp<ApdCluster> c = cached<ApdClusters>(new ApdCluster("c", 1, 4));
    // An empty list is an answer and is kept, unlike a null one, so the second call does not ask.
    c->classes();
    c->classes();
    EXPECT_EQ(store.asks["cluster_classes"], 1);
    auto *names = new VOrdCollect;
    names->add(new VString("A"));
    names->add(new VString("B"));
    names->add(new VString("C"));
    c->setClassNamesCollection(names);
    // Just an address to compare with. No object stands there, so nothing may follow it.
    auto *settings = reinterpret_cast<ApplicationCluster *>(0x1000);
    c->setCluster(settings);
    // The same id 4 again, so this replaces the first record. The settings pointer is carried over
    // as it is, while the names arrive in another collection with the same three strings.
    ApdClusters refresh(1);
    refresh.initialise(new ApdCluster("c", 0, 4), 0);
    EXPECT_EQ(c->settings(), settings);
    ASSERT_NE(c->classNamesCollection(), nullptr);
    EXPECT_NE(c->classNamesCollection(), names);
    EXPECT_EQ(c->classNamesCollection()->count(), 3);
    EXPECT_STREQ(static_cast<VString *>(c->classNamesCollection()->idAt(2))->gets(), "C");
    Sp<ApdCluster> fresh = cached<ApdClusters>(new ApdCluster("n", 1, 5));
    EXPECT_EQ(fresh->settings(), nullptr);
    EXPECT_EQ(fresh->classNamesCollection(), nullptr);
    // Takes the made-up address out again before the record is torn down.
    c->setCluster(nullptr);
}

// Each element is an int with the value "1". Who frees the collection depends on the record it is
// given to, as the next test shows.
VOrdCollect *elements(std::initializer_list<const char *> names) {
    auto *e = new VOrdCollect;
    for (auto *n : names)
        e->add(new DataElement(1, 0, "int", n, new GString("1")));
    return e;
}

// The first argument decides about the elements: with 0 the record takes a name from the first of
// them, "int x", while with 2 it has no name and merely borrows them.
TEST(DataRecords, NamesAndBorrowedElements) {
    FakeStore store;
    ApdData named(0, elements({"x", "y"}), 1);
    EXPECT_STREQ(named.name(), "int x");
    VOrdCollect *borrowed = elements({"p"});
    {
        // The inner block ends the record before the borrowed collection is looked at, so a
        // destructor that freed it would be noticed.
        ApdData params(2, borrowed, 2);
        EXPECT_EQ(params.name(), nullptr);
        VOrdCollect *fresh = elements({"q", "r"});
        params.set_elements(fresh);   // the borrowed elements stay whole
        EXPECT_EQ(params.elements()->count(), 2);
        // set_elements does not take over what it is given: the test frees this collection itself,
        // and the empty one below even lives on the stack.
        apd_free_elements(fresh);
    }
    EXPECT_EQ(borrowed->count(), 1);
    EXPECT_STREQ(static_cast<DataElement *>(borrowed->idAt(0))->name(), "p");
    apd_free_elements(borrowed);
    VOrdCollect empty;
    named.set_elements(&empty);
    EXPECT_EQ(named.elements()->count(), 0);
    // The name stays although its element is gone.
    EXPECT_STREQ(named.name(), "int x");
}

TEST(FileRecords, FullNamesFunctionsAndFirstSource) {
    FakeStore store;
    store.full_name = [](long long) { return "/src/a.cc"; };
    // This constructor is given the full name, so the store is not asked. The shorter one below
    // leaves it open until the first call.
    Sp<ApdFile> given = cached<ApdFiles>(new ApdFile("a.cc", "/given/a.cc", 1));
    EXPECT_STREQ(given->fullname(), "/given/a.cc");
    EXPECT_EQ(store.asks["full_name"], 0);
    Sp<ApdFile> f = cached<ApdFiles>(new ApdFile("a.cc", 2));
    EXPECT_STREQ(f->fullname(), "/src/a.cc");
    f->fullname();
    // Forgets the kept full names: one ask before this and one after make the 2 below.
    store.pio_tables()->reset_file_fullnames();
    f->fullname();
    EXPECT_EQ(store.asks["full_name"], 2);
    store.file_functions = [](const char *, long long) { return new ApdFunctions(0); };
    f->functions("*");
    f->functions("*");
    f->functions("x*");
    EXPECT_EQ(store.asks["file_functions"], 2);

    // The first source file wins: c.cc at 2, past both headers, and y.c at 1, past x.html. With no
    // source among a.h and b.hpp, the choice falls back to slot 0 and found is 0.
    struct Case {
        std::vector<const char *> names;
        int index, found;
    } cases[] = {{{"a.h", "b.H", "c.cc"}, 2, 1}, {{"a.h", "b.hpp"}, 0, 0}, {{"x.html", "y.c"}, 1, 1}};
    // Ids run on from case to case, so no file refreshes the record of an earlier one.
    long long id = 10;
    for (auto &c : cases) {
        ApdFiles files(int(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            files.initialise(new ApdFile(c.names[i], id++), int(i));
        // Compares addresses: the answer is a reference to the list's own slot, not a copy of it.
        // The search comes before source_found is read.
        EXPECT_EQ(&files.first_source_file(), &files.file(c.index)) << c.names[0];
        EXPECT_EQ(files.source_found(), c.found);
        ApdFiles copy(&files);
        // The flag does not travel with a copy, even when the original has 1.
        EXPECT_EQ(copy.source_found(), 0);
        EXPECT_EQ(copy.file(9).id(), 0);
    }
}

TEST(FileRecords, HitsSortCountAndCacheUnderSeventeen) {
    FakeStore store;
    // Both files are entered first because sorting by name needs their records, and the test ends
    // by checking that nothing was fetched.
    cached<ApdFiles>(new ApdFile("a.c", 1));
    Sp<ApdFile> b = cached<ApdFiles>(new ApdFile("b.c", 2));
    ApdFIFPosns hits(3);
    // The arguments are id, file and line. In file order the hits are b, a, a: one change between
    // neighbours, so 2 files.
    hits.initialise(new ApdFIFPosn(100, 2, 5, nullptr), 0);
    hits.initialise(new ApdFIFPosn(101, 1, 9, new GString("nine")), 1);
    hits.initialise(new ApdFIFPosn(102, 1, 2, new GString("two")), 2);
    EXPECT_EQ(hits.countFiles(), 2);   // unsorted: b, a, a
    ApdFIFPosns mixed(3);
    mixed.initialise(new ApdFIFPosn(110, 1, 1, nullptr), 0);
    mixed.initialise(new ApdFIFPosn(111, 2, 1, nullptr), 1);
    mixed.initialise(new ApdFIFPosn(112, 1, 3, nullptr), 2);
    EXPECT_EQ(mixed.countFiles(), 3);   // a, b, a: changes between neighbours
    // Sorts by file name and then by line: a.c 2, a.c 9, b.c 5.
    hits.sortbyname();
    EXPECT_EQ(hits.fif(0)->line(), 2);
    EXPECT_EQ(hits.fif(1)->line(), 9);
    EXPECT_EQ(hits.fif(2)->line(), 5);
    EXPECT_EQ(hits.countFiles(), 2);
    // The handle says type 24, but the records are kept in the table for 17: three from hits and
    // three from mixed make 6, and the table for 24 stays empty.
    EXPECT_EQ(hits.fif(0).type(), 24);
    EXPECT_EQ(store.table(24), 0);
    EXPECT_EQ(store.table(17), 6);
    EXPECT_NE(store.pio_tables()->find(101, 17), nullptr);
    ApdFIFPosns none(0);
    EXPECT_EQ(none.countFiles(), 0);
    ApdFIFPosns one(1);
    one.initialise(new ApdFIFPosn(103, 1, 1, nullptr), 0);
    EXPECT_EQ(one.countFiles(), 1);
    EXPECT_EQ(store.fetches, 0);
}

TEST(FunctionRecords, NamesFromQualifierNameAndSuffix) {
    // A qualifier goes in front with one space, unless it is empty or all blanks; " x" keeps its
    // leading blank and gives " x f". The suffix goes on the two long forms and not on the short
    // ones. With no name, all four forms are null and the qualifier is dropped as well.
    struct Case {
        const char *qual, *name, *suffix, *nameD, *shortD, *qualD, *qshortD;
    } cases[] = {
        {"virtual", "f", "(int)", "f(int)", "f", "virtual f(int)", "virtual f"},
        {"   ", "f", nullptr, "f", "f", "f", "f"},
        {"", "f", nullptr, "f", "f", "f", "f"},
        {" x", "f", nullptr, "f", "f", " x f", " x f"},
        {nullptr, "g", "()", "g()", "g", "g()", "g"},
        {"static", nullptr, "()", nullptr, nullptr, nullptr, nullptr},
    };
    for (auto &c : cases) {
        ApdFunction f(c.qual, c.name, c.suffix, 0, 1, 0, 0, 0, 1, 3, -1, 1, 0);
        // Null equals only null, so a missing name cannot pass for an empty one.
        auto eq = [](const char *a, const char *b) { return (!a && !b) || (a && b && std::string(a) == b); };
        EXPECT_TRUE(eq(f.name(), c.nameD)) << c.nameD;
        EXPECT_TRUE(eq(f.short_name(), c.shortD));
        EXPECT_TRUE(eq(f.qualified_name(), c.qualD)) << (f.qualified_name() ? f.qualified_name() : "null");
        EXPECT_TRUE(eq(f.qualified_short_name(), c.qshortD));
        if (!c.name) {
            EXPECT_EQ(f.qual(), nullptr);
        }
        EXPECT_EQ(f.file_known(), 0);
    }
}

TEST(FunctionRecords, CallListsReusedAndRecursionEnds) {
    FakeStore store;
    Sp<ApdFunction> r = cached<ApdFunctions>(fn("recurse", 1));
    // The list names the function it is asked for, so function and call list refer to each other.
    // Whatever frees them has to stop after one round.
    store.calls = [](const char *, long long id) {
        auto *l = new ApdFunctions(1);
        l->set(Sp<ApdFunction>(id, 13), 0);   // calls itself
        return l;
    };
    ApdFunctions *first = r->calls("*");
    // reused is 0 on a list that has just been asked for and becomes 1 when the same list is
    // handed out again.
    EXPECT_EQ(first->reused(), 0);
    EXPECT_EQ(r->calls("*"), first);
    EXPECT_EQ(first->reused(), 1);
    EXPECT_EQ(store.asks["calls"], 1);
    r->calls("re*");
    EXPECT_EQ(store.asks["calls"], 2);
    // Drops the kept list, so the next "*" is ask 3. The holder below drops it once more, which
    // makes the last call ask 4, with a new list whose reused is 0.
    r->clear_calls_references();
    r->calls("*");
    {
        // Dropping a list of the function drops its call list too.
        ApdFunctions holder(1);
        holder.set(r, 0);
    }
    EXPECT_EQ(r->calls("*")->reused(), 0);
    EXPECT_EQ(store.asks["calls"], 4);
}

TEST(FunctionRecords, DestructorNeverAsksTheEngine) {
    FakeStore store;
    {
        ApdFunctions list(2);
        // Destroying a list drops the call lists of its functions. For handles like these it must
        // skip that step and not fetch a record just to clear it.
        list.set(Sp<ApdFunction>(40, 13), 0);   // never bound, not cached
        list.set(Sp<ApdFunction>(41, 13), 1);
    }
    EXPECT_EQ(store.fetches, 0);
    FaultLines faults;
    ApdFunctions named(2);
    // b has protection 2 and a has 0. By protection b comes first, by name a does.
    named.initialise(fn("b", 2, 2), 0);
    named.initialise(fn("a", 3, 0), 1);
    // The cast makes the null a name pointer; a null name matches nothing and gives -1.
    EXPECT_EQ(named.index_of((const char *)nullptr), -1);
    EXPECT_EQ(named.index_of("a"), 1);
    named.sortbyprotectionname();
    EXPECT_STREQ(named.function(0)->name(), "b");
    named.sortbyname();
    EXPECT_STREQ(named.function(0)->name(), "a");
    // One past the end answers a handle with id 0 and writes a fault line with the index and the
    // count, "function 2 2".
    EXPECT_EQ(named.function(2).id(), 0);
    EXPECT_EQ(faults.count("function 2 2"), 1);
}

// Normally a second record with the same id replaces the first in the cache. With kind 3 it gets
// an entry of its own, so id 1 stands there twice and the two lists lead to different entries.
TEST(FunctionRecords, SourceProjectAlwaysMakesNewCacheRecords) {
    FakeStore store;
    store.kind = 3;
    ApdFunctions a(1), b(1);
    a.initialise(fn("f", 1), 0);
    b.initialise(fn("f", 1), 0);
    EXPECT_EQ(store.table(13), 2);
    EXPECT_NE(a.function(0).pio(), b.function(0).pio());
}

TEST(MemberRecords, PositionsAndCopies) {
    FakeStore store;
    // A file position of -1 is unknown and 0 is known. Reading the handles' ids needs no fetch for
    // either.
    ApdMember none("x", 0, -1, 1), zero("y", 0, 0, 2);
    EXPECT_EQ(none.file().id(), -1);
    EXPECT_EQ(none.file_known(), 0);
    EXPECT_EQ(zero.file().id(), 0);
    EXPECT_EQ(zero.file_known(), 1);
    EXPECT_EQ(store.fetches, 0);
    ApdMembers *m = members_of(7, 2);
    // The copy shares the cache entries of the original; the members themselves are not
    // duplicated.
    ApdMembers copy(m);
    EXPECT_EQ(copy.classp().id(), 7);
    EXPECT_EQ(copy.member(0).pio(), m->member(0).pio());
    FaultLines faults;
    // Outside the range this answers id -1, where a function list answers 0. There are two calls,
    // so the fault line is counted twice.
    EXPECT_EQ(m->member(-1).id(), -1);
    EXPECT_EQ(m->member(-1).type(), 20);
    EXPECT_EQ(faults.count("member -1 2"), 2);
    delete m;
}

TEST(ModuleRecords, FileChoosesTheFirstSource) {
    FakeStore store;
    Sp<ApdModule> m = cached<ApdModules>(new ApdModule("m", 1, 1));
    std::vector<const char *> names;
    // names is captured by reference, so assigning it changes what the next ask brings.
    store.module_files = [&](const char *, long long) {
        auto *f = new ApdFiles(int(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            f->initialise(new ApdFile(names[i], 100 + long(i)), int(i));
        return f;
    };
    names = {"a.h", "b.cc"};
    // Slot 1 holds b.cc, the first source, with id 100 + 1. The list fetched for this is kept, so
    // files("*") below costs no ask.
    EXPECT_EQ(m->file("*").id(), 101);
    EXPECT_EQ(m->source_found(), 1);
    m->files("*");
    EXPECT_EQ(store.asks["module_files"], 1);
    // A new pattern is needed to see the new names, since the list for "*" is kept. With headers
    // only, the first file is taken, id 100, and source_found goes back to 0.
    names = {"a.h", "c.h"};
    EXPECT_EQ(m->file("x").id(), 100);
    EXPECT_EQ(m->source_found(), 0);
    names = {};
    // An empty list has no file to fall back on, hence -1.
    EXPECT_EQ(m->file("y").id(), -1);
    EXPECT_EQ(m->source_found(), 0);
    EXPECT_EQ(store.asks["module_files"], 3);
}

TEST(MessageRecords, KindsStackEntriesAndOrder) {
    FakeStore store;
    auto call = [](long long id, long type, long long stackid = 0, long long receiver = 1) {
        return new ApdCallMessage(Sp<ApdThread>(8, 8), 1, stackid, Sp<ApdObject>(1, 11), Sp<ApdObject>(receiver, 11),
                                  Sp<ApdFunction>(1, 13), Sp<ApdReturnMessage>(0, 2), "c", nullptr, id, type);
    };
    // Of these four types, 5 is kept as the kind of a call and the others come out as 0. A return
    // message below keeps its 7.
    struct Case {
        long type;
        int kind;
    } kinds[] = {{0, 0}, {1, 0}, {5, 5}, {6, 0}};
    for (auto &k : kinds) {
        ApdCallMessage *c = call(1, k.type);
        EXPECT_EQ(c->kind(), k.kind) << k.type;
        delete c;
    }
    ApdReturnMessage r(Sp<ApdThread>(), 0, Sp<ApdCallMessage>(), nullptr, 1, 7);
    EXPECT_EQ(r.kind(), 7);

    cached<ApdObjects>(new ApdObject(Sp<ApdClass>(), "o", 1, 1, 0, 0, Sp<ApdObject>(0, 11), Sp<ApdObject>(0, 11),
                                     nullptr, nullptr, 33, 11));
    ApdMessages stack(4);
    // Calls with id 0 get an entry each, so slots 0 and 1 differ. The two with id 9 share one, and
    // both slots then show the later record, with stack id 73 and receiver 1.
    stack.initialise(call(0, 1, 70), 0);
    stack.initialise(call(0, 1, 71), 1);
    stack.initialise(call(9, 1, 72, 33), 2);
    stack.initialise(call(9, 1, 73), 3);
    EXPECT_NE(stack.message(0).pio(), stack.message(1).pio());
    EXPECT_EQ(stack.message(2).pio(), stack.message(3).pio());
    EXPECT_EQ(stack.contains_message(Sp<ApdCallMessage>(9, 1)), 73);   // the later replaced the earlier
    EXPECT_EQ(stack.contains_message(Sp<ApdCallMessage>(5, 1)), 0);
    EXPECT_EQ(stack.message_receiver(Sp<ApdObject>(1, 11)), 1);
    // Object 33 was the receiver in the replaced record alone, so no slot names it now.
    EXPECT_EQ(stack.message_receiver(Sp<ApdObject>(33, 11)), 0);

    ApdMessages byid(2);
    // Cut to 32 bits both ids would be 1 and compare as equal; the order comes out right only if
    // the sort compares the whole ids.
    byid.initialise(call(0x100000001LL, 0), 0);
    byid.initialise(call(0x1, 0), 1);
    byid.sortbyid();
    EXPECT_EQ(byid.message(0).id(), 1);
    EXPECT_EQ(byid.message(1).id(), 0x100000001LL);
}

ApdObject *obj(const char *name, int instance, long long id, int memory = 1, int state = 0) {
    return new ApdObject(Sp<ApdClass>(), name, instance, memory, 0, state, Sp<ApdObject>(0, 11),
                         Sp<ApdObject>(0, 11), nullptr, nullptr, id, 11);
}

// The second argument of the child methods picks one of two separate child lists, 0 or 1. The
// counts follow the tree as it grows: part under parent, heap under part, active under heap.
TEST(ObjectRecords, TreeEditsAndPredicates) {
    FakeStore store;
    Sp<ApdObject> parent = cached<ApdObjects>(obj("p", 1, 1));
    Sp<ApdObject> part = cached<ApdObjects>(obj("a", 1, 2, 4));
    Sp<ApdObject> heap = cached<ApdObjects>(obj("h", 1, 3, 1));
    EXPECT_EQ(parent->children_not_heaps(0), 0);
    parent->add_child(part, 0);
    // Adding the same child again changes nothing: the count stays 1.
    parent->add_child(part, 0);
    EXPECT_EQ(parent->no_of_children(0), 1);
    EXPECT_EQ(parent->children_not_heaps(0), 1);
    part->add_child(heap, 0);
    // The check goes down the whole tree: heap sits under part, not directly under parent, and
    // still turns the answer to 0. A parent without children answers 0 as well.
    EXPECT_EQ(parent->children_not_heaps(0), 0);
    parent->add_child(heap, 1);
    parent->remove_child(heap, 1);
    // When the last child goes, the list goes too: the answer is null, not an empty list.
    EXPECT_EQ(parent->children(1), nullptr);
    EXPECT_EQ(parent->no_of_children(1), 0);
    Sp<ApdObject> active = cached<ApdObjects>(obj("z", 1, 4, 1, 2));
    heap->add_child(active, 0);
    // active, with state 2, is three levels below parent in list 0. List 1 was emptied above, so
    // it answers 0.
    EXPECT_EQ(parent->children_deleted_while_active(0), 1);
    EXPECT_EQ(parent->children_deleted_while_active(1), 0);
    // For an object with state 4 the answer turns on the argument. The object was never cached, so
    // the test deletes it.
    ApdObject *four = obj("s", 1, 5, 1, 4);
    EXPECT_EQ(four->deleted_with_children(1), 0);
    EXPECT_EQ(four->deleted_with_children(0), 1);
    delete four;
    ApdObjects list(0);
    // 0 appends and 1 inserts in name order. Adding object 2 a second time is ignored, so two
    // entries remain.
    list.add(Sp<ApdObject>(3, 11), 0);
    list.add(Sp<ApdObject>(2, 11), 1);
    list.add(Sp<ApdObject>(2, 11), 1);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.object(0).id(), 2);   // "a" before "h"
    Sp<ApdObject> two = cached<ApdObjects>(obj("same", 2, 20));
    Sp<ApdObject> one = cached<ApdObjects>(obj("same", 1, 21));
    ApdObjects same(0);
    same.add(two, 0);
    same.add(one, 1);
    // With equal names the instance decides, so 1 comes before 2 although it was added later.
    EXPECT_EQ(same.object(0)->instance(), 1);
    // Object 99 is not in the list, so this changes nothing.
    same.remove(Sp<ApdObject>(99, 11));
    same.remove(one);
    same.remove(two);
    EXPECT_EQ(same.count(), 0);
    store.created = [](long long) { return nullptr; };
    // Type 12 instead of 11: the record is cached under 12, and the query for its place of
    // creation still gets its id, 30.
    Sp<ApdObject> replay = cached<ApdObjects>(new ApdObject(Sp<ApdClass>(), "r", 1, 1, 0, 0, Sp<ApdObject>(0, 12),
                                                            Sp<ApdObject>(0, 12), nullptr, nullptr, 30, 12));
    long long asked = 0;
    store.created = [&](long long id) {
        asked = id;
        return nullptr;
    };
    replay->wherecreated();
    EXPECT_EQ(asked, 30);
    EXPECT_EQ(store.pio_tables()->find(30, 12), replay.pio());
    store.pio_tables()->clear_all();
}

TEST(ReferenceRecords, Texts) {
    FakeStore store;
    ApdReference r(Sp<ApdObject>(1, 11), Sp<ApdObject>(2, 11), 1, 5);
    EXPECT_EQ(r.object(), nullptr);
    EXPECT_EQ(r.value(), nullptr);
    r.set_object("a");
    r.set_object("b");
    EXPECT_STREQ(r.object(), "b");
    r.set_member(nullptr);
    EXPECT_EQ(r.member(), nullptr);
    r.set_value(new GString("v"));
    // Replaces the first value. The record takes over what it is given; the test deletes neither
    // string.
    r.set_value(new GString("w"));
    EXPECT_STREQ(r.value()->text(), "w");
}

// An empty stack is kept and asked for once. full_stack has no function set, so it answers null
// and is asked for at every call.
TEST(ThreadRecords, StacksKeptUntilFreed) {
    FakeStore store;
    store.filtered_stack = [](long long) { return new ApdMessages(0); };
    Sp<ApdThread> t = cached<ApdThreads>(new ApdThread(nullptr, 0x10101010, 1, 8));
    t->filtered_stack();
    t->filtered_stack();
    EXPECT_EQ(store.asks["filtered_stack"], 1);
    EXPECT_EQ(t->full_stack(), nullptr);
    EXPECT_EQ(t->full_stack(), nullptr);
    EXPECT_EQ(store.asks["full_stack"], 2);
    // Forgets the kept stacks, so the next call is the second ask.
    t->free_stacks();
    t->filtered_stack();
    EXPECT_EQ(store.asks["filtered_stack"], 2);
    FaultLines faults;
    ApdThreads threads(2);
    threads.initialise(new ApdThread("b", 2, 1, 8), 0);
    threads.initialise(new ApdThread(nullptr, 3, 1, 8), 1);
    threads.sortbyname();
    // A thread without a name sorts before any named one.
    EXPECT_EQ(threads.thread(0)->name(), nullptr);
    EXPECT_EQ(threads.thread(2).type(), 8);
    EXPECT_EQ(faults.count("thread 2 2"), 1);
}

TEST(SourceRecords, BreakpointOrderAddRemoveAndLines) {
    FakeStore store;
    // The arguments are file, name, line and id. The order is by name and then by line: a.cc 2,
    // a.cc 9, b.cc 5.
    ApdSources bps(3);
    bps.initialise(new ApdSource(2, "b.cc", 5, 1), 0, 0);
    bps.initialise(new ApdSource(1, "a.cc", 9, 2), 1, 0);
    bps.initialise(new ApdSource(1, "a.cc", 2, 3), 2, 0);
    bps.sortbynameline();
    EXPECT_EQ(bps.source(0)->line(), 2);
    EXPECT_EQ(bps.source(1)->line(), 9);
    EXPECT_STREQ(bps.source(2)->name(), "b.cc");
    EXPECT_EQ(bps.index_of(7), -1);
    Sp<ApdSource> extra = cached<ApdSources>(new ApdSource(1, "a.cc", 5, 4));
    // 0 appends whatever the order, so the new one lands in slot 3; with 1 below, it goes to its
    // sorted place in slot 1.
    bps.add(extra, 0);
    EXPECT_EQ(bps.source(3).id(), 4);
    EXPECT_EQ(bps.index_of(5), 2);   // first in slot order: b.cc 5
    // The handle passed in is taken from the very list that is being changed.
    bps.remove(bps.source(3));
    bps.add(extra, 1);
    EXPECT_EQ(bps.source(1).id(), 4);   // a.cc 2, a.cc 5, a.cc 9, b.cc 5
    ApdSources one(0);
    one.add(extra, 0);
    one.remove(extra);
    EXPECT_EQ(one.count(), 0);
    // Removing from a list that is already empty leaves it at 0.
    one.remove(extra);
    EXPECT_EQ(one.count(), 0);
    ApdSource plain(1, "x", 1, 9);
    EXPECT_STREQ(plain.condition()->text(), "");
    EXPECT_EQ(plain.break_flag(), 1);
    EXPECT_EQ(plain.break_count(), 1);
}

TEST(SymbolRecords, PositionsAndReplyOrder) {
    FakeStore store;
    // The symbols stay in the order they came in: Z before A, and one without a name last. File
    // position -1 is unknown and 0 is known, as with members.
    ApdSymbols syms(3);
    syms.initialise(new ApdSymbol(new GString("Z"), 0, 0, -1, 3), 0);
    syms.initialise(new ApdSymbol(new GString("A"), 0, 0, 0, 1), 1);
    syms.initialise(new ApdSymbol(nullptr, 2, 3, 7, 2), 2);
    EXPECT_STREQ(syms.symbol(0)->name_text(), "Z");
    EXPECT_EQ(syms.symbol(0)->file()->id(), -1);
    EXPECT_EQ(syms.symbol(0)->file_known(), 0);
    EXPECT_EQ(syms.symbol(1)->file()->id(), 0);
    EXPECT_EQ(syms.symbol(1)->file_known(), 1);
    // The engine has no symbol 9 either: fetch counts the ask and gives a placeholder, which
    // matches none of the three.
    EXPECT_EQ(syms.index_of(Sp<ApdSymbol>(9, 23)), -1);
    EXPECT_EQ(store.fetches, 1);   // the unlisted one was looked for
}

}  // namespace

namespace {

TEST(ClassRecords, DumpingLeavesNoCycleTheClearingCannotFree) {
    FakeStore store;
    store.members = [](const char *, long long c, int) { return members_of(c, 1); };
    {
        // The block ends the test's own handle before the clearing, which leaves the class, its
        // member list and the list's handle back to the class. If dumping left that handle holding
        // the class, the two would keep each other alive and the tables below would not come to 0.
        Sp<ApdClass> k = cached<ApdClasses>(cls("K", 1));
        k->own_members("*");   // the list names its class by handle
        // The text does not matter here, only what the dump does to the handles.
        FILE *null = fopen("/dev/null", "w");
        k->dump(null);
        fclose(null);
    }
    store.pio_tables()->clear_all();
    EXPECT_EQ(store.table(15), 0);
    EXPECT_EQ(store.table(20), 0);
}

}  // namespace
