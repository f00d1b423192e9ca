// The member view's arithmetic with the default settings (box height 15,
// spacing 5, indents 10, line spaces 20, middle column 100): columns,
// centring, the middle column filling the window, the scroll bars' sliders
// and the hit test. Expected numbers are worked out by hand.
#include "navclasses/memberlayout.h"

#include <gtest/gtest.h>

namespace {

MemberViewLayout make(std::vector<int> base_widths, std::vector<int> derived_widths)
{
    MemberViewLayout L;
    for (int w : base_widths)
        L.bases.push_back({"B" + std::to_string(L.bases.size()), 0, 0, w});
    for (int w : derived_widths)
        L.derived.push_back({"D" + std::to_string(L.derived.size()), 0, 0, w});
    L.set_sizes();
    return L;
}

TEST(MemberViewLayout, ColumnsAreCentredOnTheTallerOneAndSpacedByTheSettings)
{
    // Three bases (widest 60), one derived (40).
    MemberViewLayout L = make({50, 60, 30}, {40});
    EXPECT_EQ(L.content_height, 3 * 15 + 4 * 5);   // 65
    EXPECT_EQ(L.middle, 32);
    EXPECT_EQ(L.class_x, 60 + 10 + 20);
    EXPECT_EQ(L.right_part, 40 + 10 + 20);
    EXPECT_EQ(L.total_width, 90 + 100 + 70);
    int ys[] = {5, 25, 45};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(L.bases[i].x, 10);
        EXPECT_EQ(L.bases[i].y, ys[i]) << i;
    }
    // One box (25 high) in 65: (65 - 25) / 2 below the first spacing.
    EXPECT_EQ(L.derived[0].y, 5 + 20);
    EXPECT_EQ(L.derived[0].x, 90 + 100 + 20);
}

TEST(MemberViewLayout, ATallerWiderWindowCentresTheContentAndWidensTheMiddle)
{
    MemberViewLayout L = make({50}, {40, 40});
    MemberScrollBar h, v;
    L.hpos = 30;   // a position from before: the whole range is visible now
    L.resized(500, 200, &h, &v);
    EXPECT_EQ(L.content_height, 2 * 15 + 3 * 5);
    EXPECT_EQ(L.centre_offset, (200 - 45) / 2);
    EXPECT_EQ(L.class_width, 500 - 80 - 70);
    EXPECT_EQ(L.total_width, 500);
    EXPECT_EQ(L.derived[0].x, 80 + 350 + 20) << "the derived column follows the middle";
    EXPECT_EQ(h.slider, h.maximum);
    EXPECT_EQ(v.slider, v.maximum);
    EXPECT_EQ(L.hpos, 0);
    EXPECT_EQ(L.x_offset, 0);
    EXPECT_EQ(L.y_offset, 0);
}

TEST(MemberViewLayout, ASmallWindowGetsProportionalSlidersAndKeepsTheListWidth)
{
    struct Case {
        int w, h;
        int hslider, vslider;
    } cases[] = {
        // total width 80 + 100 + 70 = 250; ten bases: 10 * 15 + 11 * 5 = 205 high
        {125, 100, (250 + 1) * 50 / 100, (205 + 1) * (100 * 100 / 205) / 100},
        {200, 41, (250 + 1) * 80 / 100, (205 + 1) * 20 / 100},
        {2, 2, 1, 1},   // never a slider under one pixel
    };
    for (auto &k : cases) {
        MemberViewLayout L = make(std::vector<int>(10, 50), {40});
        MemberScrollBar h, v;
        L.resized(k.w, k.h, &h, &v);
        EXPECT_EQ(L.class_width, 100) << k.w << " never below the list width";
        EXPECT_EQ(h.maximum, 250);
        EXPECT_EQ(v.maximum, 205);
        EXPECT_EQ(h.slider, k.hslider) << k.w;
        EXPECT_EQ(v.slider, k.vslider) << k.h;
        EXPECT_EQ(L.centre_offset, 0);
    }
}

TEST(MemberViewLayout, ScrollingMovesTheOffsetsAndAShrunkRangePullsThePositionBack)
{
    MemberViewLayout L = make(std::vector<int>(10, 50), {40});
    MemberScrollBar h, v;
    L.resized(125, 100, &h, &v);
    EXPECT_EQ(L.scroll_vertical(40), -40) << "the drawing moves up";
    EXPECT_EQ(L.y_offset, -40);
    EXPECT_EQ(L.scroll_vertical(30), 10);
    EXPECT_EQ(L.y_offset, -30);
    EXPECT_EQ(L.scroll_horizontal(100), -100);
    EXPECT_EQ(L.x_offset, -100);
    // The box that was at the top is now 30 higher, 100 further left.
    EXPECT_EQ(L.screen_y(L.bases[0]), 5 - 30);
    EXPECT_EQ(L.screen_x(L.bases[0]), 10 - 100);
    // A taller window: the vertical range left is 205 - 190 = 15.
    L.resized(125, 190, &h, &v);
    EXPECT_EQ(L.vpos, 205 - v.slider);
    EXPECT_EQ(L.y_offset, -L.vpos);
}

TEST(MemberViewLayout, TheListWidthFollowsTheExactWidthSetting)
{
    struct Case {
        int exact, width, expected;
    } cases[] = {
        {500, 320, 320}, {500, 800, 500}, {0, 320, 100}, {-1, 800, 800}, {200, 150, 150},
    };
    for (auto &k : cases) {
        MemberViewLayout L;
        L.settings.exactlistboxwidth = k.exact;
        L.set_listboxwidth(k.width);
        EXPECT_EQ(L.list_width, k.expected) << k.exact << " " << k.width;
    }
}

TEST(MemberViewLayout, HitsTakeTheBasesFirstAndIncludeTheEdges)
{
    MemberViewLayout L = make({50}, {40});
    L.resized(300, 25, nullptr, nullptr);   // exactly the content's height
    const MemberBox &b = L.bases[0], &d = L.derived[0];
    struct Case {
        int x, y;
        const MemberBox *hit;
    } cases[] = {
        {10, 5, &b}, {60, 20, &b}, {61, 20, nullptr}, {9, 5, nullptr}, {10, 21, nullptr},
        {d.x, d.y, &d}, {d.x + 40, d.y + 15, &d}, {150, 12, nullptr},
    };
    for (auto &k : cases)
        EXPECT_EQ(L.getobjectat(k.x, k.y), k.hit) << k.x << "," << k.y;
    EXPECT_TRUE(L.objinarea(b, 0, 0, 20, 20));
    EXPECT_FALSE(L.objinarea(b, 200, 0, 20, 20)) << "more than a box width away";
}

TEST(MemberViewLayout, AnEmptyColumnEndsItsLineInABarOneBoxHigh)
{
    MemberViewLayout L = make({}, {});
    L.resized(300, 25, nullptr, nullptr);
    // content 5 high, centred in 25: offset 10; mid = 2 + 10 - 1 = 11
    auto lines = L.lines();
    ASSERT_EQ(lines.size(), 4u);
    int mid = 11;
    EXPECT_EQ(lines[0].x1, 30);   // class column x: 0 + 10 + 20
    EXPECT_EQ(lines[0].x2, 10);
    EXPECT_EQ(lines[0].y1, mid);
    EXPECT_EQ(lines[1].x1, 10);
    EXPECT_EQ(lines[1].y1, mid - 7);
    EXPECT_EQ(lines[1].y2, mid + 7);
    int right = 30 + (300 - 30 - 30);   // the middle fills the window
    EXPECT_EQ(lines[2].x1, right + 20);
    EXPECT_EQ(lines[2].x2, right);
    EXPECT_EQ(lines[3].x1, right + 21);
}

}  // namespace
