// Call arrows: directions with the drawing code's pi (3.14159), the arrows,
// heads and filter marks as segments (expected ends worked out by hand),
// and a drawn object's counts drawing each arrow once and erasing it with
// the last call of its direction.
#include <gtest/gtest.h>

#include <navdisplay/arrows.h>
#include <navdisplay/dispobj.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using arrows::Segment;
using arrows::Segments;
constexpr double kPi = 3.14159;
constexpr double kSector = 2 * kPi / 16;

TEST(CallArrows, AnglesQuantiseToSixteenSectorsWithoutWrapping)
{
    struct Case {
        double angle;
        int direction;
    } cases[] = {
        {0.0, 0},
        {kPi / 2, 4},
        {kPi, 8},
        {-kPi / 2, 12},
        {-0.01, 16},                    // just below a full turn: 16, not 0
        {kSector * 0.002, 1},           // two thousandths of a sector past 0
        {kSector * 0.0005, 0},          // within the thousandth's grace
        {std::atan2(1.0, 1.0), 2},      // the exact pi/4 lies a hair past 2
        {kSector * 3.5, 4},             // inside a sector: rounded up
        {-kSector * 0.5, 16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arrows::quantizeangle(c.angle), c.direction) << c.angle;

    EXPECT_EQ(arrows::computeangle(5, 7, 5, 7), 0.0);
    EXPECT_EQ(arrows::direction(5, 7, 5, 7), 0);
    // Canvas y grows downwards: a callee below is direction 4.
    struct Ends {
        int x2, y2, direction;
    } ends[] = {{10, 0, 0}, {0, 10, 4}, {-10, 0, 8}, {0, -10, 12}, {10, 1, 1}, {10, -1, 16}};
    for (const Ends &e : ends)
        EXPECT_EQ(arrows::direction(0, 0, e.x2, e.y2), e.direction) << e.x2 << "," << e.y2;
}

TEST(CallArrows, ArrowsAndHeadsLieWhereTheCallPoints)
{
    // A 16 x 16 picture at (100, 50), shafts of 6 and heads of 8 pixels:
    // leaving to the right from 8 pixels right of the centre, its head's
    // strokes 5 back and 5 to either side (8 cos 45 degrees, cut).
    EXPECT_EQ(arrows::source_arrow(0, 100, 50, 16, 16, 6, 8),
              (Segments{{108, 50, 114, 50}, {114, 50, 109, 45}, {114, 50, 109, 55}}));
    // Entering from the left: the tip 15 pixels left of the centre (the
    // largest multiple of 3 in 16), the head drawn first.
    EXPECT_EQ(arrows::dest_arrow(0, 100, 50, 16, 16, 6, 8),
              (Segments{{85, 50, 80, 45}, {85, 50, 80, 55}, {85, 50, 79, 50}}));
    // Downwards from a 16 x 20 picture, the head's strokes going back up
    // on both sides. With pi as 3.14159 the sine of direction 4 falls a
    // hair short of 1, so every cut product loses its last pixel: the
    // shaft starts 9, not 10, below the centre.
    EXPECT_EQ(arrows::source_arrow(4, 100, 50, 16, 20, 6, 8),
              (Segments{{100, 59, 100, 65}, {100, 65, 105, 60}, {100, 65, 95, 60}}));
    // Entering a 16 x 20 picture from above (direction 4): the tip 17
    // pixels up (18 = 3 x (20 / 3), less the same pixel).
    EXPECT_EQ(arrows::dest_arrow(4, 100, 50, 16, 20, 6, 8),
              (Segments{{100, 33, 105, 28}, {100, 33, 95, 28}, {100, 33, 100, 27}}));
    // A head to the left has its strokes to the right of its tip.
    EXPECT_EQ(arrows::head(8, 40, 40, 8), (Segments{{40, 40, 45, 45}, {40, 40, 45, 35}}));

    // Filter marks: one arrow on each side, entering or leaving.
    Segments into = arrows::into_filter_mark(100, 50, 16, 16, 6, 8);
    ASSERT_EQ(into.size(), 12u);
    EXPECT_EQ(into[2], (Segment{85, 50, 79, 50}));     // from the left
    EXPECT_EQ(into[5], (Segment{100, 36, 100, 30}));   // from above
    EXPECT_EQ(into[8], (Segment{114, 50, 120, 50}));   // from the right
    EXPECT_EQ(into[11], (Segment{100, 64, 100, 70}));  // from below
    Segments out = arrows::out_of_filter_mark(100, 50, 16, 16, 6, 8);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], (Segment{108, 50, 114, 50}));
    EXPECT_EQ(out[3], (Segment{100, 57, 100, 63}));
    EXPECT_EQ(out[6], (Segment{93, 50, 87, 50}));
    EXPECT_EQ(out[9], (Segment{100, 43, 100, 37}));
}

// Notes what the object draws: pen letter and the first segment.
struct Recorder : ArrowSink {
    std::vector<std::string> drawn;
    void segments(const Segments &lines, Pen pen) override
    {
        const Segment &s = lines.back();
        drawn.push_back(std::string(pen == Blue ? "blue " : pen == Background ? "erase " : "plain ") +
                        std::to_string(s.x1) + "," + std::to_string(s.y1) + "-" + std::to_string(s.x2) + "," +
                        std::to_string(s.y2));
    }
};

DisplayObject at(int x, int y)
{
    DisplayObject o;
    DisplaySettings s;
    s.arrow_length = 6;
    s.head_length = 8;
    o.initialise(s, 16, 16);
    o.x = o.old_x = x;
    o.y = o.old_y = y;
    return o;
}

TEST(CallArrows, AnArrowIsDrawnOnceAndErasedWithTheLastCallOfItsDirection)
{
    DisplayObject o = at(100, 50);
    Recorder r;
    // Two calls in from the left: drawn once, in blue, with the canvas's
    // offsets added.
    o.addinarrow(0, 10, 20, 0, 0, &r, 0);
    o.addinarrow(0, 10, 20, 0, 0, &r, 0);
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"blue 95,70-89,70"}));
    EXPECT_EQ(o.arrows_in[0], 2);
    EXPECT_EQ(o.in_arrows(), 1);
    EXPECT_EQ(o.out_arrows(), 0);
    o.delinarrow(0, 10, 20, 0, 0, &r);
    EXPECT_EQ(r.drawn.size(), 1u) << "one call remains: the arrow stays";
    o.delinarrow(0, 10, 20, 0, 0, &r);
    EXPECT_EQ(r.drawn.back(), "erase 95,70-89,70");
    EXPECT_EQ(o.arrows(), 0);
    // An arrow whose count is already 0 is erased again and stays at 0.
    o.delinarrow(0, 10, 20, 0, 0, &r);
    EXPECT_EQ(o.arrows_in[0], 0);
    EXPECT_EQ(r.drawn.size(), 3u);

    // Moved in x: the old arrow goes even though calls remain, where the
    // object was last drawn.
    r.drawn.clear();
    o.addoutarrow(4, 0, 0, 0, 0, &r, 0);
    o.addoutarrow(4, 0, 0, 0, 0, &r, 0);
    o.x = 300;
    o.deloutarrow(4, 0, 0, 0, 0, &r);
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"blue 100,63-95,58", "erase 100,63-95,58"}));
    EXPECT_EQ(o.arrows_out[4], 1);

    // Nothing is drawn or counted with no_draw or on a hidden object.
    DisplayObject q = at(0, 0);
    r.drawn.clear();
    q.addinarrow(3, 0, 0, 0, 0, &r, 1);
    EXPECT_EQ(q.arrows_in[3], 1);
    q.class_hidden = 1;
    q.addinarrow(3, 0, 0, 0, 0, &r, 0);
    q.addintofilter(0, 0, 0, 0, &r, 0, 0);
    EXPECT_EQ(q.arrows_in[3], 1);
    EXPECT_EQ(q.into_filter_count, 0);
    EXPECT_TRUE(r.drawn.empty());
}

TEST(CallArrows, CountsOfSelfCallsRemapsAndFilterMarks)
{
    DisplayObject o = at(100, 50);
    o.self_calls = 2;
    EXPECT_EQ(o.arrows(), 0) << "calls on itself are not arrows";

    o.arrows_in[3] = 2;
    o.arrows_in[5] = 9;
    o.arrows_out[5] = 4;
    o.remap(5, 3);
    EXPECT_EQ(o.arrows_in[5], 2);
    EXPECT_EQ(o.arrows_out[5], 4) << "no outgoing count of 3 to move";
    EXPECT_EQ(o.arrows_in[3], 0);
    EXPECT_EQ(o.arrows_out[3], 0);

    // A filter mark counts like an arrow; removing it redraws what it cut
    // through: everything with redraw_all, the marks alone otherwise.
    DisplayObject f = at(100, 50);
    Recorder r;
    f.addinarrow(2, 0, 0, 0, 0, &r, 0);
    f.addintofilter(0, 0, 0, 0, &r, 0, 0);
    f.addoutoffilter(0, 0, 0, 0, &r, 0, 0);
    EXPECT_EQ(f.arrows(), 1);
    r.drawn.clear();
    f.delintofilter(0, 0, 0, 0, &r, 1, 1);
    ASSERT_EQ(r.drawn.size(), 3u);
    EXPECT_EQ(r.drawn[0].rfind("erase ", 0), 0u);
    EXPECT_EQ(r.drawn[1].rfind("blue ", 0), 0u);   // the arrow of direction 2
    EXPECT_EQ(r.drawn[2].rfind("blue ", 0), 0u);   // the out-of-filter mark
    r.drawn.clear();
    f.deloutoffilter(0, 0, 0, 0, &r, 0, 1);
    EXPECT_EQ(r.drawn.size(), 1u) << "only the marks, and none is left";

    // Printing draws with the printer's pen; removing all erases and
    // clears every count.
    r.drawn.clear();
    f.redraw(0, 0, 0, 0, &r, true);
    ASSERT_EQ(r.drawn.size(), 1u);
    EXPECT_EQ(r.drawn[0].rfind("plain ", 0), 0u);
    f.remove_all_arrows(0, 0, 0, 0, &r);
    EXPECT_EQ(f.arrows(), 0);
    EXPECT_EQ(r.drawn.back().rfind("erase ", 0), 0u);
}

}  // namespace
