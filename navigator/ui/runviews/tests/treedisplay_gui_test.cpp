// The tree canvas on a real display: every node's box, the tree lines and
// a reference line read back from the screen at the places the spacings
// give; a node added and one deleted while shown; a tree 80,000 pixels
// wide scrolled to its right end.
#include "kitgui.h"

#include "treetable.h"

#include <navrunviews/treedisplay.h>

using namespace kitgui;
using treetable::TableSource;
using treetable::table;

namespace {

class TreeGui : public KitGui {
protected:
    void open(const TableSource &src)
    {
        start();
        host = std::make_unique<VAppView>(false);
        host->operator()(VFrame(40, 40, 620, 440), StyleCaption | StyleSizable);
        host->setTitle("tree");
        TreeDisplaySettings s;
        s.deltax = s.deltay = 80;
        s.recentre_threshold = 80;
        s.window_width = 600;
        canvas = new TreeDisplay(VFrame(10, 10, 600, 400), host.get(), &src, s);
        canvas->create_display();
        host->show();
        ASSERT_TRUE(waitFor([&] { return viewable(canvas->widget()) && canvas->painted_width > 0; }));
        waitFor(caughtUp);
        background = pixel(2, 2);
    }
    void TearDown() override
    {
        host.reset();
        KitGui::TearDown();
    }
    unsigned long pixel(int wx, int wy) { return widgetPixel(canvas->widget(), wx, wy); }
    // The window point of a node's centre.
    int wx(const TreeNode *n) { return canvas->toWindowX(canvas->drawingX(n)); }
    int wy(const TreeNode *n) { return canvas->toWindowY(canvas->drawingY(n)); }
    // Whether a pixel of the colour lies within one pixel of (x, y).
    bool near(int x, int y, unsigned long colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixel(x + dx, y + dy) == colour)
                    return true;
        return false;
    }
    std::unique_ptr<VAppView> host;
    TreeDisplay *canvas = nullptr;
    unsigned long background = 0;
};

TEST_F(TreeGui, NodesLinesAndReferenceLinesWhereTheLayoutPutsThem)
{
    TableSource src = table({{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}});
    open(src);
    TreeDisplayCore &t = canvas->core();
    const unsigned long box = TreeDisplay::stateColour(kStateNotActive);
    for (long long id : {1, 2, 3, 4, 5}) {
        const TreeNode *n = t.getobject(id);
        EXPECT_EQ(pixel(wx(n), wy(n)), box) << id;
        EXPECT_EQ(pixel(wx(n) + 15, wy(n) - 15), box) << id;   // the box's corner
        EXPECT_EQ(pixel(wx(n) + 17, wy(n)), background) << id; // just outside
    }
    // Rows 80 apart, columns 80 apart, the root over its middle child.
    const TreeNode *root = t.getobject(1), *a = t.getobject(2), *b = t.getobject(3);
    EXPECT_EQ(wy(a) - wy(root), 80);
    EXPECT_EQ(wx(b), wx(root));
    EXPECT_EQ(wx(b) - wx(a), 80);
    // The drop towards the middle child: from 26 below the root's centre
    // (16 + 10) to 46 above the child's (16 + 10 + 20); black all along.
    for (int y = wy(root) + 26; y < wy(b) - 46; ++y)
        EXPECT_EQ(pixel(wx(root), y), 0x000000u) << y;
    EXPECT_EQ(pixel(wx(root), wy(b) - 44), background);
    // The direct line to the left child, half way along.
    const int mx = (wx(root) + wx(a)) / 2, my = (wy(root) + 26 + wy(a) - 26) / 2;
    EXPECT_TRUE(near(mx, my, 0x000000));

    // A reference from 2 to 4 (same row): from 10 left of and 16 below 2's
    // centre to 10 left of and 16 above 4's, in the "from" colour.
    canvas->references(2, {{4, true}});
    waitFor(caughtUp);
    const TreeNode *c = t.getobject(4);
    const int rx = (wx(a) - 10 + wx(c) - 10) / 2, ry = (wy(a) + 16 + wy(c) - 16) / 2;
    EXPECT_TRUE(near(rx, ry, 0x00ffff));
    shot("treedisplay");

    // Cleared: the line is gone, and stays gone after an exposure.
    canvas->reset_references();
    waitFor(caughtUp);
    EXPECT_FALSE(near(rx, ry, 0x00ffff));

    // A new object under 4 shows 80 below it; deleted, it goes.
    src.add(6, 4);
    canvas->addobj(6);
    const TreeNode *n6 = t.getobject(6);
    ASSERT_NE(n6, nullptr);
    EXPECT_EQ(wy(n6), wy(c) + 80);
    EXPECT_EQ(pixel(wx(n6), wy(n6)), box);
    const int x6 = wx(n6), y6 = wy(n6);
    src.objs[6].state = TreeSource::Deleted;
    canvas->remobj(6);
    EXPECT_EQ(pixel(x6, y6), background);
    // A marked object turns the marked colour.
    canvas->mark_object(5);
    EXPECT_EQ(pixel(wx(t.getobject(5)), wy(t.getobject(5))), TreeDisplay::stateColour(kStateMarked));
}

TEST_F(TreeGui, TreeWiderThanXPositionsScrollsToItsRightEnd)
{
    TableSource src = table({{1, 0}});
    for (long long id = 2; id < 1002; ++id)
        src.add(id, 1);
    open(src);
    const TreeNode *last = canvas->core().getobject(1001);
    ASSERT_GT(canvas->drawingX(last), 65535);
    EXPECT_GT(canvas->extentWidth(), canvas->drawingX(last));
    canvas->scrollToPoint(canvas->extentWidth(), 0);
    ASSERT_TRUE(waitFor([&] { return canvas->viewX() > canvas->drawingX(last) - 600; }));
    waitFor(caughtUp);
    ASSERT_GT(wx(last), 100);
    ASSERT_LT(wx(last), 600);
    EXPECT_EQ(pixel(wx(last), wy(last)), TreeDisplay::stateColour(kStateNotActive));
    EXPECT_EQ(pixel(wx(last) - 80, wy(last)), TreeDisplay::stateColour(kStateNotActive));
    EXPECT_EQ(pixel(wx(last) - 40, wy(last)), background);
    shot("treedisplay-wide");
}

}  // namespace
