// Tree node layout: rows kept deltax apart, parents recentred within a
// threshold, positions snapped to half the spacing, hidden nodes giving
// their row to their children.
#include <gtest/gtest.h>

#include <navdisplay/treenode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Forest {
    std::vector<std::unique_ptr<TDisplayObject>> nodes;
    TDisplayObject *make(TDisplayObject *parent = nullptr, int deltax = 40, int threshold = 40)
    {
        TreeSettings s;
        s.deltax = deltax;
        s.recentre_threshold = threshold;
        nodes.push_back(std::make_unique<TDisplayObject>(s));
        if (parent)
            parent->add_child(nodes.back().get());
        return nodes.back().get();
    }
};

TEST(TreeNode, FreshLayoutSpreadsChildrenAroundTheRoot)
{
    Forest f;
    TDisplayObject *root = f.make();
    TDisplayObject *a = f.make(root), *b = f.make(root), *c = f.make(root);
    TDisplayObject::layout(root, 3, 0);
    EXPECT_EQ(a->x, -40);
    EXPECT_EQ(b->x, 0);
    EXPECT_EQ(c->x, 40);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->y, 0);
    EXPECT_EQ(a->y, 40);
    // A later node on row 1 keeps 40 from the last one placed there.
    std::vector<long> rows = {0, 40};
    TDisplayObject::Extremes out;
    TDisplayObject *late = f.make();
    EXPECT_EQ(late->position_mrk3(rows, -100, 1, out, 0), 80);
    EXPECT_EQ(root->depth_of_tree(), 1);
}

TEST(TreeNode, KeepFlagKeepsOldPlaceOnlyWithRoom)
{
    Forest f;
    TDisplayObject *leaf = f.make();
    TDisplayObject::Extremes out;
    struct Case {
        long prev;
        int old_x, keep, want;
    } cases[] = {
        {0, 100, 1, 100},                          // room: old place kept
        {80, 100, 1, 120},                         // 100 - 40 < 80: computed place
        {0, 100, 0, 40},                           // fresh layout: computed place
        {0, TDisplayObject::kUnplaced, 1, 40},     // never placed
    };
    for (const Case &c : cases) {
        std::vector<long> rows = {c.prev};
        leaf->old_x = c.old_x;
        EXPECT_EQ(leaf->position_mrk3(rows, 0, 0, out, c.keep), c.want) << c.prev << " " << c.old_x;
    }
}

TEST(TreeNode, RecentringAndSnapping)
{
    Forest f;
    TDisplayObject *n40 = f.make(nullptr, 40, 40), *n60 = f.make(nullptr, 40, 60);
    EXPECT_EQ(n40->recentre_mrk3(150, 300, 100, 0), 200);
    EXPECT_EQ(n60->recentre_mrk3(150, 300, 100, 0), 150);
    EXPECT_EQ(n40->recentre_mrk3(230, 300, 100, 0), 230);   // within the threshold on the right
    EXPECT_EQ(n40->recentre_mrk3(250, 300, 100, 0), 200);
    EXPECT_EQ(n40->recentre_mrk3(500, 300, 100, 0), 200);   // clamped, then centred
    struct {
        int in, out;
    } snaps[] = {{45, 20}, {-45, -60}, {60, 40}, {-60, -80}};
    for (auto &s : snaps)
        EXPECT_EQ(n40->quantizex(s.in), s.out) << s.in;
}

TEST(TreeNode, HiddenNodesAndBranches)
{
    Forest f;
    // A hidden child's own children take its place on its row.
    TDisplayObject *root = f.make();
    TDisplayObject *h = f.make(root), *v = f.make(root);
    TDisplayObject *g1 = f.make(h), *g2 = f.make(h);
    h->object_hidden = 1;
    EXPECT_EQ(root->virtual_children(), 3);
    TDisplayObject::layout(root, 3, 0);
    EXPECT_EQ(h->y, -40);
    EXPECT_EQ(g1->y, 40);
    EXPECT_EQ(g2->y, 40);
    EXPECT_EQ(v->y, 40);
    EXPECT_LT(g1->x, g2->x);
    EXPECT_LT(g2->x, v->x);
    // A hidden node among several siblings asked for a negative place
    // takes its leftmost child's x.
    EXPECT_EQ(h->x, g1->x);

    // A hidden branch counts no virtual children and lays out as a leaf.
    root->branch_hidden_here = 1;
    EXPECT_EQ(root->virtual_children(), 0);
    EXPECT_TRUE(root->hidden());
    root->clear_hiding();
    EXPECT_FALSE(root->hidden());
    h->unconstructed = 1;
    h->object_hidden = 0;
    h->clear_hiding();
    EXPECT_TRUE(h->hidden());   // the third flag stays

    // Removing a node that is not a child changes nothing.
    size_t before = root->children.size();
    root->removechild(g1);
    EXPECT_EQ(root->children.size(), before);
    root->removechild(v);
    EXPECT_EQ(root->children.size(), before - 1);
}

// A run of kept layouts: a layout that follows one change walks only the
// changed node's ancestors and what their new places push aside, and puts
// every node where a walk over the whole tree puts it.
TEST(TreeNode, ARunOfKeptLayoutsWalksOnlyWhatChanged)
{
    // Two copies of one tree: one laid out walking everything, the other
    // through the run.
    Forest whole, run;
    std::vector<TDisplayObject *> a{whole.make()}, b{run.make()};
    auto grow = [&](size_t parent) {
        a.push_back(whole.make(a[parent]));
        b.push_back(run.make(b[parent]));
    };
    for (size_t i = 1; i < 400; ++i)
        grow((i * 7919) % i);   // an earlier node, spread over the tree
    auto heights = [&] {
        for (size_t i = b.size(); i-- > 0;) {
            b[i]->layout_height = 0;
            for (TDisplayObject *c : b[i]->children)
                b[i]->layout_height = std::max(b[i]->layout_height, c->layout_height + 1);
        }
    };
    TDisplayObject::Reuse reuse;
    auto lay_out = [&](std::vector<TDisplayObject *> &nodes, TDisplayObject::Reuse *r) {
        std::vector<long> rows(64, TDisplayObject::kRowEmpty);
        TDisplayObject::Extremes out;
        nodes[0]->position_mrk3(rows, nodes[0]->x, 0, out, 1, r);
        for (TDisplayObject *n : nodes)
            n->old_x = n->x, n->old_y = n->y;
        return std::make_pair(out.min_x, out.max_x);
    };
    auto same_places = [&] {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i]->x != b[i]->x || a[i]->y != b[i]->y)
                return false;
        return true;
    };
    heights();
    EXPECT_EQ(lay_out(a, nullptr), lay_out(b, &reuse));
    EXPECT_EQ(reuse.placed.size(), b.size());   // the first walks it all
    // The next walks again what moved in the first (all of it, from
    // nowhere), the one after nothing.
    reuse.placed.clear();
    EXPECT_EQ(lay_out(a, nullptr), lay_out(b, &reuse));
    reuse.placed.clear();
    EXPECT_EQ(lay_out(a, nullptr), lay_out(b, &reuse));
    EXPECT_TRUE(reuse.placed.empty());
    ASSERT_TRUE(same_places());

    // Leaves added one by one, each laid out in its turn.
    size_t walked = 0, layouts = 0;
    for (size_t i = 0; i < 60; ++i) {
        grow(b.size() - 1 - (i * 31) % 200);
        for (TDisplayObject *n = b.back()->parent(); n; n = n->parent())
            n->forget_placing();
        heights();
        reuse.placed.clear();
        ASSERT_EQ(lay_out(a, nullptr), lay_out(b, &reuse)) << i;
        ASSERT_TRUE(same_places()) << "after leaf " << i;
        walked += reuse.placed.size(), ++layouts;
    }
    EXPECT_LT(walked / layouts, b.size() / 4);

    // A node hidden within the run (its ancestors told) is walked again.
    a[5]->object_hidden = b[5]->object_hidden = 1;
    for (TDisplayObject *n = b[5]; n; n = n->parent())
        n->forget_placing();
    reuse.placed.clear();
    EXPECT_EQ(lay_out(a, nullptr), lay_out(b, &reuse));
    EXPECT_TRUE(same_places());
}

}  // namespace
