// Reveal strings and the reveal the engine hears of, the activity set saved
// under a chosen name (an existing filter database is never cut short before
// the engine's own save), and the expression re-evaluation's busy period.
#include "scriptedlink.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navdisplay/browsermgr.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/hiding.h>
#include <navwidgets/eggtimer.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Exercises the reveal parser, the reveal and save requests sent to the engine, the expand query
// dialog and the expression fan-outs of the display manager. The engine side is played by a
// scripted link or a fake engine on real sockets, and the tests compare the exact messages it
// received with a list. Scripted replies are listed in the order the requests go out, so a new
// request in a test needs its reply at the same position. The expression tests use small dialogs
// that write to a log, which turns calling order and busy count into comparable strings.
struct ParseCase {
    const char *name;
    const char *text;
    int kind;
    const char *object;   // null: none
    const char *cls;
    int instance;
    bool fault;
};

class Hiding : public ::testing::Test {
protected:
    // Declared before the database, so it is constructed first and destroyed last: the directory
    // is there for the whole life of the database.
    linktest::InDir dir;
    ApplicationDatabase db{"hiding", 0, 0, 2000, 0};
};

TEST_F(Hiding, RevealStringsNameOneItem)
{
    // The kind and the fault are independent. Without a parenthesis the kind and the name "obj"
    // survive, but the missing instance is a fault. With nothing after the name the item drops to
    // kRevealNothing and no fault is logged. A lone "Class" keeps its kind with no class name.
    const ParseCase cases[] = {
        {"a class", "Class Node", kRevealClass, nullptr, "Node", 0, false},
        {"an object", "Object obj (Class Node Instance 3)", kRevealObject, "obj", "Node", 3, false},
        {"a branch", "Object Branch obj (Class Node Instance 3)", kRevealBranch, "obj", "Node", 3, false},
        {"a signed instance", "Object o (Class C Instance -12)", kRevealObject, "o", "C", -12, false},
        {"no parenthesis", "Object obj Class Node Instance 3", kRevealObject, "obj", nullptr, 0, true},
        {"nothing after the name", "Object obj", kRevealNothing, nullptr, nullptr, 0, false},
        {"empty", "", kRevealNothing, nullptr, nullptr, 0, false},
        {"null", nullptr, kRevealNothing, nullptr, nullptr, 0, false},
        {"words match exactly", "object obj (Class Node Instance 3)", kRevealNothing, nullptr, nullptr, 0, false},
        {"a class word alone", "Class", kRevealClass, nullptr, nullptr, 0, false},
        {"a branch without its name's blank", "Object Branch obj", kRevealBranch, nullptr, nullptr, 0, true},
    };
    for (const ParseCase &c : cases) {
        // The fault log accumulates, so without this the fault from "no parenthesis" would still
        // be found in the rows after it that expect none.
        dir.clearFaults();
        RevealItem r = parse_reveal_string(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        // The flag is compared apart from the text because a missing name and an empty one both
        // read as "" in the next check.
        EXPECT_EQ(r.hasObject, c.object != nullptr) << c.name;
        EXPECT_EQ(r.object, c.object ? c.object : "") << c.name;
        EXPECT_EQ(r.hasClass, c.cls != nullptr) << c.name;
        EXPECT_EQ(r.cls, c.cls ? c.cls : "") << c.name;
        EXPECT_EQ(r.instance, c.instance) << c.name;
        EXPECT_EQ(dir.faulted("didn't get an instance number in parse_reveal_string"), c.fault) << c.name;
    }
}

TEST_F(Hiding, RevealsReachTheEngineOnlyForWholeItems)
{
    // Four replies for the four calls below that return 1: the branch, the class, the item for
    // view 7 and the item "z". The refused strings send nothing and so take no reply.
    ScriptedLink engine(db, {{"objects_revealed", ""}, {"classes_revealed", ""}, {"objects_revealed", ""},
                             {"objects_revealed", ""}});
    ASSERT_TRUE(engine.connected());
    std::vector<std::string> shown;
    // Notes the view number and the kind as text, so the branch revealed in view 2 becomes "2 13".
    auto inView = [&](int view, const RevealItem &r) {
        shown.push_back(std::to_string(view) + " " + std::to_string(r.kind));
    };
    EXPECT_EQ(reveal(db, 2, "Object Branch b (Class Tree Instance 4)", inView), 1)
        << "a branch in the ordered view still reaches the engine";
    EXPECT_EQ(reveal(db, 1, "Class Node", inView), 1);
    // The return value speaks for the engine alone. This call gives 0, yet inView still runs,
    // which is why four entries are expected in shown although two of those four calls were
    // refused.
    EXPECT_EQ(reveal(db, 0, "Object obj Class Node Instance 3", inView), 0) << "no class name: not told";
    EXPECT_EQ(reveal(db, 0, "Object obj", inView), 0);
    dir.clearFaults();
    // An unknown view is reported but not refused: the request goes out as reference_view, as the
    // third message below shows.
    EXPECT_EQ(reveal(db, 7, "Object o (Class C Instance 1)"), 1);
    EXPECT_TRUE(dir.faulted("unknown view for reveal (7)")) << dir.faults();
    // A name the engine's items cannot carry is not sent.
    EXPECT_EQ(reveal(db, 1, "Object a;b (Class C Instance 1)"), 0);
    EXPECT_EQ(reveal(db, 1, "Object z (Class C Instance 9)"), 1);
    // The fields are view, class, object, instance and a branch flag, each ended by a semicolon.
    // That is why "a;b" is held back: its semicolon would push the later fields one place along.
    // The flag is 1 for the branch and 0 for the plain objects.
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"reveal_objects=ordered_view;Tree;b;4;1;",
                                             "reveal_classes=creation_view;Node;",
                                             "reveal_objects=reference_view;C;o;1;0;",
                                             "reveal_objects=creation_view;C;z;9;0;"}));
    EXPECT_EQ(shown.size(), 4u) << "the open view hears of every string";
    EXPECT_EQ(shown.front(), "2 13");
}

TEST_F(Hiding, SavingTheSetKeepsTheOldDatabaseUntilTheEngineSaves)
{
    celvane::test::TimeLimit limit{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    celvane::test::SocketDir run;
    const std::string fdb = dir.path() + "/filters.fdb";
    {
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before anything else looks at it.
        std::ofstream(fdb) << "filter database of the last session\n";
    }
    Client &c = *db.vizo()->get_client();
    fakeengine::FakeEngine e(run.path(), getpid());
    std::vector<std::string> log;
    std::string during;
    c.createSockets(run.path().c_str());
    // The script writes log and during by reference while the test body goes on, so neither may be
    // read before join. It takes a single request, reads the file before replying, and so captures
    // what was on disc at the moment of the save request.
    e.run([&](fakeengine::FakeEngine &f) {
        auto r = f.receive();
        if (!r)
            return;
        log.push_back(fakeengine::FakeEngine::describe(*r));
        // What the engine finds on disc when it is asked to save.
        during = linktest::readFile(fdb);
        f.send("fdb_saved_as");
    });
    ASSERT_EQ(c.openSockets(0), 1);

    // The probe is run on the existing database on purpose: had it opened the file for truncation,
    // the script would later read an empty text into during.
    EXPECT_TRUE(writable_without_truncating(fdb.c_str()));
    EXPECT_TRUE(writable_without_truncating((dir.path() + "/new.fdb").c_str()));
    EXPECT_FALSE(writable_without_truncating((dir.path() + "/no/such/dir/x.fdb").c_str()));
    EXPECT_FALSE(writable_without_truncating(""));

    // The unwritable path must fail before anything is sent. The script takes one request only, so
    // a message from this call would appear in the log in place of the one for filters.fdb.
    EXPECT_EQ(save_activity_set(db, (dir.path() + "/no/such/dir/x.fdb").c_str()), 0);
    EXPECT_TRUE(dir.faulted("cannot write the activity set")) << dir.faults();
    EXPECT_EQ(save_activity_set(db, fdb.c_str()), 1);
    // Waits for the script to end, after which log and during may be read.
    e.join();
    EXPECT_EQ(log, (std::vector<std::string>{"fdb_save_as=" + fdb}));
    EXPECT_EQ(during, "filter database of the last session\n") << "not cut short before the save";
}

TEST_F(Hiding, AnExpandQueryIsAnsweredOnceFromTheBrowsersBoundsThenAsked)
{
    ScriptedLink engine(db, {{"expanded_data", ""}, {"expanded_data", ""}, {"dataview_free", ""},
                             {"expanded_data", ""}});
    ASSERT_TRUE(engine.connected());
    // One answer for two dialogs: the second query uses up {2, 5}, and the third finds the list
    // empty and gets false, which stands for a cancelled dialog.
    std::vector<std::pair<int, int>> answers = {{2, 5}};
    int asked = 0;
    ExpandQuery q(db, nullptr, [&](int *lo, int *hi) {
        ++asked;
        if (answers.empty())
            return false;
        *lo = answers.front().first, *hi = answers.front().second;
        answers.erase(answers.begin());
        return true;
    });
    // Presets bounds that serve one query without a dialog. The first query sends 0;9 and clears
    // the preset, so the second has to ask.
    q.setprevexpandvalues(0, 9);
    char first[] = "1f;";
    q.expand_query(first);
    EXPECT_EQ(asked, 0) << "answered from the browser's bounds without asking";
    EXPECT_FALSE(q.prevSet()) << "once";
    char second[] = "2a;";
    q.expand_query(second);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(q.prevSet()) << "the user's answer is kept but not used unasked";
    EXPECT_EQ(q.prevLower(), 2);
    EXPECT_EQ(q.prevUpper(), 5);
    char third[] = "3b;";
    // Cancelling still sends a message: the engine is told free_dataview=3b; instead of being
    // given bounds, and the earlier 2 and 5 stay stored.
    q.expand_query(third);   // cancelled
    EXPECT_EQ(q.prevUpper(), 5) << "a cancelled dialog stores nothing";

    // The display manager answers the engine's trigger the same way.
    {
        DisplayMgr mgr(nullptr);
        // These bounds belong to the manager and not to q, so the reply 4c;1;7 shows that the
        // manager answered. The trigger is fired inside this block because the manager ends with
        // it.
        mgr.setprevexpandvalues(1, 7);
        char fourth[] = "4c;";
        db.callbacks().FireTrigger(kTrigExpandQuery, fourth);
    }
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"expand_query_response=1f;0;9;", "expand_query_response=2a;2;5;",
                                             "free_dataview=3b;", "expand_query_response=4c;1;7;"}));
}

// Logs the call number and the busy count from inside apply, the one moment at which the update's
// own busy period can be seen.
struct Dlg : ManagedExprDialog {
    std::vector<std::string> *log;
    explicit Dlg(std::vector<std::string> *l) : log(l) {}
    ManagedBrowser *resultBrowser() override { return nullptr; }
    bool onView() const override { return true; }
    void resetExpressionDialog() override {}
    void apply(int, Sp<ApdCallMessage> call) override
    {
        log->push_back("apply " + std::to_string(call.id()) + " busy " + std::to_string(eggtimer.count()));
    }
    void freeResult() override {}
};

TEST_F(Hiding, ReEvaluatingExpressionsHoldsItsOwnBusyPeriod)
{
    NullBrowserEngine engine;
    std::vector<std::string> log;
    BrowserMgr a(nullptr, &engine), b(nullptr, &engine);
    a.addtoexprcoll(new Dlg(&log));
    b.addtoexprcoll(new Dlg(&log));
    // An enclosing operation holds a busy period: it outlives the update.
    eggtimer.beginWait();
    // The null entry is skipped and the managers on both sides of it are still updated. 0x33 is
    // 51, and the count of 2 is the enclosing period plus the update's own.
    exprupdate({&a, nullptr, &b}, Sp<ApdCallMessage>(0x33, APD_CALL));
    EXPECT_EQ(eggtimer.count(), 1) << "the enclosing busy period is still on";
    eggtimer.endWait();
    EXPECT_EQ(log, (std::vector<std::string>{"apply 51 busy 2", "apply 51 busy 2"}));
    // With no enclosing period the count is 1 during apply and back to 0 afterwards.
    exprupdate({&a}, Sp<ApdCallMessage>(0x34, APD_CALL));
    EXPECT_EQ(eggtimer.count(), 0);
    EXPECT_EQ(log.back(), "apply 52 busy 1");
}

// A view of a kind that keeps browsers: its one dialog notes each
// re-evaluation with the view's name.
std::vector<std::string> fanned;

// Writes to the shared list fanned, not to a log of its own, so that the order across different
// managers can be compared.
struct NamedDialog : ManagedExprDialog {
    std::string name;
    explicit NamedDialog(std::string n) : name(std::move(n)) {}
    ManagedBrowser *resultBrowser() override { return nullptr; }
    bool onView() const override { return true; }
    void resetExpressionDialog() override { fanned.push_back("reset " + name); }
    void apply(int, Sp<ApdCallMessage>) override { fanned.push_back("apply " + name); }
    void freeResult() override {}
};

struct BrowsingView : DisplayView {
    // Must stay above mgr, which is given its address: members are built in this order and
    // destroyed in reverse, so the engine outlives the manager.
    NullBrowserEngine engine;
    BrowserMgr mgr{nullptr, &engine};
    explicit BrowsingView(const char *name) { mgr.addtoexprcoll(new NamedDialog(name)); }
    BrowserMgr *browser_manager() override { return &mgr; }
};

// Each kind gets its own instantiation, so a factory knows its kind at compile time and need not
// look at the request.
template <DisplayViewKind K>
DisplayView *makeBrowsing(DisplayMgr &, const DisplayViewRequest &)
{
    return new BrowsingView(display_view_kind(K).name);
}

// The Class View keeps no browsers of its own, but its two Object
// Information windows do.
struct ClassView : DisplayView {
    BrowsingView first{"object information 1"}, second{"object information 2"};
    // Appends the two managers in window order. The expression update reaches them through this
    // list, since the class view does not override browser_manager.
    void information_browser_managers(std::vector<BrowserMgr *> &out) override
    {
        out.push_back(first.browser_manager());
        out.push_back(second.browser_manager());
    }
};
DisplayView *makeClassView(DisplayMgr &, const DisplayViewRequest &) { return new ClassView; }

TEST_F(Hiding, TheBrowserFanOutsReachTheViewsInTheirOrder)
{
    // Registration is static and must come before open, which needs a factory for the kind.
    DisplayMgr::register_view(kViewOrdered, makeBrowsing<kViewOrdered>);
    DisplayMgr::register_view(kViewCreationTree, makeBrowsing<kViewCreationTree>);
    DisplayMgr::register_view(kViewFirstReference, makeBrowsing<kViewFirstReference>);
    DisplayMgr::register_view(kViewSource, makeBrowsing<kViewSource>);
    DisplayMgr::register_view(kViewStack, makeBrowsing<kViewStack>);
    DisplayMgr::register_view(kViewClass, makeClassView);
    DisplayMgr mgr(nullptr);
    // This opening order differs from both orders expected below, so neither result can come from
    // the order in which the views were opened.
    for (DisplayViewKind k : {kViewStack, kViewClass, kViewSource, kViewFirstReference, kViewOrdered, kViewCreationTree})
        ASSERT_NE(mgr.open(k), nullptr) << display_view_kind(k).name;
    auto names = [](std::initializer_list<DisplayViewKind> kinds, const char *what) {
        std::vector<std::string> v;
        for (DisplayViewKind k : kinds)
            v.push_back(std::string(what) + " " + display_view_kind(k).name);
        return v;
    };
    fanned.clear();
    mgr.exprupdate(Sp<ApdCallMessage>(0x60, APD_CALL));
    // The class view's place in the update is between the source view and the stack view, where
    // its two information windows follow each other.
    std::vector<std::string> expected = names({kViewOrdered, kViewCreationTree, kViewFirstReference, kViewSource}, "apply");
    expected.push_back("apply object information 1");
    expected.push_back("apply object information 2");
    expected.push_back("apply stack view");
    EXPECT_EQ(fanned, expected);
    EXPECT_EQ(eggtimer.count(), 0) << "its busy period ended";
    fanned.clear();
    mgr.delallexprcoll();
    // The reset has an order of its own, starting with the creation tree, and the two information
    // windows do not take part in it.
    EXPECT_EQ(fanned, names({kViewCreationTree, kViewFirstReference, kViewOrdered, kViewStack, kViewSource}, "reset"));
    // The factories are held by the class and not by mgr, so they would outlast this test if they
    // were not cleared.
    for (DisplayViewKind k : {kViewOrdered, kViewCreationTree, kViewFirstReference, kViewSource, kViewStack, kViewClass})
        DisplayMgr::register_view(k, nullptr);
}

}  // namespace
