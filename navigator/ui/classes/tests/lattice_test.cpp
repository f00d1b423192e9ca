// The class lattice laid out with a fixed width function (8 pixels a
// character): every position below is worked out by hand from the layout
// rules, with step 30, level gap 40 and boxes of the name plus "XX".
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <navclasses/lattice.h>
#include <navkit/navkit.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Cls {
    const char *name;
    int level;
    std::vector<std::string> bases;
};

std::vector<LatticeClass> classes(const std::vector<Cls> &list)
{
    std::vector<LatticeClass> out;
    long long id = 1;
    for (const Cls &c : list) {
        LatticeClass l;
        l.name = c.name;
        l.level = c.level;
        l.bases = c.bases;
        l.id = id++;
        out.push_back(l);
    }
    return out;
}

ClassBoxSizes sizes() { return {20, 14, 40, 30}; }

std::unique_ptr<ClassLattice> laid(const std::vector<Cls> &list, LatticeTuning tune = {})
{
    auto l = std::make_unique<ClassLattice>([](const std::string &t) { return int(8 * t.size()); }, sizes(), tune);
    l->scan_class_hierarchy(classes(list), true);
    l->lattice_layout();
    return l;
}

std::string names(const CDisplayObject *n)
{
    std::string s;
    for (size_t i = 0; i < n->children.size(); ++i)
        s += (s.empty() ? "" : ",") + (n->derived(i)->label ? *n->derived(i)->label : std::string("~"));
    return s;
}

struct Place {
    int x, y;
};

void expectPlaces(const ClassLattice &l, const std::map<std::string, Place> &want)
{
    for (auto &[name, p] : want) {
        const CDisplayObject *n = l.find(name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ(n->x, p.x) << name;
        EXPECT_EQ(n->y, p.y) << name;
    }
}

TEST(ClassLattice, PlacesHierarchiesByTheRules)
{
    struct Case {
        const char *what;
        std::vector<Cls> classes;
        std::map<std::string, Place> places;
    } cases[] = {
        {"isolated classes go first, one step apart, at layer 0",
         {{"A", 0, {}}, {"Root", 0, {}}, {"B", 0, {}}, {"Leaf", 1, {"Root"}}, {"C", 0, {}}},
         {{"A", {0, 0}}, {"B", {0, -30}}, {"C", {0, -60}}, {"Root", {0, -90}}, {"Leaf", {40 + 48, -90}}}},
        {"two derived classes spread half a step around their root",
         {{"R", 0, {}}, {"D1", 1, {"R"}}, {"D2", 1, {"R"}}},
         {{"R", {0, 0}}, {"D1", {64, 15}}, {"D2", {64, -15}}}},
        {"a root with one derived class takes the child's final y",
         {{"I", 0, {}}, {"R", 0, {}}, {"D", 1, {"R"}}},
         {{"I", {0, 0}}, {"R", {0, -30}}, {"D", {64, -30}}}},
        {"a level-2 class under a level-0 base bends through a dummy",
         {{"A", 0, {}}, {"B", 1, {"A"}}, {"C", 2, {"A"}}},
         {{"A", {0, 0}}, {"B", {64, 15}}, {"C", {40 * 2 + 24 + 24, -15}}}},
        {"a later hierarchy is placed wholly below the earlier one",
         {{"A", 0, {}}, {"B1", 1, {"A"}}, {"B2", 1, {"A"}}, {"R", 0, {}}, {"S", 1, {"R"}}},
         {{"B2", {64, -15}}, {"R", {0, -45}}, {"S", {64, -45}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto l = laid(c.classes);
        expectPlaces(*l, c.places);
        for (auto &n : l->nodes())
            EXPECT_TRUE(n->positioned) << *n->label;
    }
}

TEST(ClassLattice, StretchingPutsOneDummyPerSkippedLayer)
{
    auto l = laid({{"A", 0, {}}, {"B", 1, {"A"}}, {"E", 3, {"A"}}});
    ASSERT_EQ(l->dummy_nodes().size(), 2u);
    const CDisplayObject *a = l->find("A");
    EXPECT_EQ(names(a), "B,~");
    const CDisplayObject *d1 = a->derived(1);
    ASSERT_EQ(d1->children.size(), 1u);
    const CDisplayObject *d2 = d1->derived(0);
    EXPECT_TRUE(d2->dummy());
    EXPECT_EQ(d1->level, 1);
    EXPECT_EQ(d2->level, 2);
    EXPECT_EQ(names(d2), "E");
    // Every derived entry reached from a root is exactly one level below.
    std::function<void(const CDisplayObject *)> check = [&](const CDisplayObject *n) {
        for (size_t i = 0; i < n->children.size(); ++i) {
            EXPECT_EQ(n->derived(i)->level, n->level + 1);
            check(n->derived(i));
        }
    };
    check(a);
    // The dummies stand in their own columns, between the named boxes.
    EXPECT_EQ(d1->x, 40 + 24);
    EXPECT_EQ(d2->x, 80 + 24 + 24);
    EXPECT_EQ(l->find("E")->x, 120 + 24 + 24 - 1);
    // A repeated layout makes no new dummies and the same places.
    int ex = l->find("E")->x, ey = l->find("E")->y;
    l->relayout();
    EXPECT_EQ(l->dummy_nodes().size(), 2u);
    EXPECT_EQ(l->find("E")->x, ex);
    EXPECT_EQ(l->find("E")->y, ey);
}

TEST(ClassLattice, ACoBaseMovesUpToDirectlyAfterTheFirstBase)
{
    // G's derived classes in set order are P, X, B; C derives from P and
    // B, so B is placed right after P.
    auto l = laid({{"G", 0, {}}, {"P", 1, {"G"}}, {"X", 1, {"G"}}, {"B", 1, {"G"}}, {"C", 2, {"P", "B"}}});
    EXPECT_EQ(names(l->find("G")), "P,B,X");
    EXPECT_TRUE(l->find("B")->reordered);
    expectPlaces(*l, {{"P", {64, 30}}, {"C", {40 * 2 + 24 + 24, 30}}, {"B", {64, 0}}, {"X", {64, -30}}, {"G", {0, 0}}});
}

TEST(ClassLattice, ARootSharingADerivedClassIsPlacedNext)
{
    // R2 comes after Z in set order, but C derives from R1 and R2: R2's
    // hierarchy follows R1's at once.
    auto l = laid({{"R1", 0, {}}, {"Z", 0, {}}, {"Zc", 1, {"Z"}}, {"R2", 0, {}}, {"C", 1, {"R1", "R2"}}});
    expectPlaces(*l, {{"R1", {0, 0}}, {"C", {40 + 32, 0}}, {"R2", {0, -30}}, {"Z", {0, -60}}, {"Zc", {64, -60}}});
    EXPECT_EQ(l->maxnegy(), -60 - 35);
}

TEST(ClassLattice, TuningKeysChangeThePlacement)
{
    // sep_hier 0: the second hierarchy stays below the first only at the
    // depths the first reached; depth 2 is free.
    std::vector<Cls> sep = {{"A", 0, {}}, {"B", 1, {"A"}}, {"R", 0, {}}, {"S", 1, {"R"}}, {"T1", 2, {"S"}},
                            {"T2", 2, {"S"}}};
    auto on = laid(sep, {1, 1, 0});
    expectPlaces(*on, {{"T1", {0 + 2 * 40 + 24 + 24, -30}}, {"T2", {128, -60}}, {"R", {0, -45}}});
    auto off = laid(sep, {1, 0, 0});
    expectPlaces(*off, {{"T1", {128, -15}}, {"T2", {128, -45}}, {"R", {0, -30}}});

    // vwidth 0: one set of column widths for the canvas, so a later
    // hierarchy's narrow root column is as wide as an earlier wide one.
    std::vector<Cls> wide = {{"LongRoot", 0, {}}, {"S", 1, {"LongRoot"}}, {"A", 0, {}}, {"B", 1, {"A"}}};
    EXPECT_EQ(laid(wide, {1, 1, 0})->find("B")->x, 40 + 24);
    EXPECT_EQ(laid(wide, {0, 1, 0})->find("B")->x, 40 + 80);

    // old_xcomp 1: a column holding only dummies stops the x computation
    // below it.
    std::vector<Cls> skip = {{"A", 0, {}}, {"C", 2, {"A"}}};
    EXPECT_EQ(laid(skip, {1, 1, 0})->find("C")->x, 80 + 24 - 1);
    EXPECT_EQ(laid(skip, {1, 1, 1})->find("C")->x, 0);
}

TEST(ClassLattice, TuningKeysAreReadFromSectionCO)
{
    celvane::test::TempDir dir;
    kit_set_profile(dir.write("ruduvoz.ini", "CO:vwidth = 0\nCO:sep_hier = 0\nCO:old_xcomp = 1\n").c_str());
    LatticeTuning t = LatticeTuning::fromProfile();
    EXPECT_EQ(t.vwidth, 0);
    EXPECT_EQ(t.sep_hier, 0);
    EXPECT_EQ(t.old_xcomp, 1);
    kit_set_profile(dir.write("ruduvoz.ini", "Other:vwidth = 0\n").c_str());
    t = LatticeTuning::fromProfile();
    EXPECT_EQ(t.vwidth, 1);
    EXPECT_EQ(t.sep_hier, 1);
    EXPECT_EQ(t.old_xcomp, 0);
}

TEST(ClassLattice, DuplicateNamesAndMissingBasesAreReportedAndSkipped)
{
    celvane::test::TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    auto l = laid({{"A", 0, {}}, {"A", 1, {}}, {"B", 1, {"A", "Gone"}}, {"Anon", 0, {}}});
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(l->nodes().size(), 3u);
    ASSERT_EQ(l->faults().size(), 2u);
    EXPECT_NE(l->faults()[0].find("A at level 1"), std::string::npos);
    EXPECT_EQ(l->faults()[1], "cnode is null for base Gone");
    EXPECT_EQ(l->find("B")->bases.size(), 1u);
    std::string log = celvane::test::readFile(dir.file(".ruduvozerror"));
    EXPECT_NE(log.find("cnode is null for base Gone"), std::string::npos) << log;

    // Anonymous structures are left out when they are not shown.
    std::vector<LatticeClass> list = classes({{"S", 0, {}}, {"T", 0, {}}});
    list[1].anonymous = 1;
    ClassLattice hidden([](const std::string &t) { return int(8 * t.size()); }, sizes());
    hidden.scan_class_hierarchy(list, false);
    EXPECT_EQ(hidden.nodes().size(), 1u);
}

TEST(ClassLattice, NodeStateColourPrecedence)
{
    ClassLattice l([](const std::string &t) { return int(t.size()); }, sizes());
    CDisplayObject n(std::string("N"), 0, 0, &l, 1);
    EXPECT_EQ(n.state_colour(), kNodeExcluded);   // a hidden class starts excluded
    // Drawn one over the other, the selection first: an exclusion, the
    // running class and, over all, a cross-reference show through it.
    n.selected(1);
    EXPECT_EQ(n.state_colour(), kNodeExcluded);
    n.excluded(0);
    EXPECT_EQ(n.state_colour(), kNodeSelected);
    n.active(1);
    EXPECT_EQ(n.state_colour(), kNodeActive);
    n.excluded(1);
    EXPECT_EQ(n.state_colour(), kNodeExcluded);
    n.xreference(1);
    EXPECT_EQ(n.state_colour(), kNodeXref);
    n.active(0), n.xreference(0), n.selected(0), n.excluded(0);
    EXPECT_EQ(n.state_colour(), 0);
    EXPECT_EQ(n.text_offset, 3);
}

}  // namespace
