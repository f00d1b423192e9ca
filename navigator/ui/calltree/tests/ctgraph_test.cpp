// The call tree's graph with calls and callers from a table and a fixed
// text width (8 pixels a character): node placement, stretching,
// recursion copies, the show and hide rules, and the settings in the
// profile. The expected values are worked out by hand from the rules.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <navcalltree/ctgraph.h>
#include <navkit/navkit.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A program as a table: function id -> callees (by id). Names are
// "<name>(int)" with the plain name alone; ids listed in `library` are
// library functions.
class TableSource : public CallSource {
public:
    TableSource(std::map<long long, std::string> names, std::map<long long, std::vector<long long>> calls,
                std::set<long long> library = {})
        : names_(std::move(names)), calls_(std::move(calls)), library_(std::move(library))
    {
    }
    CtFunction fn(long long id) const
    {
        return {id, names_.at(id) + "(int)", names_.at(id), library_.count(id) ? 1 : 0};
    }
    bool calls(long long id, std::vector<CtFunction> *out, bool *fetched) override
    {
        out->clear();
        *fetched = asked_calls_.insert(id).second;
        auto it = calls_.find(id);
        if (it != calls_.end())
            for (long long c : it->second)
                out->push_back(fn(c));
        return true;
    }
    bool callers(long long id, std::vector<CtFunction> *out, bool *fetched) override
    {
        out->clear();
        *fetched = asked_callers_.insert(id).second;
        for (auto &[from, to] : calls_)
            if (std::find(to.begin(), to.end(), id) != to.end())
                out->push_back(fn(from));
        return true;
    }
    std::map<long long, std::string> names_;
    std::map<long long, std::vector<long long>> calls_;
    std::set<long long> library_, asked_calls_, asked_callers_;
};

// The graph with a layout counter.
class Graph : public CallTreeGraph {
public:
    explicit Graph(TableSource *s)
    {
        set_source(s);
        set_text_width([](const std::string &t) { return int(t.size()) * 8; });
    }
    using CallTreeGraph::make_dummy;
    void redraw_display(int show) override
    {
        ++layouts;
        CallTreeGraph::redraw_display(show);
    }
    int layouts = 0;
};

// main(1) calls a(2) and b(3); a calls c(4), d(5) and printf(8); b calls
// c and e(6); c calls f(7); d calls itself; e calls main; printf (a
// library function) calls g(9).
TableSource program()
{
    return TableSource({{1, "main"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "d"}, {6, "e"}, {7, "f"}, {8, "printf"},
                        {9, "g"}},
                       {{1, {2, 3}}, {2, {4, 5, 8}}, {3, {4, 6}}, {4, {7}}, {5, {5}}, {6, {1}}, {8, {9}}},
                       {8});
}

std::string label(const FDisplayObject *n)
{
    if (!n->name)
        return "~" + std::to_string(n->level);
    return *n->plain_name + (n->is_recursion_copy ? "'" : "");
}

// Every node with its callees in order: "a>c,d b>c main>a,b".
std::string edges(const CallTreeGraph &g)
{
    std::vector<std::string> out;
    for (const FDisplayObject *n : g.node_list()) {
        std::string s = label(n) + ">";
        for (size_t i = 0; i < n->calls().size(); ++i)
            s += (i ? "," : "") + label(n->callee(i));
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    std::string all;
    for (const std::string &s : out)
        all += (all.empty() ? "" : " ") + s;
    return all;
}

// Every edge holds in both directions.
void expectSymmetric(const CallTreeGraph &g)
{
    auto check = [](const FDisplayObject *n) {
        for (size_t i = 0; i < n->calls().size(); ++i) {
            const FDisplayObject *c = n->callee(i);
            EXPECT_EQ(std::count(c->callers.begin(), c->callers.end(), n), 1) << label(n) << ">" << label(c);
        }
        for (const FDisplayObject *p : n->callers)
            EXPECT_EQ(std::count(p->calls().begin(), p->calls().end(), n), 1) << label(p) << ">" << label(n);
    };
    for (const FDisplayObject *n : g.node_list()) {
        check(n);
        if (n->copy_for_recursion)
            check(n->copy_for_recursion);
    }
}

void seed(Graph &g, TableSource &s, long long id)
{
    g.set_root(s.fn(id));
    g.manageselected(g.getobject(id));
}

// ---------------------------------------------------------------- node

// A parent with three leaf callees, placed by hand at level 0.
struct Fan {
    TableSource src{{{1, "p"}, {2, "x"}, {3, "y"}, {4, "z"}}, {{1, {2, 3, 4}}}};
    Graph g{&src};
    Fan(int compact)
    {
        g.settings.CompactView = compact;
        seed(g, src, 1);
        g.settings.ShowCallsLevel = 1;
        g.show_calls(0);
    }
    int y(long long id) { return g.getobject(id)->y; }
};

TEST(CallTreeNode, CalleesAreSpreadOrStackedByCompactView)
{
    struct Case {
        int compact;
        int x, y, z, parent;
    } cases[] = {
        // The callees are fetched last to first, so p calls z, y, x.
        {1, -20, 0, 20, 0},      // spread about the parent, z at index 0
        {0, -20, -40, -60, -40}, // the last (x) placed first, stacked upward
    };
    for (const Case &c : cases) {
        Fan f(c.compact);
        EXPECT_EQ(f.y(2), c.x) << c.compact;
        EXPECT_EQ(f.y(3), c.y) << c.compact;
        EXPECT_EQ(f.y(4), c.z) << c.compact;
        EXPECT_EQ(f.y(1), c.parent) << c.compact;
        // Columns: the parent at 0; its callees after its width and the gap.
        EXPECT_EQ(f.g.getobject(1)->x, 0);
        EXPECT_EQ(f.g.getobject(2)->x, 8 * 8 + 10) << "width of \"p(int)XX\" plus the gap";
    }
}

TEST(CallTreeNode, PlacementRulesOnHandMadeNodes)
{
    CallTreeGraph g;
    g.set_text_width([](const std::string &t) { return int(t.size()) * 8; });

    // The column rule: last y 10, proposed 5, distance 20 gives -10.
    FDisplayObject leaf("f(int)", "f", 1, 1, &g, 7);
    std::vector<int> ly(15, FDisplayObject::kUnset), lw(15, FDisplayObject::kUnset);
    ly[1] = 10;
    EXPECT_EQ(leaf.position(ly, lw, 1, 5), -10);
    EXPECT_EQ(ly[1], -10);
    EXPECT_EQ(lw[1], 8 * 8);

    // All callees placed before: the node keeps its proposed y.
    FDisplayObject parent("p()", "p", 1, 0, &g, 8);
    parent.add_calls(&leaf);
    EXPECT_EQ(parent.position(ly, lw, 0, 3), 3);

    // The smallest set entry goes into every entry.
    std::vector<int> v{FDisplayObject::kUnset, -40, 20};
    FDisplayObject::set_to_max_value(v);
    EXPECT_EQ(v, (std::vector<int>{-40, -40, -40}));

    // Columns: level 2 after widths 50 and 60 and two gaps of 10.
    FDisplayObject deep("q()", "q", 1, 2, &g, 9);
    std::vector<int> widths{50, 60};
    deep.calculate_xcoords(widths, 2);
    EXPECT_EQ(deep.x, 130);
    // An entry past the end of a level table reads 0.
    FDisplayObject far("r()", "r", 1, 20, &g, 10);
    far.calculate_xcoords(widths, 3);
    EXPECT_EQ(far.x, 140);
    parent.remove_calls(&leaf);
}

TEST(CallTreeNode, OctagonAndTextPlaces)
{
    CallTreeGraph g;
    FDisplayObject n("f(int)", "f", 1, 0, &g, 1);
    n.width = 50;
    EXPECT_EQ(n.corner(), 4);
    std::vector<std::pair<int, int>> want{{4, 0}, {46, 0}, {50, 4}, {50, 11}, {46, 15},
                                          {4, 15}, {0, 11}, {0, 4},  {4, 0}};
    EXPECT_EQ(n.roundrect_points(0, 0), want);
    EXPECT_EQ(n.roundrect_points(100, 200)[2], std::make_pair(150, 204));

    // text_offset = (15 - 14) / 2 = 0 with the default text height.
    struct Case {
        int scale, dx, dy;
    } cases[] = {{0, 4, -2}, {50, 5, -2}, {75, 7, -1}, {400, 10, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(n.text_position(10, 20, c.scale), std::make_pair(10 + c.dx, 20 + c.dy)) << c.scale;
    EXPECT_FALSE(FDisplayObject::writes_text(""));
    EXPECT_FALSE(FDisplayObject::writes_text("0x"));
    EXPECT_TRUE(FDisplayObject::writes_text("f(int)"));

    // Lines: right edge middle to left edge middle (half of 15 is 7); the
    // exposure tests take the top edges.
    FDisplayObject callee("g()", "g", 1, 1, &g, 2);
    n.x = 10, n.y = 20, callee.x = 70, callee.y = 40;
    EXPECT_EQ(n.line_to(&callee, 20, 35), (std::array<int, 4>{80, 62, 90, 82}));
    EXPECT_EQ(n.getline(&callee, 20, 35), (std::array<int, 4>{80, 55, 90, 75}));
    EXPECT_TRUE(n.onscreen(20, 35, 30, 55, 0, 0));
    EXPECT_FALSE(n.onscreen(20, 35, 31, 0, 100, 100));
    EXPECT_FALSE(n.onscreen(20, 35, 0, 0, 29, 100));

    n.show_parameters = 0;
    EXPECT_EQ(n.function_name_for_display(), "f");
    n.show_parameters = 1;
    EXPECT_EQ(n.function_name_for_display(), "f(int)");
}

TEST(CallTreeNode, LinksAreAddedOnceAndNotPastADummyChain)
{
    CallTreeGraph g;
    FDisplayObject a("a()", "a", 1, 0, &g, 1), b("b()", "b", 1, 1, &g, 2), d(std::nullopt, std::nullopt, 0, 1, &g, -1),
        b2("b()", "b", 1, 2, &g, 3);
    EXPECT_EQ(a.add_calls(&b), 1);
    EXPECT_EQ(a.add_calls(&b), 0);
    EXPECT_EQ(b.add_caller(&a), 0);
    a.remove_calls(&b);
    EXPECT_TRUE(a.calls().empty());
    EXPECT_TRUE(b.callers.empty());
    // a -> dummy -> b: linking a node named like b adds nothing on a's side.
    a.add_calls(&d);
    d.add_calls(&b);
    EXPECT_EQ(a.dummies_to_child(&b2), 1);
    EXPECT_EQ(b.dummies_to_parent(&a), 1);
    a.add_calls(&b2);
    EXPECT_EQ(a.calls().size(), 1u);
    b2.remove_caller(&a);
    d.remove_calls(&b);
    a.remove_calls(&d);
}

// ---------------------------------------------------------------- graph

TEST(CallTreeGraph, StretchPutsDummiesOnSkippedLevelsAndPreparingTakesThemOut)
{
    // r calls s and t; s calls u; u calls t: t sits at level 3, so r -> t
    // needs dummies at levels 1 and 2.
    TableSource src({{1, "r"}, {2, "s"}, {3, "t"}, {4, "u"}}, {{1, {2, 3}}, {2, {4}}, {4, {3}}});
    Graph g(&src);
    g.settings.ShowCallsAll = 1;
    seed(g, src, 1);
    g.show_calls(0);
    EXPECT_EQ(g.getobject(3)->level, 3);
    ASSERT_EQ(g.dummy_list().size(), 2u);
    EXPECT_EQ(edges(g), "r>~1,s s>u t> u>t") << "r calls t through a dummy at level 1";
    const FDisplayObject *r = g.getobject(1);
    const FDisplayObject *d1 = nullptr;
    for (size_t i = 0; i < r->calls().size(); ++i)
        if (r->callee(i)->dummy())
            d1 = r->callee(i);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->level, 1);
    ASSERT_EQ(d1->calls().size(), 1u);
    EXPECT_EQ(d1->callee(0)->level, 2);
    EXPECT_EQ(d1->callee(0)->callee(0), g.getobject(3));
    // Each column after the widest box of the one before.
    EXPECT_EQ(d1->x, 8 * 8 + 10);
    EXPECT_EQ(g.getobject(3)->x, 3 * 10 + 3 * 8 * 8);

    g.prepare_for_display(0);
    EXPECT_TRUE(g.dummy_list().empty());
    EXPECT_EQ(edges(g), "r>s,t s>u t> u>t") << "the dummy chain became r -> t again";
    expectSymmetric(g);
}

TEST(CallTreeGraph, LevelsAreTheLongestPathFromARootAsSetLevelsGivesThem)
{
    // A shared graph with cycles: function i calls i+1, i+3 and, every
    // fifth, i-4 (a cycle, cut by a recursion copy).
    std::map<long long, std::string> names;
    std::map<long long, std::vector<long long>> calls;
    for (long long i = 1; i <= 60; ++i) {
        names[i] = "g" + std::to_string(i);
        for (long long c : {i + 1, i + 3, i % 5 == 0 ? i - 4 : 0})
            if (c >= 1 && c <= 60)
                calls[i].push_back(c);
    }
    TableSource src(names, calls);
    Graph g(&src);
    g.settings.ShowCallsAll = 1;
    seed(g, src, 1);
    g.show_calls(0);
    g.prepare_for_display(0);
    std::map<const FDisplayObject *, int> once;
    std::vector<FDisplayObject *> all;
    for (FDisplayObject *n : g.node_list()) {
        all.push_back(n);
        if (n->copy_for_recursion)
            all.push_back(n->copy_for_recursion);
    }
    for (FDisplayObject *n : all) {
        once[n] = n->level;
        n->level = -1;
    }
    for (FDisplayObject *n : all)
        if (n->callers.empty())
            g.set_levels(n, 0);
    for (FDisplayObject *n : all) {
        EXPECT_EQ(n->level, once[n]) << label(n);
        int deepest = -1;
        for (const FDisplayObject *p : n->callers)
            deepest = std::max(deepest, p->level);
        EXPECT_EQ(n->level, deepest + 1) << label(n) << ": one more than its deepest caller";
    }
    EXPECT_GT(g.getobject(60)->level, 20);
}

TEST(CallTreeGraph, RecursionGetsOneGreyCopyPerFunction)
{
    // a -> b -> a, and c -> a... c is reached from a too: a -> c -> a.
    TableSource src({{1, "a"}, {2, "b"}, {3, "c"}, {4, "self"}}, {{1, {2, 3, 4}}, {2, {1}}, {3, {1}}, {4, {4}}});
    Graph g(&src);
    g.settings.ShowCallsAll = 1;
    seed(g, src, 1);
    g.show_calls(0);
    EXPECT_EQ(edges(g), "a>self,c,b b>a' c>a' self>self'");
    const FDisplayObject *a = g.getobject(1);
    ASSERT_NE(a->copy_for_recursion, nullptr);
    EXPECT_EQ(a->copy_for_recursion->callers.size(), 2u) << "b and c share the copy";
    EXPECT_EQ(a->copy_for_recursion->level, 2);
    EXPECT_EQ(a->level, 0);
    expectSymmetric(g);
    // Preparing again gives the same graph: copies are folded back first.
    g.prepare_for_display(0);
    EXPECT_EQ(edges(g), "a>self,c,b b>a' c>a' self>self'");
    expectSymmetric(g);
}

TEST(CallTreeGraph, ShowCallsByLevelAllAndLibrary)
{
    struct Case {
        const char *what;
        int level, all, library;
        const char *want;
    } cases[] = {
        {"one level", 1, 0, 1, "a> b> main>b,a"},
        {"two levels", 2, 0, 1, "a>printf,d,c b>e,c c> d> e> main>b,a printf>"},
        {"all", 1, 1, 1, "a>printf,d,c b>e,c c>f d>d' e>main' f> g> main>b,a printf>g"},
        {"all without library", 1, 1, 0, "a>printf,d,c b>e,c c>f d>d' e>main' f> main>b,a printf>"},
    };
    for (const Case &c : cases) {
        TableSource src = program();
        Graph g(&src);
        g.settings.ShowCallsLevel = c.level;
        g.settings.ShowCallsAll = c.all;
        g.settings.ShowLibraryFunctions = c.library;
        seed(g, src, 1);
        EXPECT_EQ(g.show_calls(1), 1) << c.what;
        EXPECT_EQ(edges(g), c.want) << c.what;
        expectSymmetric(g);
        if (!c.library) {
            EXPECT_EQ(g.getobject(8)->hidden_library, 1);
        }
    }
}

TEST(CallTreeGraph, ShowMarksTheNodesReachedAndRelaysOutOnlyOnChange)
{
    TableSource src = program();
    Graph g(&src);
    seed(g, src, 1);
    int before = g.layouts;
    EXPECT_EQ(g.show_calls(1), 1);
    EXPECT_EQ(g.layouts, before + 1);
    EXPECT_TRUE(g.getobject(2)->has(kFNodeShown));
    EXPECT_TRUE(g.getobject(3)->has(kFNodeShown));
    EXPECT_FALSE(g.getobject(1)->has(kFNodeShown));
    EXPECT_EQ(src.asked_calls_, (std::set<long long>{1})) << "the callees' own calls are not fetched";

    // Nothing new: no layout, the callees are marked again.
    g.getobject(2)->xreference(0);
    EXPECT_EQ(g.show_calls(1), 0);
    EXPECT_EQ(g.layouts, before + 1);
    EXPECT_TRUE(g.getobject(2)->has(kFNodeShown));

    // Show callers of a: main is there already, the edge too: no change;
    // main is marked, b is not any more.
    g.manageselected(g.getobject(2));
    EXPECT_EQ(g.show_callers(1), 1) << "the caller list was fetched from the engine now";
    EXPECT_TRUE(g.getobject(1)->has(kFNodeShown));
    EXPECT_FALSE(g.getobject(3)->has(kFNodeShown));

    // A hide leaves no mark.
    g.hide_calls();
    for (const FDisplayObject *n : g.node_list())
        EXPECT_FALSE(n->has(kFNodeShown)) << label(n);
}

TEST(CallTreeGraph, ShowCallersAddsThemAtTheNodesLevelAndLevelsAreRecomputed)
{
    TableSource src = program();
    Graph g(&src);
    g.settings.ShowCallersLevel = 2;
    seed(g, src, 4);   // c: called by a and b, which main calls
    g.show_callers(0);
    EXPECT_EQ(edges(g), "a>c b>c c> main>b,a");
    EXPECT_EQ(g.getobject(1)->level, 0);
    EXPECT_EQ(g.getobject(2)->level, 1);
    EXPECT_EQ(g.getobject(4)->level, 2);
}

TEST(CallTreeGraph, SameNameAndParametersShareOneNode)
{
    TableSource src({{1, "m"}, {2, "over"}, {3, "over"}}, {{1, {2, 3}}});
    Graph g(&src);
    seed(g, src, 1);
    g.show_calls(0);
    EXPECT_EQ(edges(g), "m>over over>");
}

// The fully expanded program, then one hide on a node.
TEST(CallTreeGraph, HideByLevelWithLeaveAndOrphanRules)
{
    struct Case {
        const char *what;
        long long node;
        int callers, leave, orphans, level, all;
        const char *want;
    } cases[] = {
        {"calls of a, c left to b", 2, 0, 1, 1, 1, 0, "a> b>e,c c>f e>main' f> main>b,a"},
        {"calls of a, nothing left", 2, 0, 0, 1, 1, 0, "a> b>e e>main' main>b,a"},
        {"calls of a, orphans kept", 2, 0, 0, 0, 1, 0, "a> b>e c> d> e>main' f> main>b,a printf>"},
        {"calls of b, two levels", 3, 0, 1, 1, 2, 0, "a>printf,d,c b> c>f d>d' f> main>b,a printf>"},
        {"calls of main, all", 1, 0, 0, 1, 1, 1, "main>"},
        {"callers of c, a and b left", 4, 1, 1, 1, 1, 0, "a>printf,d b>e c>f d>d' e>main' f> main>b,a printf>"},
        // main stays: its recursion copy still has a caller, e.
        {"callers of c, two levels", 4, 1, 0, 1, 2, 0, "c>f d>d' e>main f> main>"},
    };
    for (const Case &c : cases) {
        TableSource src = program();
        src.library_.clear();
        src.calls_.erase(8);
        Graph g(&src);
        g.settings.ShowCallsAll = 1;
        seed(g, src, 1);
        g.show_calls(0);
        ASSERT_EQ(edges(g), "a>printf,d,c b>e,c c>f d>d' e>main' f> main>b,a printf>");
        g.manageselected(g.getobject(c.node));
        g.settings.LeaveIfCalledByOthers = g.settings.LeaveIfCallerOfOthers = c.leave;
        g.settings.RemoveOrphans = c.orphans;
        g.settings.HideCallsLevel = g.settings.HideCallersLevel = c.level;
        g.settings.HideCallsAll = g.settings.HideCallersAll = c.all;
        EXPECT_EQ(c.callers ? g.hide_callers() : g.hide_calls(), 1) << c.what;
        EXPECT_EQ(edges(g), c.want) << c.what;
        expectSymmetric(g);
        EXPECT_NE(g.getobject(c.node), nullptr) << "the selected function is never an orphan: " << c.what;
    }
}

TEST(CallTreeGraph, OrphansGoWhenTheSettingIsSwitchedOnExceptTheSelection)
{
    TableSource src = program();
    Graph g(&src);
    g.settings.RemoveOrphans = 0;
    g.settings.LeaveIfCalledByOthers = 0;
    seed(g, src, 1);
    g.show_calls(0);
    g.hide_calls();
    EXPECT_EQ(edges(g), "a> b> main>") << "the hidden callees stay, unlinked";
    CallTreeSettings now = g.settings;
    now.RemoveOrphans = 1;
    EXPECT_EQ(g.apply_settings(now), 1);
    EXPECT_EQ(edges(g), "main>");

    // Parameters switched off: every node shows its plain name.
    now.ShowParameters = 0;
    g.apply_settings(now);
    EXPECT_EQ(g.getobject(1)->function_name_for_display(), "main");
    EXPECT_EQ(g.getobject(1)->width, 6 * 8);

    // Library functions switched: the selection goes.
    ASSERT_NE(g.selected_node, nullptr);
    now.ShowLibraryFunctions = 0;
    EXPECT_EQ(g.apply_settings(now), 1);
    EXPECT_EQ(g.selected_node, nullptr);
    EXPECT_EQ(g.apply_settings(now), 0) << "nothing changed: no layout";
}

TEST(CallTreeGraph, ADummyWithManyCallsAndCallersIsReportedAndRemoved)
{
    celvane::test::TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    {
        TableSource src({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, {});
        Graph g(&src);
        for (long long id : {1, 2, 3, 4}) {
            g.set_root(src.fn(id));
        }
        // A dummy between {a, b} and {c, d}, made by hand.
        FDisplayObject *d = g.make_dummy(1);
        for (long long id : {1, 2})
            g.getobject(id)->add_calls(d);
        for (long long id : {3, 4})
            d->add_calls(g.getobject(id));
        g.prepare_for_display(0);
        EXPECT_EQ(g.faults, (std::vector<std::string>{"Remove Dummy (Calls = 2, Callers = 2)"}));
        EXPECT_EQ(edges(g), "a>c b> c> d>") << "its first caller now calls its first callee";
        expectSymmetric(g);
    }
    ASSERT_EQ(chdir(old), 0);
}

TEST(CallTreeGraph, SiblingsSharingACalleeAreMovedTogetherUnlessTheOrderIsKept)
{
    // R calls A, X, B (the table lists them reversed: they are fetched
    // last to first); A and B both call S.
    struct Case {
        int keep_order;
        const char *want;
    } cases[] = {{0, "A>S B>S R>A,B,X S> X>"}, {1, "A>S B>S R>A,X,B S> X>"}};
    for (const Case &c : cases) {
        TableSource src({{1, "R"}, {2, "A"}, {3, "X"}, {4, "B"}, {5, "S"}}, {{1, {4, 3, 2}}, {2, {5}}, {4, {5}}});
        Graph g(&src);
        g.settings.ShowCallsAll = 1;
        seed(g, src, 1);
        g.keep_order = c.keep_order;
        g.show_calls(0);
        EXPECT_EQ(edges(g), c.want) << c.keep_order;
        if (!c.keep_order) {
            EXPECT_EQ(g.getobject(4)->y, g.getobject(2)->y - 20) << "B right below A";
        }
    }
}

TEST(CallTreeGraph, ARootCallingIntoAPlacedTreeIsPlacedNext)
{
    // R1 -> S, R3 -> T, R2 -> S, seeded in that order.
    TableSource src({{1, "R1"}, {2, "S"}, {3, "R3"}, {4, "T"}, {5, "R2"}}, {{1, {2}}, {3, {4}}, {5, {2}}});
    Graph g(&src);
    for (long long root : {1, 3, 5}) {
        seed(g, src, root);
        g.show_calls(0);
    }
    // Each root's tree above the ones before it: R1, then R2 (it shares S),
    // then R3.
    EXPECT_EQ(g.getobject(1)->y, 0);
    EXPECT_LT(g.getobject(5)->y, g.getobject(1)->y);
    EXPECT_LT(g.getobject(3)->y, g.getobject(5)->y);
}

TEST(CallTreeGraph, LibraryNodesAreNeverSelectedAndTheSelectionIsNeverPruned)
{
    TableSource src = program();
    Graph g(&src);
    g.settings.ShowLibraryFunctions = 0;
    g.settings.ShowCallsLevel = 2;
    seed(g, src, 1);
    g.show_calls(0);
    FDisplayObject *lib = g.getobject(8);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->hidden_library, 1);
    g.manageselected(lib);
    EXPECT_EQ(g.selected_node, nullptr);
    EXPECT_FALSE(lib->has(kFNodeSelected));
    FDisplayObject *a = g.getobject(2);
    g.manageselected(a);
    EXPECT_TRUE(a->has(kFNodeSelected));
    g.manageselected(g.getobject(3));
    EXPECT_FALSE(a->has(kFNodeSelected)) << "the old selection is cleared";

    // A lone selected function stays through a pruning hide.
    g.settings.HideCallsAll = 1;
    g.settings.LeaveIfCalledByOthers = 0;
    g.manageselected(g.getobject(1));
    g.hide_calls();
    EXPECT_EQ(edges(g), "main>");
    g.clear_graph();
    EXPECT_TRUE(g.node_list().empty());
    EXPECT_EQ(g.selected_node, nullptr);
}

TEST(CallTreeGraph, ParametersOfOneNodeAreToggledInPlace)
{
    TableSource src = program();
    Graph g(&src);
    seed(g, src, 1);
    g.show_calls(0);
    FDisplayObject *a = g.getobject(2);
    g.manageselected(a);
    g.toggle_selected_parameters();
    EXPECT_EQ(a->function_name_for_display(), "a");
    EXPECT_EQ(a->width, 3 * 8);
    EXPECT_EQ(g.getobject(3)->function_name_for_display(), "b(int)");
    EXPECT_EQ(g.keep_order, 0);
}

TEST(CallTreeGraph, RootsWithoutCallsComeFirstAndTheExtentHoldsEveryBox)
{
    TableSource src({{1, "lone"}, {2, "top"}, {3, "leaf"}}, {{2, {3}}});
    Graph g(&src);
    seed(g, src, 2);
    g.show_calls(0);
    g.set_root(src.fn(1));
    // lone first at 0; top's tree wholly above it.
    EXPECT_EQ(g.getobject(1)->y, 0);
    EXPECT_EQ(g.getobject(3)->y, -20);
    EXPECT_EQ(g.getobject(2)->y, -20);
    EXPECT_EQ(g.maxnegy(), -55);
    EXPECT_EQ(g.vertical_offset(), 55);
    int w = 0, h = 0;
    g.extent(10, 10, &w, &h);
    EXPECT_EQ(w, 20 + (10 * 8 + 10) + 11 * 8) << "leaf's right edge, after top's column";
    EXPECT_EQ(h, 0 + 55 + 15) << "lone's bottom edge";
    g.extent(1000, 1000, &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1000);

    // Hits: lone's box spans 20..108 across and 55..70 down.
    struct Hit {
        int x, y, ox, oy;
        long long want;   // 0: none
    } hits[] = {{20, 55, 0, 0, 1}, {108, 70, 0, 0, 1}, {109, 70, 0, 0, 0}, {20, 54, 0, 0, 0},
                {110, 35, 0, 0, 3}, {40, 35, 0, 0, 2}, {20, 55, 5, 0, 0}, {25, 45, 5, -10, 1}};
    for (const Hit &c : hits) {
        FDisplayObject *n = g.node_at(c.x, c.y, c.ox, c.oy);
        EXPECT_EQ(n ? n->function_id : 0, c.want) << c.x << "," << c.y;
    }
}

TEST(CallTreeGraph, TallGraphsKeepTheirWholeHeightInThirtyTwoBits)
{
    // 3000 leaves under one root: 60,000 pixels, beyond X's 16 bits.
    std::map<long long, std::string> names{{1, "root"}};
    std::vector<long long> leaves;
    for (long long i = 2; i < 3002; ++i) {
        names[i] = "leaf" + std::to_string(i);
        leaves.push_back(i);
    }
    TableSource src(names, {{1, leaves}});
    Graph g(&src);
    seed(g, src, 1);
    g.show_calls(0);
    int w = 0, h = 0;
    g.extent(100, 100, &w, &h);
    EXPECT_EQ(h, 2999 * 20 + 35 + 15);
}

TEST(CallTreeGraph, RandomCommandsKeepTheGraphWhole)
{
    // Random programs (shared callees, self calls, cycles, a library
    // function) and random show and hide commands with random settings:
    // after each, the edges hold both ways, every call goes one column
    // right, every drawn node is placed, and the selection is in the graph.
    for (unsigned run = 1; run <= 100; ++run) {
        std::mt19937 rnd(run);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
        const int n = pick(5, 40);
        std::map<long long, std::string> names;
        std::map<long long, std::vector<long long>> calls;
        for (int i = 1; i <= n; ++i) {
            names[i] = "h" + std::to_string(i);
            for (int k = pick(0, 3); k > 0; --k) {
                long long c = pick(1, n);
                if (std::find(calls[i].begin(), calls[i].end(), c) == calls[i].end())
                    calls[i].push_back(c);
            }
        }
        TableSource src(names, calls, {static_cast<long long>(pick(1, n))});
        Graph g(&src);
        for (int step = 0; step < 25; ++step) {
            CallTreeSettings &st = g.settings;
            st.ShowCallsLevel = pick(1, 3), st.ShowCallersLevel = pick(1, 3);
            st.HideCallsLevel = pick(1, 3), st.HideCallersLevel = pick(1, 3);
            st.ShowCallsAll = pick(0, 1), st.ShowCallersAll = pick(0, 1);
            st.HideCallsAll = pick(0, 1), st.HideCallersAll = pick(0, 1);
            st.LeaveIfCalledByOthers = pick(0, 1), st.LeaveIfCallerOfOthers = pick(0, 1);
            st.RemoveOrphans = pick(0, 1), st.CompactView = pick(0, 1);
            int op = pick(0, 6);
            if (op == 0 || g.node_list().empty()) {
                seed(g, src, pick(1, n));
            } else {
                g.manageselected(g.node_list()[size_t(pick(0, int(g.node_list().size()) - 1))]);
                switch (op) {
                case 1: g.show_calls(1); break;
                case 2: g.show_callers(1); break;
                case 3: g.hide_calls(); break;
                case 4: g.hide_callers(); break;
                case 5: g.toggle_selected_parameters(); break;
                default: {
                    CallTreeSettings now = g.settings;
                    now.ShowLibraryFunctions = pick(0, 1);
                    now.ShowParameters = pick(0, 1);
                    g.apply_settings(now);
                }
                }
            }
            expectSymmetric(g);
            for (const FDisplayObject *d : g.dummy_list())
                for (size_t i = 0; i < d->calls().size(); ++i)
                    EXPECT_EQ(d->callee(i)->level, d->level + 1);
            for (const FDisplayObject *node : g.node_list()) {
                for (size_t i = 0; i < node->calls().size(); ++i)
                    EXPECT_EQ(node->callee(i)->level, node->level + 1) << run << " " << label(node);
                if (!node->hidden_library) {
                    EXPECT_TRUE(node->positioned) << run << " " << label(node) << " after command " << op << "\n"
                                                  << edges(g);
                }
            }
            if (g.selected_node) {
                EXPECT_EQ(std::count(g.node_list().begin(), g.node_list().end(), g.selected_node), 1) << run;
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// ---------------------------------------------------------------- settings

TEST(CallTreeSettings, ReadWithDefaultsAndWrittenInTableOrder)
{
    celvane::test::TempDir dir;
    std::string ini = dir.write("ruduvoz.ini", "CallTreeView:ShowCallsLevel = 3\nCallTreeView:HideCallersAll = 1\n"
                                               "CallTreeView:CompactView = 0\nCallTreeView:shown_green = 200\n"
                                               "CallTreeView:select_blue = 999\nSecondaryCallTreeView:RemoveOrphans = 0\n");
    kit_set_profile(ini.c_str());
    CallTreeSettings s;
    s.read("CallTreeView");
    EXPECT_EQ(s.ShowCallsLevel, 3);
    EXPECT_EQ(s.HideCallersAll, 1);
    EXPECT_EQ(s.CompactView, 0);
    EXPECT_EQ(s.RemoveOrphans, 1);
    EXPECT_EQ(s.ShowParameters, 1);
    EXPECT_EQ(s.shown_colour, (std::array<int, 3>{255, 200, 0}));
    EXPECT_EQ(s.select_colour, (std::array<int, 3>{0, 0, 255})) << "a component beyond 255 reads as its default";
    CallTreeSettings sec;
    sec.read("SecondaryCallTreeView");
    EXPECT_EQ(sec.RemoveOrphans, 0);
    EXPECT_EQ(sec.ShowCallsLevel, 1);

    ini = dir.write("ruduvoz.ini", "");
    kit_set_profile(ini.c_str());
    sec.ShowCallersLevel = 4;
    ASSERT_TRUE(sec.write("SecondaryCallTreeView"));
    std::string text = celvane::test::readFile(ini);
    // In the settings table's order, in the profile's form.
    std::string expected;
    for (const char *kv : {"ShowCallsAll = 0", "ShowCallersAll = 0", "HideCallsAll = 0", "HideCallersAll = 0",
                           "ShowCallsLevel = 1", "ShowCallersLevel = 4", "HideCallsLevel = 1", "HideCallersLevel = 1",
                           "RemoveOrphans = 0", "LeaveIfCalledByOthers = 1", "LeaveIfCallerOfOthers = 1",
                           "CompactView = 1", "ShowParameters = 1", "ShowLibraryFunctions = 1"})
        expected += std::string("SecondaryCallTreeView:") + kv + "\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.find("shown_red"), std::string::npos) << "colours are never written";
}

}  // namespace
