// The tree display's rules through a recording sink: where nodes hang,
// what each change erases and draws (with the line pieces' end points
// worked out by hand from the spacings), deletions and re-parenting,
// neighbours, and the reference lines' hit test.
#include <gtest/gtest.h>

#include <navrunviews/treedisplay.h>

#include "treetable.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using treetable::TableSource;
using treetable::table;

struct Line {
    int x1, y1, x2, y2;
    TreeSink::Pen pen;
    bool operator==(const Line &o) const
    {
        return std::tie(x1, y1, x2, y2, pen) == std::tie(o.x1, o.y1, o.x2, o.y2, o.pen);
    }
};
struct Pic {
    int x, y, state;
    bool operator==(const Pic &o) const { return std::tie(x, y, state) == std::tie(o.x, o.y, o.state); }
};

void PrintTo(const Line &l, std::ostream *os)
{
    *os << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") pen " << int(l.pen);
}
void PrintTo(const Pic &p, std::ostream *os) { *os << "pic(" << p.x << "," << p.y << " s" << p.state << ")"; }

class Recording : public TreeSink {
public:
    std::vector<Line> lines;
    std::vector<Pic> pics;
    std::vector<std::tuple<int, int, int, int>> erased;
    void line(int x1, int y1, int x2, int y2, Pen pen) override { lines.push_back({x1, y1, x2, y2, pen}); }
    void bitmap(int x, int y, int state) override { pics.push_back({x, y, state}); }
    void erase(int x, int y, int w, int h) override { erased.emplace_back(x, y, w, h); }
    void reset() { lines.clear(), pics.clear(), erased.clear(); }
};

// Spacings of the hand-worked figures: pictures 32 by 32 (h = 16), gaps and
// spacers 10, stub 7, rows and columns 80 apart.
TreeDisplaySettings settings(int reference = 0)
{
    TreeDisplaySettings s;
    s.deltax = 80;
    s.deltay = 80;
    s.recentre_threshold = 80;
    s.reference_tree = reference;
    s.window_width = 600;
    return s;
}

// A root (1) with the given children under it.
TableSource fan(std::initializer_list<long long> kids)
{
    TableSource src = table({{1, 0}});
    for (long long id : kids)
        src.add(id, 1);
    return src;
}

// A tree shown from a table, drawn into a recording.
struct Shown {
    Recording rec;
    TreeDisplayCore t;
    Shown(const TableSource &src, const TreeDisplaySettings &s) : t(&src, &rec, s) { t.create_display(); }
};

TEST(TreeDisplay, NodesHangUnderTheirNearestDisplayedAncestor)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 1}});
    // Deleted with children that are all its own parts: not shown, nor they.
    src.add(4, 1);
    src.objs[4].state = TreeSource::DeletedWithCreChildren;
    src.objs[4].parts = true;
    src.add(40, 4);
    // Deleted while active: shown only while still on the stack.
    src.add(5, 1);
    src.objs[5].state = TreeSource::DeletedWhileActive;
    src.add(6, 1);
    src.objs[6].state = TreeSource::DeletedWhileActive;
    src.objs[6].onstack = true;
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();

    ASSERT_EQ(t.levels().size(), 2u);
    EXPECT_EQ(t.getroot(), t.getobject(1));
    EXPECT_EQ(t.getobject(4), nullptr);
    EXPECT_EQ(t.getobject(40), nullptr);
    EXPECT_EQ(t.getobject(5), nullptr);
    ASSERT_NE(t.getobject(6), nullptr);
    EXPECT_EQ(t.levels()[1].size(), 3u);
    // The first build draws every node where it stands, the one on the
    // stack in its deleted-while-active pattern.
    for (const auto &l : t.levels())
        for (const TreeNode *n : l) {
            int state = n->id == 6 ? kStateDeletedWhileActive : kStateNotActive;
            EXPECT_GE(std::count(rec.pics.begin(), rec.pics.end(), Pic{t.sx(n->x), t.sy(n->y), state}), 1) << n->id;
        }
    EXPECT_EQ(std::count_if(rec.pics.begin(), rec.pics.end(), [](const Pic &p) { return p.state == kStateDeletedWhileActive; }), 1);
    EXPECT_TRUE(rec.erased.empty());

    // 7's parent 70 has no node: it hangs under 2, 70's parent.
    src.add(70, 2);
    src.add(7, 70);
    t.addobj(7);
    TreeNode *n7 = t.getobject(7), *n2 = t.getobject(2);
    ASSERT_NE(n7, nullptr);
    EXPECT_EQ(n7->foster_parent, n2);
    EXPECT_EQ(n7->visual_link, n2);
    EXPECT_EQ(n7->level, 2);
    EXPECT_EQ(n7->parent(), nullptr);

    // No displayed ancestor at all: kept, reported, never drawn.
    src.add(9, 8);
    rec.reset();
    t.addobj(9);
    ASSERT_NE(t.getobject(9), nullptr);
    EXPECT_EQ(t.getobject(9)->x, TDisplayObject::kUnplaced);
    ASSERT_FALSE(t.faults.empty());
    EXPECT_EQ(t.faults.back(), "treedisp:1055: suitable parent not found");
    EXPECT_TRUE(rec.pics.empty());
    EXPECT_TRUE(rec.lines.empty());
    for (const auto &l : t.levels())
        EXPECT_EQ(std::count(l.begin(), l.end(), t.getobject(9)), 0);

    // Removing the fostered node takes it out of its foster parent.
    src.objs[7].state = TreeSource::Deleted;
    t.remobj(7);
    EXPECT_EQ(t.getobject(7), nullptr);
    EXPECT_TRUE(n2->children.empty());
}

TEST(TreeDisplay, LinePiecesEndWhereTheSpacingsSay)
{
    TableSource src;
    struct Case {
        const char *what;
        int direct, cx;
        std::vector<Line> want;
    } cases[] = {
        // Straight below: one drop from under the parent's gap to above the
        // child's gap and spacers (26 = 16 + 10; 34 = 80 - 16 - 10 - 20).
        {"straight", 0, 0, {{300, 26, 300, 34, TreeSink::Main}}},
        // Bus: the child's stub (34 up to 26), the bus from the parent's
        // stub end (26 + 20 + 7 = 53) to the child's (34 - 7 = 27), the
        // parent's stub.
        {"bus", 0, 80,
         {{380, 34, 380, 26, TreeSink::Main}, {300, 53, 380, 27, TreeSink::Main}, {300, 26, 300, 53, TreeSink::Main}}},
        // Direct: gap to gap (54 = 80 - 16 - 10).
        {"direct", 1, 80, {{300, 26, 380, 54, TreeSink::Main}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recording rec;
        TreeDisplaySettings s = settings();
        s.direct = c.direct;
        TreeDisplayCore t(&src, &rec, s);
        t.hoffset = 300;
        t.drawlinetochild(nullptr, 0, 0, c.cx, 80, TreeSink::Main);
        EXPECT_EQ(rec.lines, c.want);
        // An unplaced end draws nothing.
        rec.reset();
        t.drawlinetochild(nullptr, 0, 0, TDisplayObject::kUnplaced, 80, TreeSink::Main);
        EXPECT_TRUE(rec.lines.empty());
    }
}

TEST(TreeDisplay, ALeafThatMovesNothingDrawsOnlyItselfAndItsLine)
{
    TableSource src = table({{1, 0}, {2, 1}});
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();
    const int root_sx = t.sx(0);
    // The first build draws both nodes (the root again for its line).
    EXPECT_EQ(std::count(rec.pics.begin(), rec.pics.end(), Pic{root_sx, 0, kStateNotActive}), 2);
    EXPECT_EQ(std::count(rec.pics.begin(), rec.pics.end(), Pic{root_sx, 80, kStateNotActive}), 1);

    // 3 under 2, straight below it: nothing else moves.
    src.add(3, 2);
    rec.reset();
    t.addobj(3);
    EXPECT_TRUE(rec.erased.empty());
    ASSERT_EQ(rec.pics.size(), 1u);
    EXPECT_EQ(rec.pics[0], (Pic{root_sx, 160, kStateNotActive}));
    EXPECT_EQ(rec.lines, (std::vector<Line>{{root_sx, 106, root_sx, 114, TreeSink::Main}}));

    // Nodes keep their places while the rows allow: 4 goes beside 2.
    src.add(4, 1);
    rec.reset();
    t.addobj(4);
    EXPECT_TRUE(rec.erased.empty());
    EXPECT_EQ(rec.pics, (std::vector<Pic>{{root_sx + 80, 80, kStateNotActive}}));
    // Row 2 fills under 2 until 4's child must stand right of it: 4 moves
    // over its child, and only what moved is erased where it was and drawn
    // where it is.
    for (long long id : {5, 6}) {
        src.add(id, 2);
        t.addobj(id);
    }
    std::map<long long, std::pair<int, int>> before;
    for (const auto &l : t.levels())
        for (const TreeNode *n : l)
            before[n->id] = {t.sx(n->x), t.sy(n->y)};
    src.add(7, 4);
    rec.reset();
    t.addobj(7);
    int moved = 0;
    for (const auto &[id, at] : before) {
        const TreeNode *n = t.getobject(id);
        const bool was_erased = std::count(rec.erased.begin(), rec.erased.end(),
                                           std::make_tuple(at.first - 16, at.second - 16, 32, 32)) > 0;
        const bool drawn = std::count(rec.pics.begin(), rec.pics.end(), Pic{t.sx(n->x), t.sy(n->y), kStateNotActive}) > 0;
        if (at != std::make_pair(t.sx(n->x), t.sy(n->y))) {
            ++moved;
            EXPECT_TRUE(was_erased) << id;
            EXPECT_TRUE(drawn) << id;
        } else {
            EXPECT_FALSE(was_erased) << id;
        }
    }
    EXPECT_GE(moved, 1);
    EXPECT_LT(moved, int(before.size()) - 2);
    EXPECT_EQ(t.getobject(4)->x, t.getobject(7)->x);
}

TEST(TreeDisplay, TreeKeepsClearOfTheLeftMarginAndGrowsPast16Bits)
{
    TableSource src = table({{1, 0}});
    // 1,000 children 80 apart: 80,000 pixels, beyond what X sizes hold,
    // half of them left of the root when laid out afresh.
    for (long long id = 2; id < 1002; ++id)
        src.add(id, 1);
    Recording rec;
    TreeDisplaySettings s = settings();
    s.window_width = 200;
    TreeDisplayCore t(&src, &rec, s);
    t.create_display();
    const int margin = s.indent + s.bitmap_width / 2 + 10;
    // More on the right, one at a time.
    for (long long id = 1002; id < 1100; ++id) {
        src.add(id, 1);
        t.addobj(id);
    }
    for (const Pic &p : rec.pics)
        EXPECT_GE(p.x, margin);
    TreeNode *left = t.getobject(2), *right = t.getobject(1099);
    EXPECT_GE(t.sx(left->x), margin);
    EXPECT_LT(t.sx(left->x), margin + 500);
    EXPECT_GT(t.sx(right->x), 65535);
    long long w, h;
    t.extent(&w, &h);
    EXPECT_GT(w, 65535);
    EXPECT_EQ(w, t.sx(right->x) + 16 + s.indent);
    // Whatever was drawn last of each node stands where the node is now.
    rec.reset();
    EXPECT_EQ(t.drawarea(t.sx(right->x) - 40, 60, 80, 40), 1);
    EXPECT_EQ(std::count(rec.pics.begin(), rec.pics.end(), Pic{t.sx(right->x), 80, kStateNotActive}), 1);
    for (const Pic &p : rec.pics)
        EXPECT_LT(std::abs(p.x - t.sx(right->x)), 80 + 32);
}

TEST(TreeDisplay, HiddenNodeLeavesLinesFromItsParentToItsChildren)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 2}, {4, 2}});
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();
    TreeNode *p = t.getobject(1), *h = t.getobject(2);
    h->object_hidden = 1;
    rec.reset();
    t.display(h);
    EXPECT_TRUE(rec.pics.empty());
    EXPECT_TRUE(rec.lines.empty());
    t.drawchildlines(p, h, p->x, p->y, h->x, h->y, TreeSink::Main);
    ASSERT_EQ(rec.lines.size(), 2u);   // direct lines to 3 and to 4
    for (const Line &l : rec.lines) {
        EXPECT_EQ(l.pen, TreeSink::Hidden);
        EXPECT_EQ(l.y1, t.sy(p->y) + 26);
        EXPECT_EQ(l.y2, t.sy(160) - 26);
    }
    // Branch hidden: nothing at all.
    rec.reset();
    h->branch_hidden = 1;
    t.drawchildlines(p, h, p->x, p->y, h->x, h->y, TreeSink::Main);
    EXPECT_TRUE(rec.lines.empty());
}

TEST(TreeDisplay, DeletedObjectsAreRemovedOrKeptByTheirState)
{
    struct Case {
        const char *what;
        int state;
        bool parts;
        bool kept;
        int pattern;   // -1: none drawn
        size_t nodes_left;
    } cases[] = {
        {"plain deletion", TreeSource::Deleted, false, false, -1, 1},
        {"children all parts", TreeSource::DeletedWithCreChildren, true, true, -1, 5},
        {"while active", TreeSource::DeletedWhileActive, false, true, kStateDeletedWhileActive, 5},
        {"with heap children", TreeSource::DeletedWithCreChildren, false, true, kStateDeletedWithChildren, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TableSource src = table({{1, 0}, {2, 1}, {3, 2}});
        src.add(4, 3);   // a three-level branch under 2
        src.add(5, 4);
        Recording rec;
        TreeDisplayCore t(&src, &rec, settings());
        t.create_display();
        src.objs[2].state = c.state;
        src.objs[2].parts = c.parts;
        if (c.state == TreeSource::Deleted) {
            // Its branch goes first, as the program deletes children first.
            for (long long id : {5, 4, 3}) {
                src.objs[id].state = TreeSource::Deleted;
                t.remobj(id);
            }
        }
        rec.reset();
        t.remobj(2);
        EXPECT_EQ(t.getobject(2) != nullptr, c.kept);
        EXPECT_EQ(t.node_count(), c.nodes_left);
        if (c.pattern >= 0) {
            EXPECT_EQ(std::count_if(rec.pics.begin(), rec.pics.end(), [&](const Pic &p) { return p.state == c.pattern; }), 1);
        }
        if (!c.kept) {
            EXPECT_FALSE(rec.erased.empty());
        }
    }
    // Children that are parts go with their object when it has none left of
    // the heap: the whole branch is removed, with its lines.
    TableSource src = table({{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();
    src.objs[2].state = TreeSource::Deleted;
    src.objs[2].parts = true;
    rec.reset();
    t.remobj(2);
    EXPECT_EQ(t.node_count(), 1u);
    EXPECT_EQ(rec.erased.size(), 3u);
    EXPECT_GE(std::count_if(rec.lines.begin(), rec.lines.end(), [](const Line &l) { return l.pen == TreeSink::Erase; }), 3);
}

TEST(TreeDisplay, ReparentingMovesTheBranchAndRefusesLoops)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 4}});
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings(1));
    t.create_display();
    TreeNode *n3 = t.getobject(3), *n4 = t.getobject(4), *n5 = t.getobject(5), *n2 = t.getobject(2);
    src.objs[4].parent[1] = 3;
    t.change_parent(2, 3, 4);
    EXPECT_TRUE(n2->children.empty());
    ASSERT_EQ(n3->children.size(), 1u);
    EXPECT_EQ(n3->children[0], n4);
    EXPECT_EQ(n4->level, 2);
    EXPECT_EQ(n5->level, 3);
    EXPECT_EQ(n4->visual_parent, n3);
    EXPECT_EQ(n4->x, n3->x);
    EXPECT_EQ(n5->y, 240);
    EXPECT_TRUE(t.faults.empty());

    struct Case {
        long long oldp, newp, obj;
        const char *fault;
    } cases[] = {
        {3, 4, 4, "treedisp:2034: reparent to self (4)"},
        {1, 5, 3, "treedisp:2044: new parent (5 Obj_5) does not have any reference children"},
        // Under its own branch (3 holds 4, which holds 5): a loop, refused.
        {1, 5, 3, "treedisp:2034: reparent into own branch (3)"},
        {1, 3, 77, "treedisp:2049: Re-parent obj not found"},
        {1, 5000, 3, "treedisp:2055: New parent not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        t.faults.clear();
        t.change_parent(c.oldp, c.newp, c.obj);
        EXPECT_NE(std::find(t.faults.begin(), t.faults.end(), c.fault), t.faults.end());
    }
    // The refused moves changed nothing.
    EXPECT_EQ(n3->children[0], n4);
    EXPECT_EQ(n4->children[0], n5);
    EXPECT_EQ(n4->level, 2);
}

TEST(TreeDisplay, NeighboursAreTheNearestVisibleNodesOnTheRow)
{
    TableSource src = fan({2, 3, 4});
    Shown shown(src, settings());
    TreeDisplayCore &t = shown.t;
    TreeNode *a = t.getobject(2), *b = t.getobject(3), *c = t.getobject(4);
    EXPECT_EQ(t.righthand_neighbour(a), b);
    EXPECT_EQ(t.righthand_neighbour(c), nullptr);
    EXPECT_EQ(t.lefthand_neighbour(c), b);
    EXPECT_EQ(t.lefthand_neighbour(a), nullptr);
    EXPECT_EQ(t.lefthand_neighbour(t.getroot()), nullptr);
    b->object_hidden = 1;
    EXPECT_EQ(t.righthand_neighbour(a), c);
    EXPECT_EQ(t.lefthand_neighbour(c), a);
    EXPECT_EQ(t.righthand_neighbour(b), nullptr);   // a hidden node has none
    EXPECT_EQ(t.rightmost_object(), c);
    c->object_hidden = 1;
    EXPECT_EQ(t.rightmost_object(), t.getroot());
}

TEST(TreeDisplay, ReferenceLineHitTest)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 1}});
    struct Case {
        const char *what;
        int bitmap_h, qx, qy;
        int want;   // 0 none, 1 the "to" line, 2 the "from" line
    } cases[] = {
        // Node at (0, 0), other at (160, 160): the "to" line runs from
        // (16, 10) to (144, 170), y = 90 at x = 80; the "from" line from
        // (16, -10) to (144, 150), y = 70 at x = 80.
        {"5 below the to line", 32, 80, 85, 1},
        {"6 below", 32, 80, 84, 0},
        {"on the from line", 32, 80, 70, 2},
        {"outside the box", 32, 10, 2, 0},
        // Pictures 6 high: the lines 4 apart (82 and 78 at x = 80).
        {"equal distance", 6, 80, 80, 2},
        {"nearer the to line", 6, 80, 81, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recording rec;
        TreeDisplaySettings s = settings();
        s.bitmap_height = c.bitmap_h;
        TreeDisplayCore t(&src, &rec, s);
        t.create_display();
        TreeNode *n = t.getobject(2), *o = t.getobject(3);
        n->x = 0, n->y = 0, o->x = 160, o->y = 160;
        t.hoffset = 0;
        t.create_references(n, {{3, false}, {3, true}});
        const TreeNode::Reference *r = t.xy_on_ref_line(n, c.qx, c.qy);
        if (c.want == 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->from, c.want == 2);
        }
    }
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();
    TreeNode *n = t.getobject(2);
    n->x = -100, n->y = -50;
    int a, b, cc, d;
    t.limits_of_ref_lines(n, &a, &b, &cc, &d);
    EXPECT_EQ(std::make_tuple(a, b, cc, d), std::make_tuple(-100, -50, 0, 0));
}

TEST(TreeDisplay, ReferenceLinesFollowTheirNodes)
{
    TableSource src = fan({2, 3, 4});
    Shown shown(src, settings());
    TreeDisplayCore &t = shown.t;
    Recording &rec = shown.rec;
    TreeNode *n2 = t.getobject(2);
    rec.reset();
    t.create_references(n2, {{3, true}, {4, true}});
    t.create_references(n2, {{3, true}, {99, true}});
    EXPECT_EQ(t.faults.back(), "treedisp:2243: referenced object not found");
    EXPECT_EQ(std::count(t.from_nodes().begin(), t.from_nodes().end(), n2), 3);
    EXPECT_EQ(std::count_if(rec.lines.begin(), rec.lines.end(), [](const Line &l) { return l.pen == TreeSink::RefFrom; }), 2 + 3);

    // 3 is deleted: both its lines go, 2 stays for its line to 4.
    src.objs[3].state = TreeSource::Deleted;
    rec.reset();
    t.remobj(3);
    EXPECT_EQ(std::count(t.from_nodes().begin(), t.from_nodes().end(), n2), 1);
    ASSERT_EQ(n2->references.size(), 1u);
    EXPECT_EQ(n2->references[0].other, t.getobject(4));
    EXPECT_GE(std::count_if(rec.lines.begin(), rec.lines.end(), [](const Line &l) { return l.pen == TreeSink::Erase; }), 2);

    // Clearing: erased, gone from the nodes and from later paints.
    t.reset_references(1);
    EXPECT_TRUE(n2->references.empty());
    EXPECT_TRUE(t.from_nodes().empty());
    rec.reset();
    t.drawarea(0, 0, 2000, 2000);
    EXPECT_EQ(std::count_if(rec.lines.begin(), rec.lines.end(), [](const Line &l) { return l.pen == TreeSink::RefFrom; }), 0);
}

TEST(TreeDisplay, MarkedAndClearedTrees)
{
    TableSource src = table({{1, 0}, {2, 1}});
    Recording rec;
    TreeDisplayCore t(&src, &rec, settings());
    t.create_display();
    rec.reset();
    t.mark_object(2);
    t.mark_object(42);   // no node: nothing
    ASSERT_EQ(rec.pics.size(), 1u);
    EXPECT_EQ(rec.pics[0].state, kStateMarked);
    t.clear();
    EXPECT_EQ(t.getroot(), nullptr);
    EXPECT_EQ(t.tree_empty, 1);
    // The next object starts the tree again, centred in the window.
    src.add(7, 0);
    t.addobj(7);
    EXPECT_EQ(t.getroot(), t.getobject(7));
    EXPECT_EQ(t.sx(t.getroot()->x), 300);
}
}  // namespace

namespace {

TEST(TreeDisplay, HidingObjectsAndBranches)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 4}});
    Shown shown(src, settings());
    TreeDisplayCore &t = shown.t;
    Recording &rec = shown.rec;
    TreeNode *n2 = t.getobject(2), *n3 = t.getobject(3), *n4 = t.getobject(4), *n5 = t.getobject(5);
    EXPECT_EQ(t.getobjectat(t.sx(n3->x) + 10, t.sy(n3->y) - 10), n3);
    EXPECT_EQ(t.getobjectat(t.sx(n3->x) + 30, t.sy(n3->y)), nullptr);

    // A hide the engine refuses leaves the node shown, where it was.
    const int x3 = n3->x, y3 = n3->y;
    rec.reset();
    EXPECT_FALSE(t.request_hide(n3, false));
    EXPECT_TRUE(n3->not_hidden());
    EXPECT_EQ(std::make_pair(n3->x, n3->y), std::make_pair(x3, y3));
    EXPECT_TRUE(rec.erased.empty());
    EXPECT_EQ(t.getobjectat(t.sx(x3), t.sy(y3)), n3);
    // Taken: hidden, off the rows, no longer drawn, nor found by the pointer.
    EXPECT_TRUE(t.request_hide(n3, true));
    EXPECT_TRUE(n3->hidden());
    EXPECT_EQ(n3->y, -80);
    EXPECT_EQ(std::count(rec.pics.begin(), rec.pics.end(), Pic{t.sx(n3->x), t.sy(n3->y), kStateNotActive}), 0);
    EXPECT_EQ(t.getobjectat(t.sx(x3), t.sy(y3)), nullptr);

    // A branch hidden at 2 hides 4 and 5; one hidden further down at 4
    // stays hidden when 2's is revealed.
    t.hide_branch(n4);
    t.hide_branch(n2);
    EXPECT_TRUE(n4->branch_hidden && n5->branch_hidden);
    t.reveal_branch(n2);
    EXPECT_FALSE(n4->branch_hidden);
    EXPECT_TRUE(n4->branch_hidden_here && n5->branch_hidden);
    EXPECT_EQ(n4->old_x, TDisplayObject::kUnplaced);   // drawn again on the next pass
    t.reveal_branch(n4);
    EXPECT_FALSE(n5->branch_hidden);
    t.reveal_object(n3);
    t.redraw(0);
    EXPECT_TRUE(n3->not_hidden());
    EXPECT_EQ(n3->y, 80);
}

// What a sink's drawing leaves on the screen, as far as the tree's rules
// draw it: the pictures by centre (an erase takes those inside it) and
// the line pieces (the erase pen takes back the same piece).
class Screen : public TreeSink {
public:
    std::map<std::pair<int, int>, int> pics;
    std::set<std::tuple<int, int, int, int, int>> lines;
    void line(int x1, int y1, int x2, int y2, Pen pen) override
    {
        if (pen == Erase)
            lines.erase({x1, y1, x2, y2, int(Main)}), lines.erase({x1, y1, x2, y2, int(Hidden)}),
                lines.erase({x1, y1, x2, y2, int(RefFrom)}), lines.erase({x1, y1, x2, y2, int(RefTo)});
        else
            lines.insert({x1, y1, x2, y2, int(pen)});
    }
    void bitmap(int x, int y, int state) override { pics[{x, y}] = state; }
    void erase(int x, int y, int w, int h) override
    {
        auto inside = [&](int px, int py) { return px >= x && px <= x + w && py >= y && py <= y + h; };
        for (auto it = lines.begin(); it != lines.end();)
            if (inside(std::get<0>(*it), std::get<1>(*it)) && inside(std::get<2>(*it), std::get<3>(*it)))
                it = lines.erase(it);
            else
                ++it;
        for (auto it = pics.begin(); it != pics.end();)
            if (it->first.first >= x && it->first.first < x + w && it->first.second >= y &&
                it->first.second < y + h)
                it = pics.erase(it);
            else
                ++it;
    }
};

std::map<long long, std::pair<int, int>> places(const TreeDisplayCore &t)
{
    std::map<long long, std::pair<int, int>> out;
    for (const auto &l : t.levels())
        for (const TreeNode *n : l)
            out[n->id] = {n->x == TDisplayObject::kUnplaced ? n->x : t.sx(n->x),
                          n->y == TDisplayObject::kUnplaced ? n->y : t.sy(n->y)};
    return out;
}

// Creations laid out once per run give every node the place, and the
// screen the pictures and lines, that laying out after each one gives;
// nothing of a run is left unplaced or undrawn, and a node deleted before
// its run is laid out never shows.
TEST(TreeDisplay, ARunOfCreationsIsLaidOutOnceAsEachWouldBe)
{
    TableSource one = table({{1, 0}}), run = table({{1, 0}});
    Screen each, batched;
    TreeDisplaySettings s = settings();
    TreeDisplayCore a(&one, &each, s), b(&run, &batched, s);
    a.create_display();
    b.create_display();
    unsigned long long seed = 12345;
    int shifted = 0;   // runs that moved the whole tree sideways
    for (long long id = 2; id <= 1500;) {
        for (int k = 0; k < 50 && id <= 1500; ++k, ++id) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const long long span = std::min<long long>(id - 1, 60);
            const long long parent = std::max(1ll, id - 1 - (long long)((seed >> 33) % (unsigned long long)span));
            one.add(id, parent);
            run.add(id, parent);
            a.addobj(id);
            b.add_unlaid(id);
        }
        ASSERT_TRUE(b.layout_pending());
        const int hoffset = b.hoffset;
        ASSERT_EQ(b.getobject(id - 1), nullptr);
        b.lay_out_added();
        ASSERT_FALSE(b.layout_pending());
        ASSERT_EQ(places(b), places(a)) << "after object " << id - 1;
        ASSERT_EQ(b.hoffset, a.hoffset);
        shifted += b.hoffset != hoffset;
        // On the screen: what painting the whole tree afresh shows.
        Screen fresh;
        long long w, h;
        b.extent(&w, &h);
        b.set_sink(&fresh);
        b.drawarea(0, 0, int(w), int(h));
        b.set_sink(&batched);
        ASSERT_EQ(batched.pics, fresh.pics) << "after object " << id - 1;
        ASSERT_EQ(batched.lines, fresh.lines) << "after object " << id - 1;
    }
    EXPECT_EQ(b.node_count(), 1500u);
    EXPECT_GT(shifted, 0);

    // Made and deleted within one run: gone before it was ever placed.
    run.add(2000, 1500);
    run.add(2001, 1500);
    b.add_unlaid(2000);
    b.add_unlaid(2001);
    run.objs[2000].state = TreeSource::Deleted;
    b.remobj(2000);
    EXPECT_FALSE(b.layout_pending());
    EXPECT_EQ(b.getobject(2000), nullptr);
    const TreeNode *n = b.getobject(2001);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(batched.pics.count({b.sx(n->x), b.sy(n->y)}), 1u);
}

// Runs that re-place only the lowest subtree a creation changes, and
// every node the layout before moved, give every node the place a layout
// after each creation gives: trees of several shapes (new objects under
// recent ones, under any earlier one, in long chains), both kinds.
TEST(TreeDisplay, RunsLaidOutFromTheChangedSubtreesPlaceAsAWholeWalk)
{
    struct Shape {
        int objects, batch, span, kind;
    };
    for (const Shape sh : {Shape{3000, 100, 200, 0}, Shape{2000, 100, 200, 1}, Shape{1500, 37, 1500, 0},
                           Shape{1200, 64, 3, 0}, Shape{1500, 100, 12, 1}}) {
        TableSource one = table({{1, 0}}), run = table({{1, 0}});
        Recording each, batched;
        TreeDisplaySettings s = settings(sh.kind);
        s.deltax = 40, s.deltay = 40, s.recentre_threshold = 40;
        TreeDisplayCore a(&one, &each, s), b(&run, &batched, s);
        a.create_display();
        b.create_display();
        unsigned long long seed = 4242 + sh.span;
        for (long long id = 2; id <= sh.objects;) {
            for (int k = 0; k < sh.batch && id <= sh.objects; ++k, ++id) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const long long span = std::min<long long>(id - 1, sh.span);
                const long long parent = std::max(1ll, id - 1 - (long long)((seed >> 33) % (unsigned long long)span));
                one.add(id, parent);
                run.add(id, parent);
                a.addobj(id);
                b.add_unlaid(id);
            }
            b.lay_out_added();
            ASSERT_EQ(places(b), places(a)) << "after object " << id - 1 << " (span " << sh.span << ")";
            ASSERT_EQ(b.hoffset, a.hoffset) << "after object " << id - 1 << " (span " << sh.span << ")";
        }
    }
}

// The same with objects of a hidden class among them, whose children take
// their place on their row: each node where laying out after each
// creation puts it.
TEST(TreeDisplay, ARunWithHiddenObjectsIsLaidOutAsEachWouldBe)
{
    TableSource one = table({{1, 0}}), run = table({{1, 0}});
    Recording each, batched;
    TreeDisplayCore a(&one, &each, settings()), b(&run, &batched, settings());
    for (TreeDisplayCore *t : {&a, &b})
        t->on_new_node = [](TreeNode *n) { n->class_hidden = n->id % 23 == 0; };
    a.create_display();
    b.create_display();
    for (long long id = 2; id <= 1200;) {
        for (int k = 0; k < 40 && id <= 1200; ++k, ++id) {
            const long long parent = std::max(1ll, id - 1 - (id * 7919) % 50);
            one.add(id, parent);
            run.add(id, parent);
            a.addobj(id);
            b.add_unlaid(id);
        }
        b.lay_out_added();
        ASSERT_EQ(places(b), places(a)) << "after object " << id - 1;
        ASSERT_EQ(b.hoffset, a.hoffset);
    }
}

// Runs of creations between the program's other changes (deletions, new
// reference parents, hidden objects and branches, fresh layouts): what a
// run takes again from the runs before still puts every node where laying
// out after each change puts it.
TEST(TreeDisplay, RunsBetweenOtherChangesAreLaidOutAsEachWouldBe)
{
    TableSource one = table({{1, 0}}), run = table({{1, 0}});
    Recording each, batched;
    TreeDisplayCore a(&one, &each, settings(1)), b(&run, &batched, settings(1));
    a.create_display();
    b.create_display();
    unsigned long long seed = 99;
    auto next = [&](long long n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (long long)((seed >> 33) % (unsigned long long)n);
    };
    std::vector<long long> live = {1};
    long long id = 2;
    for (int step = 0; step < 120; ++step) {
        const int what = step < 10 ? 0 : int(next(6));
        const long long pick = live[size_t(next((long long)live.size()))];
        std::string did;
        if (what <= 1) {
            for (int k = 0; k < 30; ++k, ++id) {
                const long long parent = live[live.size() - 1 - size_t(next(std::min<long long>(40, (long long)live.size())))];
                one.add(id, parent);
                run.add(id, parent);
                a.addobj(id);
                b.add_unlaid(id);
                live.push_back(id);
            }
            b.lay_out_added();
            did = "creations";
        } else if (what == 2 && pick != 1) {
            one.objs[pick].state = run.objs[pick].state = TreeSource::Deleted;
            a.remobj(pick);
            b.remobj(pick);
            live.erase(std::find(live.begin(), live.end(), pick));
            did = "deletion of " + std::to_string(pick);
        } else if (what == 3 && pick != 1) {
            const long long to = live[size_t(next((long long)live.size()))];
            const long long from = one.objs[pick].parent[1];
            one.objs[pick].parent[1] = run.objs[pick].parent[1] = to;
            a.change_parent(from, to, pick);
            b.change_parent(from, to, pick);
            did = "new parent of " + std::to_string(pick);
        } else if (what == 4) {
            TreeNode *na = a.getobject(pick), *nb = b.getobject(pick);
            if (na->object_hidden) {
                a.reveal_object(na), b.reveal_object(nb);
                a.redraw(0), b.redraw(0);
            } else {
                a.request_hide(na, true), b.request_hide(nb, true);
            }
            did = "hiding of " + std::to_string(pick);
        } else if (what == 5) {
            TreeNode *na = a.getobject(pick), *nb = b.getobject(pick);
            if (na->branch_hidden_here)
                a.reveal_branch(na), b.reveal_branch(nb);
            else
                a.hide_branch(na), b.hide_branch(nb);
            a.redraw(0), b.redraw(0);
            did = "branch of " + std::to_string(pick);
        }
        ASSERT_EQ(places(b), places(a)) << "step " << step << ": " << did;
        ASSERT_EQ(b.hoffset, a.hoffset) << "step " << step;
    }
    EXPECT_GT(b.node_count(), 1000u);
    EXPECT_EQ(b.faults, a.faults);
}

}  // namespace
