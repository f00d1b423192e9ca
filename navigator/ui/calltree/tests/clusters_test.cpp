// The places of the clusters on the ellipse, the directions of the arrows
// between them and the nodes' arrow and call-name bookkeeping.
// gtest first: the X headers the canvas pulls in define None.
#include <gtest/gtest.h>

#include <navcalltree/clusterdisplay.h>
#include <navcalltree/clusterobj.h>

namespace {

struct Place {
    int x, y;
};

// Radius 100 (the profile's default); the canvas of a 320 x 400 view starts
// with its centre at (160, 200).
TEST(ClusterEllipse, PlacesAndCentreForOneToFourClusters)
{
    struct Case {
        int n;
        std::vector<Place> places;
        int cx, cy;
        int rightmost, lowest;
    } cases[] = {
        {1, {{-199, 0}}, 249, 200, -1, -1},
        {2, {{200, 0}, {-199, 0}}, 249, 200, 0, -1},
        {3, {{200, 0}, {-99, 86}, {-100, -86}}, 150, 136, 0, 1},
        {4, {{200, 0}, {0, 99}, {-199, 0}, {0, -99}}, 249, 149, 0, 1},
    };
    for (const Case &c : cases) {
        EllipseLayout l = ellipse_layout(c.n, 100, 160, 200);
        ASSERT_EQ(l.places.size(), c.places.size()) << c.n;
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(l.places[i].x, c.places[i].x) << c.n << " clusters, node " << i;
            EXPECT_EQ(l.places[i].y, c.places[i].y) << c.n << " clusters, node " << i;
        }
        EXPECT_EQ(l.cx, c.cx) << c.n;
        EXPECT_EQ(l.cy, c.cy) << c.n;
        EXPECT_EQ(l.rightmost, c.rightmost) << c.n;
        EXPECT_EQ(l.lowest, c.lowest) << c.n;
    }
    // No cluster: nothing placed, the centre stays.
    EllipseLayout none = ellipse_layout(0, 100, 160, 200);
    EXPECT_TRUE(none.places.empty());
    EXPECT_EQ(none.cx, 160);
    EXPECT_EQ(none.cy, 200);
    // The radius scales the ellipse: 60 puts the first node at (120, 0).
    EXPECT_EQ(ellipse_layout(4, 60, 0, 0).places[0].x, 120);
    EXPECT_EQ(ellipse_layout(4, 60, 0, 0).cx, 50 + 119);
}

TEST(ClusterArrows, DirectionsInSixteenthsOfATurn)
{
    struct Case {
        int x2, y2, d;
    } cases[] = {
        {10, 0, 0},  {10, 10, 2},  {0, 10, 4},   {-10, 10, 6},  {-10, 0, 8},
        {-10, -10, 10}, {0, -10, 12}, {10, -10, 14}, {10, -1, 16}, {10, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arrow_direction(0, 0, c.x2, c.y2), c.d) << c.x2 << "," << c.y2;
}

TEST(ClusterNode, ArrowEndsAreCountedAndDrawnOnceAndErasedAtZero)
{
    ClusterDisplayObject n(Sp<ApdCluster>(0x1c, APD_CLUSTER), "Tools");
    // Two calls in the same direction share one drawn end.
    EXPECT_TRUE(n.addoutarrow(3));
    EXPECT_FALSE(n.addoutarrow(3));
    EXPECT_TRUE(n.addinarrow(11));
    EXPECT_EQ(n.arrows(), 3);
    // The first return keeps it, the second erases it.
    EXPECT_FALSE(n.deloutarrow(3));
    EXPECT_TRUE(n.deloutarrow(3));
    EXPECT_EQ(n.out_arrows[3], 0);
    // Taking away from an empty direction leaves 0 (and erases again).
    EXPECT_TRUE(n.deloutarrow(3));
    EXPECT_EQ(n.out_arrows[3], 0);
    // Into and out of the cluster have counts of their own.
    EXPECT_TRUE(n.addintocluster());
    EXPECT_FALSE(n.addintocluster());
    EXPECT_TRUE(n.addoutofcluster());
    EXPECT_FALSE(n.delintocluster());
    EXPECT_TRUE(n.delintocluster());
    EXPECT_TRUE(n.delintocluster());
    EXPECT_EQ(n.into_cluster, 0);
    EXPECT_EQ(n.arrows(), 2);   // the in-arrow and the call out of every cluster
    // Directions outside 0-16 are kept at the ends rather than written
    // past the counters.
    EXPECT_TRUE(n.addoutarrow(40));
    EXPECT_EQ(n.out_arrows[16], 1);
    // reset: no calls, not active, no arrows; name and id stay.
    n.active = 1;
    n.call_names.push_back({7, "draw"});
    n.reset();
    EXPECT_EQ(n.arrows(), 0);
    EXPECT_EQ(n.active, 0);
    EXPECT_TRUE(n.call_names.empty());
    EXPECT_EQ(n.state(), ClusterDisplayObject::NotActive);
    EXPECT_EQ(n.name, "Tools");
}

TEST(ClusterNode, SearchKeyMatchesTheWholeId)
{
    ClusterDisplayObject drawn(Sp<ApdCluster>(0x100000001LL, APD_CLUSTER), "A");
    ClusterDisplayObject key(0x100000001LL), low(0x1LL);
    EXPECT_TRUE(key.isEqual(&drawn));
    EXPECT_EQ(key.hash(), drawn.hash());
    EXPECT_EQ(low.hash(), drawn.hash());   // the same low 32 bits...
    EXPECT_FALSE(low.isEqual(&drawn));     // ...but another cluster
    EXPECT_EQ(drawn.clusterID(), 0x100000001LL);
}

TEST(ClusterNode, CallNamesFormAStaircaseOfSixSteps)
{
    ClusterDisplayObject n(Sp<ApdCluster>(0x1c, APD_CLUSTER), "Tools");
    int hh = n.half_bitmap_height;
    ASSERT_GT(hh, 0);
    for (int i = 0; i < 7; ++i) {
        WindowPlace p = n.message_place(i, 100, 200);
        int k = i < 5 ? i : 5;
        EXPECT_EQ(p.x, 100 + 4 * k) << i;
        EXPECT_EQ(p.y, 200 + hh + 6 + 4 * k) << i;
    }
    // The name above the picture: 15 left of its left edge, its foot 4
    // above its top; a topmost cluster's name (picture centre 50 from the
    // canvas's top) stays on the canvas.
    WindowPlace name = n.name_place(100, 200, 54, 42, 14);
    EXPECT_EQ(name.x, 100 - 27 - 15);
    EXPECT_EQ(name.y, 200 - 21 - 4 - 14);
    EXPECT_GE(n.name_place(50, 50, 54, 42, 14).y, 0);
}

}  // namespace
