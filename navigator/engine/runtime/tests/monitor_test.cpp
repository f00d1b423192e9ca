// The monitor's filter sets, the filter wizard's rules over a window of
// calls made in the test, the hidden items' and the source stop points'
// filter-database sections, driven directly as a run-time source would.
#include "engine.h"
#include "filters.h"
#include "hidden.h"
#include "obuff.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "exclusions.h"
#include "selftests.h"
#include "sourcestep.h"
#include "srcstops.h"
#include "startedrun.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

using celvane::test::TempDir;

unsigned &monitor_exclusions();

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A controller and a started run, as the engine has them once connected.
struct Mon_ : rttest::StartedRun {
    std::string errorText() const
    {
        std::string p(xdp->payload, xdp->payload_length);
        return p.size() > 9 ? p.substr(7, p.size() - 9) : p;
    }
};
using MonitorModel = Mon_;

TEST_F(MonitorModel, FilterSetsWaitTakeEffectAndUnload)
{
    dir.write("a.flt", "x\n");
    dir.write("b.flt", "y\n");
    std::string a = dir.path() + "/a.flt", b = dir.path() + "/b.flt";
    Mon m;
    EXPECT_EQ(m.unload_filter(), nullptr);
    EXPECT_EQ(xdp->code, R_ERROR);
    ASSERT_TRUE(m.install_filter(a.c_str()));
    EXPECT_TRUE(m.flags & MON_FILTER_CHANGE);
    EXPECT_EQ(m.active, nullptr);
    m.check_filter_change();
    ASSERT_NE(m.active, nullptr);
    EXPECT_STREQ(m.active->name(), a.c_str());
    EXPECT_FALSE(m.flags & MON_FILTER_CHANGE);
    // With A in force, B waits; unloading names A and B follows.
    ASSERT_TRUE(m.install_filter(b.c_str()));
    EXPECT_STREQ(m.unload_filter(), a.c_str());
    m.check_filter_change();
    EXPECT_STREQ(m.active->name(), b.c_str());
    EXPECT_EQ(m.pending, nullptr);
    // A file that does not open leaves the waiting slot empty.
    EXPECT_FALSE(m.install_filter((dir.path() + "/none").c_str()));
    EXPECT_EQ(m.pending, nullptr);
    EXPECT_EQ(xdp->code, R_ERROR);
    std::string huge(5000, 'z');
    Filterset big(huge.c_str());
    EXPECT_FALSE(big.ok());
    EXPECT_EQ(strlen(big.name()), 0u);
    EXPECT_EQ(Mon::check_new_bp(nullptr, 18), 1);
}

struct Calls {
    Function global{"main()"};
    Function drawA{"A::draw()"};
    Function drawB{"B::draw()"};
    Function ctor{"A::A()"};
    Class a{"A", 8};
    Observer object{nullptr, 0x3000, &a};
    Calls()
    {
        global.cls = runtime_global_class();
        drawA.cls = &a;
        drawB.cls = &a;
        ctor.cls = &a;
        ctor.flags |= FN_CONSTRUCTOR;
    }
};

TEST_F(MonitorModel, EachWizardRuleFiresOverItsWindow)
{
    Calls c;
    struct Case {
        const char *kind;
        std::vector<int> args;
        std::vector<Function *> calls;
        int firesAt;   // index of the first call that fires, -1 for none
    };
    const std::vector<Case> cases = {
        {"m_from_n", {3, 10}, {&c.drawA, &c.drawA, &c.drawA}, 2},
        {"m_from_n", {3, 10}, {&c.drawA, &c.drawB, &c.drawA, &c.drawB}, -1},
        // Only two calls held: a window of 10 scans two.
        {"m_from_n", {2, 10}, {&c.global, &c.global}, 1},
        {"m_gfs_from_n", {1, 10}, {&c.drawA, &c.global}, 1},
        {"m_fs_from_n_cls", {2, 10}, {&c.drawA, &c.drawB}, 1},
        {"m_fs_from_n_cls", {1, 10}, {&c.global, &c.ctor}, 1},
        {"m_members_from_n", {2, 10}, {&c.ctor, &c.global, &c.drawA, &c.ctor, &c.drawB}, 4},
        {"m_members_from_n", {0, 10}, {&c.global}, 0},
        {"m_vfs_from_n", {1, 10}, {&c.drawA, &c.drawA}, -1},
    };
    for (const Case &k : cases) {
        WizRules rules;
        rules.initialise();
        monitor_exclusions() = 0;
        WizRule *r = rules.define(k.kind, 1, 0, "%1#d of %2#d", "", k.args);
        ASSERT_NE(r, nullptr) << k.kind;
        int fired = -1;
        for (size_t i = 0; i < k.calls.size() && fired < 0; i++) {
            rules.evaluate(k.calls[i], &c.object);
            if (r->event)
                fired = int(i);
        }
        EXPECT_EQ(fired, k.firesAt) << k.kind << " " << k.args[0];
    }
    // Objects of a class: more than n made, not n.
    WizRules rules;
    rules.initialise();
    WizRule *r = rules.define("m_insts_of_class_x", 1, 0, "t", "", {5});
    c.a.extras_to_set().counters[0] = 5;
    rules.evaluate(&c.drawA, &c.object);
    EXPECT_EQ(r->event, nullptr);
    c.a.extras_to_set().counters[0] = 6;
    rules.evaluate(&c.drawA, &c.object);
    ASSERT_NE(r->event, nullptr);
    EXPECT_EQ(r->exclude_kind(), 1);
    EXPECT_EQ(r->exclude_id(), c.a.id);
    monitor_exclusions() = 0;
}

TEST_F(MonitorModel, WizardDefinitionsTextsExclusionsAndReport)
{
    Calls c;
    WizRules rules;
    rules.initialise();
    EXPECT_EQ(rules.define("m_from_n_insts_of_class_x", 1, 0, "t", "", {1}), nullptr);
    EXPECT_EQ(rules.define("nonsense", 1, 0, "t", "", {1}), nullptr);
    WizRule *r = rules.define("m_from_n", 1, 0, "%1#d or more out of last %2#d", "", {3});
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text(), "3 or more out of last 0");
    EXPECT_EQ(r->arg(4), 0);
    EXPECT_EQ(rules.define("m_from_n", 1, 0, "%1#d or more out of last %2#d", "", {2, 10}), r);
    EXPECT_EQ(rules.rules.size(), 1u);
    EXPECT_STREQ(r->text(), "2 or more out of last 10");
    EXPECT_EQ(rules.by_handle(r->id()), r);
    EXPECT_EQ(rules.by_handle(r->id() + 100000), nullptr);
    // A rule of A's own, not in the table, is no handle of the table's.
    WizRule other("x", "y");
    EXPECT_EQ(rules.by_handle(other.id()), nullptr);

    // Automatic exclusion of every firing rule: one action, no message.
    size_t before = wizactions().actions.size();
    rules.auto_exclude_all = 1;
    rules.evaluate(&c.drawA, &c.object);
    rules.evaluate(&c.drawA, &c.object);
    ASSERT_NE(r->event, nullptr);
    EXPECT_EQ(r->event->completed, 1);
    ASSERT_EQ(wizactions().actions.size(), before + 1);
    rules.cancellation(r);
    EXPECT_EQ(wizactions().actions.size(), before + 1);
    EXPECT_EQ(r->event->text, "Cancelled");

    static char area[8192];
    area[0] = 0;
    Opbuff out(area, sizeof area, 100);
    wizactions().format(&out);
    std::string report = area;
    std::string description = wizactions().actions.back().description;
    // An offer the store lets go is forgotten by its rule.
    WizRule *second = rules.define("m_gfs_from_n", 1, 0, "t", "", {1, 10});
    auto *offer = new WizardEvent;
    offer->rule = second;
    second->event = offer;
    delete offer;
    EXPECT_EQ(second->event, nullptr);
    auto *gone = new WizRule(WizKind::FromN, "gone");
    offer = new WizardEvent;
    offer->rule = gone;
    gone->event = offer;
    delete gone;
    EXPECT_EQ(offer->rule, nullptr);
    delete offer;
    EXPECT_NE(report.find("\nm_from_n : " + description + " matched \"2 or more out of last 10\"\n" + description +
                          " was excluded"),
              std::string::npos)
        << report;
}

TEST(HiddenItems, KeysKeepTheirPartsApartAndSectionsRoundTrip)
{
    TempDir dir;
    HiddenClasses classes;
    EXPECT_TRUE(classes.add(new HiddenClass("ab", "c")));
    EXPECT_TRUE(classes.add(new HiddenClass("a", "bc")));
    EXPECT_FALSE(classes.add(new HiddenClass("a", "bc")));
    HiddenObjects objects;
    EXPECT_TRUE(objects.add(new HiddenObject("v", "A", "o1", 1, 23)));
    EXPECT_TRUE(objects.add(new HiddenObject("v", "A", "o2", 12, 3)));
    EXPECT_FALSE(objects.add(new HiddenObject("v", "A", "o3", 12, 3)));
    HiddenObject probe("v", "A", "x", 12, 3);
    EXPECT_TRUE(objects.remove(&probe));
    EXPECT_EQ(objects.format("v"), "A;o1;1;23;");

    std::string path = dir.path() + "/h.fdb";
    FILE *f = fopen(path.c_str(), "w");
    classes.store(f);
    objects.store(f);
    fclose(f);
    std::string saved = readAll(path);
    EXPECT_NE(saved.find("#HiddenClassesStart\n"), std::string::npos);
    EXPECT_NE(saved.find("ab;c;\n"), std::string::npos);
    EXPECT_NE(saved.find("#HiddenObjectsStart\nv;A;o1;1;23;\n#HiddenObjectsEnd\n"), std::string::npos);

    // Read back through the engine's own sets, with lines of the wrong
    // shape passed over.
    hidden_classes = new HiddenClasses;
    hidden_objects = new HiddenObjects;
    std::string edited = saved;
    edited.insert(edited.find("#HiddenClassesEnd"), "onlyone\nx;y;z;\n");
    dir.write("e.fdb", edited);
    f = fopen((dir.path() + "/e.fdb").c_str(), "r");
    hidden_classes->retrieve(f);
    hidden_objects->retrieve(f);
    fclose(f);
    EXPECT_EQ(hidden_classes->size(), 2u);
    EXPECT_EQ(hidden_classes->format("ab"), "c;");
    EXPECT_EQ(hidden_objects->format("v"), "A;o1;1;23;");
    // A file without the start marker gives nothing.
    dir.write("n.fdb", "#SourceStopStart\n#SourceStopEnd\n");
    hidden_classes->clean();
    f = fopen((dir.path() + "/n.fdb").c_str(), "r");
    hidden_classes->retrieve(f);
    fclose(f);
    EXPECT_EQ(hidden_classes->size(), 0u);
    delete hidden_classes;
    delete hidden_objects;
    hidden_classes = nullptr;
    hidden_objects = nullptr;
}

TEST_F(MonitorModel, SourceStopPointsListStoreAndReadBack)
{
    MlookUp *saved = module_lookup;
    module_lookup = new MlookUp;
    Module *m = module_lookup->add("m");
    ASSERT_NE(m, nullptr);
    auto *sf = new SourceFile("f.c", m);
    m->files.push_back(sf);
    SourceBreakPoints list;
    SourceBreakPoint *first = list.add(m, sf, 42, "a;b", 1, 0, 2);
    SourceBreakPoint *second = list.add(m, sf, 50, nullptr, 0, 1, 0);   // count 0 becomes 1
    char head[64];
    snprintf(head, sizeof head, "%lx;%lx;", second->id(), sf->id);
    std::string one = std::string(head) + "f.c;50;000000;;0;1;1;";
    snprintf(head, sizeof head, "%lx;%lx;", first->id(), sf->id);
    std::string two = std::string(head) + "f.c;42;000003;a;b;1;0;2;";
    EXPECT_EQ(list.list(), one + two + "0");
    EXPECT_EQ(list.list(sf), one + two + "0");
    SourceFile other("g.c", m);
    EXPECT_EQ(list.list(&other), "0");

    // A planted copy keeps its own action.
    BreakPoint planted(BP_LINE);
    planted.action = new BreakAction(*first->action);
    first->breakpoint = &planted;
    list.edit(m, sf, 42, "new", 1, 1, 4);
    EXPECT_EQ(planted.action->message, "new");
    EXPECT_NE(planted.action, first->action);
    first->reinitialize();
    list.edit(m, sf, 42, "a;b", 1, 0, 2);

    std::string path = dir.path() + "/s.fdb";
    FILE *f = fopen(path.c_str(), "w");
    list.store(f);
    fclose(f);
    EXPECT_EQ(readAll(path), "#SourceStopStart\nm;f.c;50;0;0;0;1;1;\nm;f.c;42;3;a;b;1;0;2;\n#SourceStopEnd\n");

    // Read back: reversed, whole messages; short forms take the default
    // action; lines naming nothing, cut short or counting past their end
    // are passed over.
    std::string edited = readAll(path);
    edited.insert(edited.find("#SourceStopEnd"), std::string("f.c;7;\nm;f.c;8;\nm;nofile.c;9;\nm;f.c;10;99;ab;1;0;1;\n") +
                                                     "m;f.c;11;2;ab\nm;f.c;12;2;ab;1;\nonly\nm;f.c;13;0;0;1;1;3;\n" +
                                                     std::string(3000, 'x') + "\n");
    dir.write("e.fdb", edited);
    SourceBreakPoints back;
    f = fopen((dir.path() + "/e.fdb").c_str(), "r");
    back.retrieve(f);
    fclose(f);
    ASSERT_EQ(back.entries().size(), 5u);
    EXPECT_EQ(back.entries()[0]->line_number, 13);
    EXPECT_EQ(back.entries()[0]->action->count, 3);
    EXPECT_EQ(back.entries()[0]->action->logged, 1);
    EXPECT_EQ(back.entries()[1]->line_number, 8);
    EXPECT_EQ(back.entries()[2]->line_number, 7);
    EXPECT_EQ(back.entries()[2]->action->count, 1);
    EXPECT_EQ(back.entries()[3]->action->message, "a;b");
    EXPECT_EQ(back.entries()[3]->action->enabled, 1);
    EXPECT_EQ(back.entries()[4]->line_number, 50);
    EXPECT_FALSE(back.entries()[4]->action->has_message());
    EXPECT_EQ(back.entries()[4]->action->enabled, 0);

    // Removing the newest of two at one line leaves the older.
    list.add(m, sf, 42, "dup", 1, 0, 1);
    ASSERT_TRUE(list.extract(sf, 42));
    EXPECT_EQ(list.find("f.c", 42), first);
    EXPECT_FALSE(list.extract(sf, 99));
    EXPECT_EQ(xdp->code, R_ERROR);
    list.clean();
    back.clean();
    delete module_lookup;
    module_lookup = saved;
    delete sf;
}

}  // namespace

namespace {

TEST_F(MonitorModel, SelfTestTemplatesExpandFeedAndLog)
{
    Function f("Shape::~Shape()");
    Class c("Shape", 16);
    Observer obj(nullptr, 0x2000, &c);
    obj.residual->set_name("sq");
    auto *m = new Mdesc(&obj, &f, nullptr, nullptr, 0x100, 0x104, 0x7000, 0x6ff0);
    std::string cwd = dir.path();
    char back[4096];
    ASSERT_NE(getcwd(back, sizeof back), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    SelfTests tests("bin/prog");
    EXPECT_EQ(tests.log_name, "selftest.bin_prog");
    EXPECT_EQ(readAll(cwd + "/selftest.bin_prog"), "");

    ASSERT_TRUE(tests.create(m, "list_objects"));
    ASSERT_TRUE(tests.create(m, "get_class,%T.C;%d 100%"));
    char hex[32];
    snprintf(hex, sizeof hex, "%lx", c.id);
    ASSERT_EQ(tests.tests.size(), 2u);
    EXPECT_EQ(tests.tests[1].text, std::string("get_class,") + hex + ";%d 100%");
    // Any flag on a variable that does not change with the iteration: once.
    ASSERT_TRUE(tests.create(m, "get_object,%T==*;%T.N"));
    ASSERT_EQ(tests.tests.size(), 3u);
    snprintf(hex, sizeof hex, "%lx", obj.residual->id());
    EXPECT_EQ(tests.tests[2].text, std::string("get_object,") + hex + ";sq");
    // No data view: a listed variable yields nothing.
    ASSERT_TRUE(tests.create(m, "free_dataview,%DV==*;"));
    EXPECT_EQ(tests.tests.size(), 3u);

    // Refused: eleven variables, a name past its field, a text past 203 bytes.
    EXPECT_FALSE(tests.create(m, "x,%F%F%F%F%F%F%F%F%F%F%F"));
    EXPECT_FALSE(tests.create(m, ("x,%" + std::string(300, 'A')).c_str()));
    EXPECT_FALSE(tests.create(m, ("x," + std::string(210, 'a')).c_str()));
    // A name outside the table yields no test.
    tests.create(m, "x,%NOPE");
    EXPECT_EQ(tests.tests.size(), 3u);

    // Fed in order, then "run"; each becomes the pending request.
    EXPECT_EQ(tests.format_next(), "list_objects");
    EXPECT_EQ(xdp->code, 4220);
    EXPECT_EQ(tests.format_next(), tests.tests[1].text);
    EXPECT_EQ(std::string(xdp->request), tests.tests[1].text.substr(10));
    tests.log_failure("000010;It is not possible;");
    EXPECT_EQ(readAll(cwd + "/selftest.bin_prog"), "");
    tests.log_failure("000005;nope!;");
    std::string logged = readAll(cwd + "/selftest.bin_prog");
    EXPECT_NE(logged.find("\t Failure on test get_class,"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[func = Shape::~Shape()]\n000005;nope!;"), std::string::npos) << logged;
    EXPECT_EQ(tests.format_next(), tests.tests[2].text);
    EXPECT_EQ(tests.format_next(), "run");
    EXPECT_EQ(xdp->code, 48);
    EXPECT_EQ(tests.active, 0);
    EXPECT_EQ(chdir(back), 0);
}

}  // namespace

namespace {

TEST_F(MonitorModel, StopPointsByAddressKindsAndActions)
{
    BPset set(64);
    BPset *saved = bpset;
    bpset = &set;
    Function f("f()");
    auto *start = new BreakPoint(&f, BP_FUNCTION_START, reinterpret_cast<void *>(0x100));
    EXPECT_EQ(set.insert(start), 0);
    BreakPoint other(&f, BP_FUNCTION_RETURN, reinterpret_cast<void *>(0x100));
    EXPECT_EQ(set.insert(&other), 2);
    EXPECT_EQ(set.insert(nullptr), 1);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.find_start_bp(&f), start);

    // Found by address, it becomes the monitor's current stop point.
    EXPECT_EQ(mmonitor_determine_bp(0, 0x100), 1);
    EXPECT_EQ(mmonitor_bp_at_fstart(), 1);
    EXPECT_EQ(mmonitor_function(), &f);
    EXPECT_EQ(mmonitor_determine_bp(0x10, 0x104), 0);
    mmonitor_set_breakpoint_active(1);

    // Planting goes to the process interface: one fault line, nothing else.
    start->set();

    // A return stop point at a line stop point's address merges into it.
    Line line{12, 0x200, ""};
    SourceFile sf("f.c");
    auto *atLine = new BreakPoint(nullptr, &sf, &line);
    ASSERT_EQ(set.insert(atLine), 0);
    atLine->firecount = 1;
    (new BreakPoint(&f, BP_FUNCTION_RETURNED, reinterpret_cast<void *>(0x200)))->set_return();
    EXPECT_EQ(atLine->kind, BP_FUNCTION_RETURNED_LINE);
    EXPECT_EQ(atLine->firecount, 2);
    EXPECT_EQ(set.size(), 2u);
    // A line stop point with an action stays planted as a line stop point.
    atLine->action = new BreakAction(1, 3, 0, nullptr);
    atLine->remove();
    EXPECT_EQ(atLine->kind, BP_LINE);
    EXPECT_EQ(set.find(reinterpret_cast<void *>(0x200)), atLine);

    // The copy owns a copy of the action.
    BreakPoint copy(*atLine);
    ASSERT_NE(copy.action, nullptr);
    EXPECT_NE(copy.action, atLine->action);

    // Every third pass fires; a disabled action still counts.
    BreakAction &a = *atLine->action;
    a.enabled = 0;
    for (int i = 0; i < 4; i++)
        a.process(atLine);
    EXPECT_EQ(a.hits, 4);
    a.enabled = 1;
    a.process(atLine);
    a.process(atLine);
    EXPECT_EQ(a.hits, 6);
    BreakAction().process(nullptr);

    // Memory-write roles come and go.
    set.add_mem_write_bp(&f, reinterpret_cast<int *>(0x100), new MemWriteInfo);
    EXPECT_EQ(start->kind, BP_FUNCTION_START_MEM_WRITE);
    start->remove_mem_write();
    EXPECT_EQ(start->kind, BP_FUNCTION_START);
    EXPECT_EQ(start->memwrite, nullptr);

    struct Named {
        int kind;
        const char *name;
    };
    for (Named n : {Named{6, "???_6"}, Named{9, "???_9"}, Named{13, "???_d"}, Named{22, "???_16"},
                    Named{5, "BP_FUNCTION_LINE"}, Named{21, "BP_DYNAMIC_SOURCE_STEP"}}) {
        BreakPoint k(n.kind);
        EXPECT_STREQ(breakp_desc_string(&k), n.name);
    }

    // An active stop point waits for its removal; removing all is done once.
    start->flags |= BPF_ACTIVE;
    start->remove1();
    EXPECT_TRUE(start->flags & BPF_REMOVE_PENDING);
    start->flags = 0;
    atLine->reset_sl();
    EXPECT_EQ(set.find(reinterpret_cast<void *>(0x200)), nullptr);
    set.remove_all();
    EXPECT_EQ(set.size(), 0u);
    set.remove_all();
    mmonitor_determine_bp(0, 0);
    bpset = saved;
}

}  // namespace

namespace {

TEST_F(MonitorModel, SourceStepsPlantAndRemoveTheirStopPoints)
{
    BPset set(64);
    BPset *saved = bpset;
    bpset = &set;
    {
        SourceStep step(nullptr);
        // The decoder answers 0 everywhere: the scan ends at once.
        step.scan_for_jumps(0x1000, 0x2000);
        EXPECT_EQ(step.count(), 0);
        EXPECT_EQ(step.first(), nullptr);
        step.anticipate_jump(0x300);
        step.anticipate_jump(0x300);   // refused by the set, still the step's
        step.insert_dynamic_bp(0x400);
        ASSERT_EQ(step.count(), 3);
        EXPECT_EQ(set.size(), 2u);
        BreakPoint *one = step.first();
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->kind, BP_SOURCE_STEP);
        BreakPoint *two = step.next();
        BreakPoint *three = step.next();
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(three->kind, BP_DYNAMIC_SOURCE_STEP);
        EXPECT_EQ(step.next(), nullptr);
        EXPECT_EQ(step.cursor, 3);
        step.remove(two);
        step.remove(nullptr);
        EXPECT_EQ(set.size(), 2u);
        step.remove(one);
        EXPECT_EQ(set.size(), 1u);
    }
    // The step's end removed the rest.
    EXPECT_EQ(set.size(), 0u);
    bpset = saved;
}

}  // namespace

namespace {

TEST_F(MonitorModel, ExclusionsOverAMessage)
{
    Function ctor("A::A()"), member("A::f()"), global("g()");
    ctor.flags = FN_METHOD | FN_CONSTRUCTOR;
    member.flags = FN_METHOD;
    Class c("A", 8);
    Observer obj(nullptr, 0x5000, &c);
    obj.residual->creation_type = 4;
    struct Case {
        unsigned bits;
        Function *f;
        int included;
    };
    const Case cases[] = {
        {0, &ctor, 1},
        {EX_MEMBERS, &ctor, 1},
        {EX_MEMBERS | EX_CONSTRUCTORS, &ctor, 0},
        {EX_MEMBERS, &member, 0},
        {EX_GLOBALS, &global, 0},
        {EX_GLOBALS, &member, 1},
        {EX_AGGREGATE, &member, 0},
        {EX_HEAP | EX_BASE, &member, 1},
    };
    for (const Case &k : cases) {
        monitor_exclusions() = k.bits;
        // The message stack owns its descriptors.
        auto *m = new Mdesc(&obj, k.f, nullptr, nullptr, 0x100, 0x104, 0x7000, 0x6ff0);
        MessageAction a;
        a.include = 1;
        Exclusions::process(m, &a);
        EXPECT_EQ(a.include, k.included) << k.bits << " " << k.f->um_name();
    }
    monitor_exclusions() = 0;
}

}  // namespace
