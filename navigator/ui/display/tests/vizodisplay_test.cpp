// The drawing canvas's rules over a model of its scrolled window: the line
// test, the tree's left overshoot, the extent rule with its size warning,
// keyboard moves and the scrolling that brings an object into view.
#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <navdisplay/vizodisplay.h>
#include <navkit/navkit.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vizo::Axis;
using vizo::BarState;

// A scrolled window as numbers: the extent, one bar per axis, the visible
// part, and every bar setting in order ("v 120" for the vertical bar).
struct FakeSurface : vizo::ScrollSurface {
    // Both arrays are indexed by the Axis value, with the horizontal axis first, so a test that
    // writes ext[0] or bars[1] directly depends on that order.
    int ext[2] = {1000, 1000};
    BarState bars[2];
    int clipW = 300, clipH = 200;
    std::vector<std::string> sets;
    FakeSurface()
    {
        // The sliders must match the visible part, because the scrolling expectations work from
        // them: an object whose right side is at 1110 needs a bar value of 1110 - 300 = 810.
        bars[0].slider = clipW, bars[1].slider = clipH;
    }
    int extent(Axis a) const override { return ext[a]; }
    void setExtent(Axis a, int n) override { ext[a] = n; }
    bool bar(Axis a, BarState *s) const override { return *s = bars[a], true; }
    // Every call is recorded, even one that leaves the value as it was, so the tests can count
    // settings as well as compare them. A setting made without notification gets " quiet" appended
    // and would fail the plain "h 810" kind of expectation.
    void setBar(Axis a, const BarState &s, bool notify) override
    {
        bars[a] = s;
        sets.push_back(std::string(a == vizo::Horizontal ? "h " : "v ") + std::to_string(s.value) +
                       (notify ? "" : " quiet"));
    }
    void clipSize(int *w, int *h) const override { *w = clipW, *h = clipH; }
};

// A drawn object with fixed measures. The zeros matter: a text or msg left at 0 brings in the
// canvas's own minimum widths and heights when the extent is worked out. The 20-pixel picture
// differs from the fixture's largest picture of 32, which shows which of the two a rule uses.
struct Item : CanvasItem {
    int x = 0, y = 0, text = 0, msg = 0, name = 0, picW = 20, picH = 20, box = 0;
    Kind kind = Plain;
    Item(int x_, int y_) : x(x_), y(y_) {}
    int itemX() const override { return x; }
    int itemY() const override { return y; }
    Kind itemKind() const override { return kind; }
    int nameAndTextExtent() const override { return text; }
    int nameWidth() const override { return name; }
    int msgSize() const override { return msg; }
    void pictureSize(int *w, int *h) const override { *w = picW, *h = picH; }
    int boxWidth() const override { return box; }
};

// Moves are only recorded and no item changes place, so asking again about the same item gives the
// same overshoot.
struct TreeCanvas : VizoDisplay {
    bool isTreeCanvas() const override { return true; }
    int treeSpacing() const override { return 40; }
    std::vector<int> moves;
    void moveTreeBy(int dx, int) override { moves.push_back(dx); }
};

struct IconCanvas : VizoDisplay {
    int iconified() override { return 1; }
};

class Canvas : public ::testing::Test {
protected:
    // The fault file is read back from this directory, so each test starts in a fresh one with an
    // empty profile. The largest picture is set through the class rather than a canvas, and its
    // half, 16, is part of the extents expected below.
    void SetUp() override
    {
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        profile("");
        VizoDisplay::setLargestPicture(32, 32);
    }
    void profile(const std::string &text) { kit_set_profile(dir_.write("ruduvoz.ini", text).c_str()); }
    // A file that was never written gives an empty string, so "no warning" needs no separate check
    // for existence.
    std::string faults()
    {
        std::ifstream in(dir_.file(".ruduvozerror"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The canvas only borrows the fixture's surface. Canvases made in one test therefore share
    // extents, bars and recorded settings, and a test must reset what an earlier step left there.
    template <class C = VizoDisplay>
    std::unique_ptr<C> canvas()
    {
        auto c = std::make_unique<C>();
        c->setSurface(&surface);
        return c;
    }
    celvane::test::TempDir dir_;
    FakeSurface surface;
};

struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    int inArea;
};

// Each 0 in the table is a line that misses the area, but a 1 does not prove that the line touches
// it: the vertical line at x 25 runs right of the edge at 20 and still answers 1.
TEST(CanvasLines, LinesBesideTheAreaAreLeftOutAndTheRestRedrawn)
{
    // The area (10, 10) to (20, 20).
    const LineCase cases[] = {
        {"left, above to beside", 5, 5, 5, 8, 0},
        {"left, below to further below", 5, 15, 5, 25, 0},
        {"a point left at mid height", 5, 15, 5, 15, 1},
        {"down through the area", 15, 5, 15, 25, 1},
        {"across the area", 5, 15, 25, 15, 1},
        {"from the left, under the area", 5, 25, 15, 25, 0},
        {"from the left, over the area", 5, 5, 15, 5, 0},
        {"into the right, over the area", 15, 5, 25, 5, 0},
        {"into the right, under the area", 15, 25, 25, 25, 0},
        {"right, above to beside", 25, 5, 25, 15, 0},
        {"right, crossing down", 25, 5, 25, 25, 1},
        {"inside", 12, 12, 18, 18, 1},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(vizo::compareareas(10, 10, 10, 10, c.x1, c.y1, c.x2, c.y2), c.inArea) << c.name;
}

TEST(CanvasBand, ABandPastTheVisiblePartIsPulledBackUnlessThePointerIsAtTheScreensEdge)
{
    // Visible part 200 x 100, screen 1000 x 800.
    struct Case {
        // The band is in window coordinates and the pointer in screen coordinates. Being within
        // one pixel of any screen edge leaves the whole band alone, so a pointer at y 1 also keeps
        // a horizontal overshoot.
        int x, y, w, h, px, py;
        int ex, ey, ew, eh;
    } cases[] = {
        {10, 10, 50, 50, 500, 400, 10, 10, 50, 50},       // inside: alone
        {180, 10, 50, 20, 500, 400, 150, 10, 80, 20},     // 30 past the right
        {10, 90, 20, 30, 500, 400, 10, 70, 20, 50},       // 20 past the bottom
        {190, 95, 20, 10, 500, 400, 180, 90, 30, 15},     // past both
        {180, 10, 50, 20, 1, 400, 180, 10, 50, 20},       // pointer at the left edge
        {180, 10, 50, 20, 999, 400, 180, 10, 50, 20},     // at the right edge
        {180, 10, 50, 20, 500, 1, 180, 10, 50, 20},       // at the top
        {180, 10, 50, 20, 500, 799, 180, 10, 50, 20},     // at the bottom
        {180, 10, 50, 20, 2, 2, 150, 10, 80, 20},         // two pixels in: pulled
    };
    for (const Case &c : cases) {
        // The band is changed in place, so the function gets copies and the case keeps its input
        // for the failure message. The far end stays put: 180 + 50 ends at 230, 30 past 200, and
        // 150 + 80 ends there too.
        int x = c.x, y = c.y, w = c.w, h = c.h;
        vizo::keep_band_inside(&x, &y, &w, &h, 200, 100, c.px, c.py, 1000, 800);
        EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({c.ex, c.ey, c.ew, c.eh}))
            << "band " << c.x << "," << c.y << " " << c.w << "x" << c.h << " pointer " << c.px << "," << c.py;
    }
}

TEST(CanvasTree, LeftOvershootMovesTheTreeInStepsOfHalfTheSpacing)
{
    // Spacing 40, left limit 38.
    const struct {
        // A positive answer moves the tree right and a negative one left, in multiples of 20. A
        // node at 38 goes to 58 and one at 0 to 60; one at 1000 comes back to 520, while one at
        // 500 stays.
        int x, answer;
    } cases[] = {{38, 20}, {78, 0}, {1000, -480}, {0, 60}, {500, 0}};
    for (auto &c : cases)
        EXPECT_EQ(vizo::left_overshoot(c.x, 38, 40), c.answer) << "node at " << c.x;
    // A spacing too small to halve still answers (as 2).
    EXPECT_EQ(vizo::left_overshoot(30, 38, 0), vizo::left_overshoot(30, 38, 2));
    EXPECT_EQ(vizo::left_overshoot(30, 38, 1), vizo::left_overshoot(30, 38, 2));
}

TEST_F(Canvas, TheTreeCanvasMeasuresItsNodesFromItsIndentAndPicture)
{
    auto c = canvas<TreeCanvas>();
    Item at38(38, 100), at1000(1000, 100);
    // Indent 12 + half of the 32-pixel picture + 10.
    EXPECT_EQ(c->calc_left_overshoot(&at38), 20);
    EXPECT_EQ(c->need_to_moveby(&at1000), -480);
    // No node means no move, so a caller with an empty tree gets 0.
    EXPECT_EQ(c->need_to_moveby(nullptr), 0);
    auto plain = canvas();
    EXPECT_EQ(plain->need_to_moveby(&at38), 0) << "only tree canvases move";

    // The extent rule moves the tree and widens the drawing by as much.
    surface.ext[0] = 2000;
    // The two flags say that the object is the right-most and the bottom one. At 2000 the drawing
    // already holds this node, so the growth by 20 can come only from the tree's move.
    c->set_scrollbar_sizes(&at38, 0, 0);
    EXPECT_EQ(c->moves, (std::vector<int>{20}));
    EXPECT_EQ(surface.ext[0], 2020);
    c->moves.clear();
    c->set_scrollbar_sizes(&at38, 1, 0);
    EXPECT_TRUE(c->moves.empty()) << "the right-most object is not an overshoot";
}

TEST_F(Canvas, TheDrawingGrowsToHoldAnObjectAndShrinksOnlyAfterAPaint)
{
    auto c = canvas();
    Item far(2000, 1500);
    far.text = 150, far.msg = 80;
    c->set_scrollbar_sizes(&far, 0, 0);
    // Right: text 150 + half picture 16 + 10; down: 2 x 16 + 80 + 16 + 10.
    EXPECT_EQ(surface.ext[0], 2000 + 150 + 16 + 10);
    EXPECT_EQ(surface.ext[1], 1500 + 32 + 80 + 16 + 10);
    // Working out the extent does not count as a paint. The width stays 0 until paint() runs, and
    // that is what holds back shrinking further down.
    EXPECT_EQ(c->painted_width, 0);

    // Unknown text width counts 100, short messages 50.
    Item bare(100, 100);
    // A tiny start makes growth visible on both axes; the results are 226 and 208.
    surface.ext[0] = surface.ext[1] = 10;
    c->set_scrollbar_sizes(&bare, 0, 0);
    EXPECT_EQ(surface.ext[0], 100 + 100 + 16 + 10);
    EXPECT_EQ(surface.ext[1], 100 + 32 + 50 + 16 + 10);

    // Grown: a right-most object nearer the start does not shrink it yet.
    surface.ext[0] = 5000;
    c->painted_width = 0;
    Item near(400, 100);
    c->set_scrollbar_sizes(&near, 1, 0);
    EXPECT_EQ(surface.ext[0], 5000);
    // After a paint it does.
    c->paint();
    // The paint records the visible width, 300, and from then on the right-most object may shrink
    // the drawing, here from 5000 to 526.
    EXPECT_EQ(c->painted_width, surface.clipW);
    c->set_scrollbar_sizes(&near, 1, 0);
    EXPECT_EQ(surface.ext[0], 400 + 100 + 16 + 10);
    // The bottom object the same way.
    surface.ext[1] = 9000;
    c->set_scrollbar_sizes(&near, 0, 1);
    EXPECT_EQ(surface.ext[1], 100 + 32 + 50 + 16 + 10);

    // A tree canvas grows in whole chunks.
    auto t = canvas<TreeCanvas>();
    // The object needs 2176; 2176 / 500 is 4 in whole numbers, and one more chunk gives 2500.
    t->chunk_resize_width = 500;
    surface.ext[0] = 10;
    t->set_scrollbar_sizes(&far, 1, 0);
    EXPECT_EQ(surface.ext[0], (2176 / 500 + 1) * 500);
}

TEST_F(Canvas, AnOversizeDrawingIsToldOncePerCanvas)
{
    const struct {
        const char *name;
        std::string profile;
        int x;
        int warned;
        bool written;
    } cases[] = {
        {"at the limit", "", 32767, 0, false},
        {"past it", "", 32768, 1, true},
        {"past it, warnings off", "Warn:WinLimit = 0\n", 32768, 1, false},
    };
    // The warning is remembered by the canvas, so each case makes a new one, after its profile is
    // in place.
    for (auto &k : cases) {
        // The fault file outlasts a case, so an earlier warning would otherwise be found again by
        // the next one.
        unlink(dir_.file(".ruduvozerror").c_str());
        profile(k.profile);
        auto c = canvas();
        c->shift_x = 7;
        // The canvas's shift counts towards the limit: 32761 + 7 is 32767, the largest signed
        // 16-bit number, and passes; one more is warned about.
        Item it(k.x - 7, 10);
        c->set_scrollbar_sizes(&it, 0, 0);
        // The mark is set even when the profile turns the message off; only the writing is
        // suppressed.
        EXPECT_EQ(c->size_warned, k.warned) << k.name;
        std::string log = faults();
        EXPECT_EQ(log.find("vizodisp") != std::string::npos, k.written) << k.name << ": " << log;
        if (k.written) {
            // Each coordinate is written in hexadecimal with the decimal value in brackets, the
            // shift included.
            EXPECT_NE(log.find("8000(32768),a(10)"), std::string::npos) << log;
            // The drawing still holds the object.
            EXPECT_GE(surface.ext[0], 32768);
            // A second oversize object on the same canvas: nothing more.
            size_t before = log.size();
            Item further(100000, 100000);
            c->set_scrollbar_sizes(&further, 0, 0);
            EXPECT_EQ(faults().size(), before) << k.name;
            EXPECT_GE(surface.ext[1], 100000) << "heights beyond 16 bits are kept";
        }
    }
}

TEST_F(Canvas, KeyMovesStayInsideTheDrawing)
{
    auto c = canvas();
    surface.ext[1] = 1000;
    const struct {
        // The last position is extent less slider, 1000 - 200 = 800, so 790 + 15 stops there. A
        // key press at either end still sets the bar once, to the value it had.
        int from, delta, to;
    } cases[] = {{10, -15, 0}, {100, 15, 115}, {790, 15, 800}, {800, 15, 800}, {0, -10, 0}};
    for (auto &k : cases) {
        surface.bars[1].value = k.from;
        surface.sets.clear();
        c->vertical_keymove(k.delta);
        EXPECT_EQ(surface.sets, (std::vector<std::string>{"v " + std::to_string(k.to)}))
            << k.from << " by " << k.delta;
    }
    surface.ext[0] = 500;
    surface.bars[0].value = 150;
    surface.sets.clear();
    c->horizontal_keymove(10);
    c->horizontal_keymove_to(0);
    c->vertical_keymove_to(0);
    EXPECT_EQ(surface.sets, (std::vector<std::string>{"h 160"})) << "the move-to forms change nothing";
}

TEST_F(Canvas, AnObjectIsBroughtIntoViewByJumpOrStepByStep)
{
    // Name window 100 wide, picture 20 high, messages 30: margins 110 and
    // 2 x 10 + 30 + 10 = 60.
    Item it(1000, 120);
    // Vertically 120 + 60 = 180 lies within the visible 200, so only the horizontal bar should be
    // set.
    it.name = 100, it.msg = 30;
    surface.ext[0] = surface.ext[1] = 5000;

    auto jump = canvas();
    jump->shiftdisplay(&it);
    EXPECT_EQ(surface.sets, (std::vector<std::string>{"h 810"})) << "1000 + 110 - slider 300; y already shows";

    surface.sets.clear();
    surface.bars[0].value = 700;
    auto smooth = canvas();
    smooth->set_scroll_method(VizoDisplay::ScrollSmooth);
    smooth->set_scroll_amount(50);
    smooth->shiftdisplay(&it);
    // The start position is set first, and the last step is cut from 50 to 10 to land on the
    // target.
    EXPECT_EQ(surface.sets, (std::vector<std::string>{"h 700", "h 750", "h 800", "h 810"}));

    // Backwards, to an object left of the view.
    surface.sets.clear();
    surface.bars[0].value = 810;
    Item left(500, 120);
    left.name = 100;
    smooth->set_scroll_amount(150);
    smooth->shiftdisplay(&left);
    // Going back, the target is the object's left less the margin, 500 - 110 = 390; a full last
    // step from 510 would overshoot to 360.
    EXPECT_EQ(surface.sets, (std::vector<std::string>{"h 810", "h 660", "h 510", "h 390"}));

    // A step of nothing moves a pixel at a time and arrives.
    for (int amount : {0, -5}) {
        surface.sets.clear();
        surface.bars[0].value = 805;
        smooth->set_scroll_amount(amount);
        smooth->shiftdisplay(&it);
        // From 805 to 810 there are six settings, the start included. The assertion ends the test
        // on a wrong count, before the list is indexed.
        ASSERT_EQ(surface.sets.size(), 6u) << amount;
        EXPECT_EQ(surface.sets[1], "h 806");
        EXPECT_EQ(surface.sets.back(), "h 810");
    }

    // No method: nothing scrolls.
    surface.sets.clear();
    // At 0 the object is far out of view, so an empty list shows that the method, not the
    // position, prevented scrolling.
    surface.bars[0].value = 0;
    jump->set_scroll_method(VizoDisplay::ScrollNone);
    jump->shiftdisplay(&it);
    EXPECT_TRUE(surface.sets.empty());
}

TEST_F(Canvas, AnIconifiedViewGrowsItsDrawingButDoesNotScroll)
{
    auto c = canvas<IconCanvas>();
    surface.ext[0] = surface.ext[1] = 100;
    Item it(3000, 4000);
    it.name = 100;
    c->shiftdisplay(&it);
    EXPECT_TRUE(surface.sets.empty());
    EXPECT_EQ(surface.ext[0], 3110);
    // Bringing into view measures with the object's own picture and message size: 2 x 10 + 0 + 10,
    // without the minimum of 50 used by set_scrollbar_sizes.
    EXPECT_EQ(surface.ext[1], 4000 + 20 + 10);

    // Class and function nodes measure by their box and the canvas's node
    // height instead.
    auto n = canvas();
    Item node(50, 50);
    node.kind = CanvasItem::ClassNode;
    node.box = 400;
    surface.ext[0] = 10;
    // Turning scrolling off leaves the growth of the drawing in force, so the box width can be
    // checked alone: 400 + 10.
    n->set_scroll_method(VizoDisplay::ScrollNone);
    n->shiftdisplay(&node);
    EXPECT_EQ(surface.ext[0], 50 + 410);
}

struct Source : CanvasSourceView {
    // The log is held by reference and written to by the destructor, so it must outlive every
    // view.
    std::vector<std::string> &log;
    std::string name;
    int x, y;
    bool shows;
    Source(std::vector<std::string> &l, std::string n, int x_, int y_, bool ok)
        : log(l), name(std::move(n)), x(x_), y(y_), shows(ok)
    {
    }
    ~Source() override { log.push_back("gone " + name); }
    void savesettings() override { log.push_back("save " + name); }
    void getsize(int *px, int *py, int *w, int *h) override { *px = x, *py = y, *w = 300, *h = 200; }
    bool viewfile(const char *file, int line) override
    {
        log.push_back(name + " shows " + file + ":" + std::to_string(line));
        return shows;
    }
    void enable_buttons_and_menus(int on) override { log.push_back(name + " buttons " + std::to_string(on)); }
};

TEST_F(Canvas, SourceViewsOpenCascadedAndGoWithTheCanvas)
{
    std::vector<std::string> log;
    int made = 0;
    bool failNext = false;
    // The opener is kept by the class and captures this test's locals by reference, so it has to
    // be taken out before they go. INT_MAX for a coordinate asks for the default place. The canvas
    // takes over the view returned.
    VizoDisplay::setSourceViewOpener([&](SourceViewKeeper *, int x, int y) -> CanvasSourceView * {
        std::string name = "s" + std::to_string(++made);
        log.push_back("open " + name + " at " + (x == INT_MAX ? std::string("default") :
                                                  std::to_string(x) + "," + std::to_string(y)));
        return new Source(log, name, x == INT_MAX ? 100 : x, y == INT_MAX ? 50 : y, !failNext);
    });
    {
        auto c = canvas();
        c->source(nullptr, 3);
        EXPECT_TRUE(log.empty()) << "no source position: nothing opens";
        c->source("stack.cpp", 12);
        c->source("node.cpp", 40);
        failNext = true;
        c->source("gone.cpp", 1);
        failNext = false;
        // Each view opens 10 right of and below the one before: 100,50, then 110,60, then 120,70.
        // A view that cannot show its file is deleted at once, without its place being saved, and
        // does not join the list.
        EXPECT_EQ(log, (std::vector<std::string>{"open s1 at default", "s1 shows stack.cpp:12", "save s1",
                                                 "open s2 at 110,60", "s2 shows node.cpp:40", "save s2",
                                                 "open s3 at 120,70", "s3 shows gone.cpp:1", "gone s3"}));
        EXPECT_EQ(c->fileviews().size(), 2u);
        log.clear();
        c->enable_buttons_and_menus(0);
        EXPECT_EQ(log, (std::vector<std::string>{"s1 buttons 0", "s2 buttons 0"}));
        log.clear();
        // Their places written as their going would, all left open.
        c->fileviews_save_places();
        EXPECT_EQ(log, (std::vector<std::string>{"save s2", "save s1"}));
        EXPECT_EQ(c->fileviews().size(), 2u);
        // Emptied just before the canvas goes, so that what follows is the destruction alone: the
        // views are deleted without another save.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"gone s2", "gone s1"})) << "the last one first";
    VizoDisplay::setSourceViewOpener(nullptr);
}

}  // namespace
