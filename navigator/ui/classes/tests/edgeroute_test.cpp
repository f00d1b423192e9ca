// The lattice's lines laid out round the boxes they do not join, on small
// lattices where a straight line runs behind a third box: a base whose
// wider sibling stands between it and its derived classes, an edge that
// skips columns past a wide class, an edge from a second hierarchy to a
// class placed in the first, one that must come back left round a fan,
// and a generated project of five layers. Each
// fixture is checked to show the fault drawn straight, then to show none
// with the lines laid out; the check walks every pixel of every segment.
#include "edgecheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Classes by name and bases; each one's level worked out from its bases.
std::vector<LatticeClass> project(const std::vector<std::pair<std::string, std::vector<std::string>>> &list)
{
    std::map<std::string, int> level;
    std::vector<LatticeClass> out;
    for (auto &[name, bases] : list) {
        LatticeClass c;
        c.name = name;
        c.bases = bases;
        c.id = long(out.size()) + 1;
        for (const std::string &b : bases)
            c.level = std::max(c.level, level.at(b) + 1);
        level[name] = c.level;
        out.push_back(c);
    }
    return out;
}

// Roomy spacing, and the shipped one: 10 pixels between columns and 5
// between a box's shadow and the next box, one row free between them.
const ClassBoxSizes kRoomy{20, 14, 40, 30}, kShipped{20, 14, 10, 25};

std::unique_ptr<ClassLattice> laid(const std::vector<LatticeClass> &classes, LatticeTuning tune = {},
                                   ClassBoxSizes sizes = kRoomy)
{
    auto l = std::make_unique<ClassLattice>([](const std::string &t) { return int(7 * t.size()); }, sizes, tune);
    l->scan_class_hierarchy(classes, true);
    l->lattice_layout();
    return l;
}

std::vector<LatticeClass> fan()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> c = {
        {"Base", {}}, {"Narrow", {"Base"}}, {"NarrowWithAMuchWiderName", {"Base"}}};
    for (int i = 1; i <= 12; ++i)
        c.push_back({"Leaf" + std::to_string(i), {"Narrow"}});
    return project(c);
}

std::vector<LatticeClass> skipping()
{
    return project({{"Anchor", {}},
                    {"Base", {}},
                    {"Chain", {"Base"}},
                    {"Deeper", {"Chain"}},
                    {"Mixed", {"Anchor", "Deeper"}},
                    {"NeighbourOfAnAnchorWithALongName", {"Anchor"}},
                    {"Second", {"Anchor"}},
                    {"Third", {"NeighbourOfAnAnchorWithALongName"}}});
}

std::vector<LatticeClass> two_hierarchies()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> c = {{"Apple", {}}, {"Zebra", {}}};
    for (int i = 1; i <= 6; ++i)
        c.push_back({"AppleKindWithAVeryLongName" + std::to_string(i), {"Apple"}});
    for (int i = 1; i <= 6; ++i)
        c.push_back({"ZebraKind" + std::to_string(i), {"Zebra"}});
    c.push_back({"Both", {"AppleKindWithAVeryLongName1", "ZebraKind6"}});
    return project(c);
}

// A class in the middle of a tall fan whose second base, placed after the
// fan's hierarchy, is wider than the fan's root: its line must come back
// left, round the fan's boxes.
std::vector<LatticeClass> wide_second_base()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> c = {{"B", {}},
                                                                       {"SecondBaseWithAVeryLongName", {}}};
    for (int i = 1; i <= 12; ++i) {
        c.push_back({"K" + std::to_string(i), {"B"}});
        if (i == 6)
            c.push_back({"Shared", {"B", "SecondBaseWithAVeryLongName"}});
    }
    return project(c);
}

// The classview benchmark's shape, small: five layers, one class in ten
// deriving from a class of the layer above and from one two layers up.
std::vector<LatticeClass> layers()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> c;
    const int width = 40;
    for (int i = 0; i < 5 * width; ++i) {
        int layer = i / width, pos = i % width;
        std::vector<std::string> bases;
        if (layer > 0) {
            bases.push_back("C" + std::to_string((layer - 1) * width + pos));
            if (pos % 10 == 0 && layer >= 2)
                bases.push_back("C" + std::to_string((layer - 2) * width + (pos + 7) % width));
        }
        // Some names much longer than others: columns wider than most of
        // their boxes.
        c.push_back({"C" + std::to_string(i) + (pos % 9 == 4 ? "WithASuffixMakingItWide" : ""), {}});
        c.back().second = bases;
    }
    // The bases above are named without their suffixes: give them theirs.
    std::map<std::string, std::string> full;
    for (auto &[name, b] : c)
        full[name.substr(0, name.find('W'))] = name;
    for (auto &[name, b] : c)
        for (std::string &base : b)
            base = full.at(base);
    return project(c);
}

TEST(EdgeRoute, LinesPassUnderNoBoxButTheTwoTheyJoin)
{
    const struct {
        const char *name;
        std::vector<LatticeClass> classes;
        LatticeTuning tune;
    } cases[] = {
        {"a base whose wider sibling stands between it and its derived classes", fan(), {}},
        {"an edge that skips columns past a wide class", skipping(), {}},
        {"an edge from a second hierarchy to a class of the first", two_hierarchies(), {}},
        {"the same with the hierarchies side by side", two_hierarchies(), {1, 0, 0}},
        {"a second base wider than the first base's column", wide_second_base(), {}},
        {"five layers with co-bases", layers(), {}},
        {"five layers, one set of column widths", layers(), {0, 1, 0}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        for (const ClassBoxSizes &sizes : {kRoomy, kShipped}) {
            SCOPED_TRACE(sizes.level_gap == kRoomy.level_gap ? "roomy" : "shipped spacing");
            auto l = laid(c.classes, c.tune, sizes);
            std::vector<ClassEdge> edges = EdgeRouter(*l).route_all();
            size_t want = 0;
            for (auto &n : l->nodes())
                want += n->bases.size();
            EXPECT_EQ(edges.size(), want) << "an edge for every base";
            shown = shown || !edgecheck::faults(*l, edgecheck::straight(edges)).empty();
            EXPECT_EQ(edgecheck::faults(*l, edges), "");
            for (const ClassEdge &e : edges)
                EXPECT_TRUE(e.clear) << *e.base->label << " -> " << *e.derived->label;
        }
        // The fixture shows the fault: drawn straight, a line runs behind
        // a box.
        EXPECT_TRUE(shown);
    }
}

// Boxes placed by hand where hierarchies laid out with column widths of
// their own put them (Qt's widgets examples have such a place): a wide root
// between a base and its derived class, over the column gap and past the
// derived class's left side, so that no strip runs from one to the other
// and no row joins two strips left of the derived class. The line finds
// its way round the wide box, and stays on the drawing (right of x -20,
// where the canvas starts).
TEST(EdgeRoute, ALineFindsItsWayRoundAWallOfBoxes)
{
    auto l = laid(project({{"Iface", {}},
                           {"Plugin", {"Iface"}},
                           {"WideRootWithAVeryLongNameIndeedThatIsWide", {}},
                           {"WallKid", {"WideRootWithAVeryLongNameIndeedThatIsWide"}}}),
                  {}, kShipped);
    const struct {
        const char *name;
        int x, y, w;
    } places[] = {{"Iface", 0, 0, 60}, {"Plugin", 148, 940, 80},
                  {"WideRootWithAVeryLongNameIndeedThatIsWide", 0, 400, 300}, {"WallKid", 310, 400, 80}};
    for (auto &p : places) {
        CDisplayObject *n = l->find(p.name);
        ASSERT_NE(n, nullptr) << p.name;
        n->x = p.x, n->y = p.y, n->box_width = p.w, n->positioned = 1;
    }
    std::vector<ClassEdge> edges = EdgeRouter(*l).route_all();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_NE(edgecheck::faults(*l, edgecheck::straight(edges)), "");
    EXPECT_EQ(edgecheck::faults(*l, edges), "");
    for (const ClassEdge &e : edges) {
        EXPECT_TRUE(e.clear) << *e.base->label << " -> " << *e.derived->label;
        for (const RoutePoint &p : e.points)
            EXPECT_GT(p.x, -20) << *e.base->label << " -> " << *e.derived->label;
    }
}

// A line that is clear drawn straight is one straight piece between its
// level leads out of the base's side and into the derived class's: the
// drawing keeps its look where nothing is in the way.
TEST(EdgeRoute, AClearLineIsOneStraightPieceBetweenItsLeads)
{
    auto l = laid(project({{"Shape", {}}, {"Circle", {"Shape"}}, {"Square", {"Shape"}}}));
    std::vector<ClassEdge> edges = EdgeRouter(*l).route_all();
    ASSERT_EQ(edges.size(), 2u);
    for (const ClassEdge &e : edges) {
        ASSERT_EQ(e.points.size(), 4u) << *e.derived->label;
        EXPECT_EQ(e.points[1].y, e.points[0].y);
        EXPECT_EQ(e.points[1].x - e.points[0].x, 2);
        EXPECT_EQ(e.points[2].y, e.points[3].y);
        EXPECT_EQ(e.points[3].x - e.points[2].x, 4);
        EXPECT_NE(e.points[1].y, e.points[2].y) << "the two derived classes stand above and below Shape";
    }
}

}  // namespace
