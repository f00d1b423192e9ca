// The timeline's visible interval: attach, zoom steps and presets, the
// scroll bars' state and moves, the empty log.
#include "timemodel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A model that is ready to test once constructed: a log, a graph 1000 units wide and a starting
// view. The callback is set before the first call, so changes also counts the constructor's own
// SetViewInterval. It captures this, so a copied Model would still count into the one it was
// copied from.
struct Model : TimelineModel {
    int changes = 0;
    Model(double start, double end, double viewStart, double viewEnd)
    {
        onIntervalChanged = [this] { changes++; };
        SetLog(start, end);
        SetGraphWidth(1000);
        SetViewInterval(viewStart, viewEnd);
    }
};
// The tolerance of 1e-9 absorbs rounding but still resolves the one-microsecond view among the
// zoom cases.
#define EXPECT_VIEW(m, a, b)                                                                                  \
    do {                                                                                                      \
        EXPECT_NEAR((m).viewStart(), a, 1e-9);                                                                \
        EXPECT_NEAR((m).viewEnd(), b, 1e-9);                                                                  \
    } while (0)

TEST(JevronTimeline, AttachShowsTheFirstSecondOrTheWholeShortLog)
{
    Model shortLog(2.0, 2.5, 0, 0), longLog(2.0, 10.0, 0, 0);
    shortLog.ShowInitialInterval();
    longLog.ShowInitialInterval();
    EXPECT_VIEW(shortLog, 2.0, 2.5);
    EXPECT_VIEW(longLog, 2.0, 3.0);
    // One second over the 1000 units of the graph.
    EXPECT_NEAR(longLog.secsPerUnit(), 0.001, 1e-12);
}

TEST(JevronTimeline, IntervalsAreClampedToTheLogEachEndOnItsOwn)
{
    Model m(1.0, 5.0, 0.0, 9.0);
    EXPECT_VIEW(m, 1.0, 5.0);
    m.SetViewInterval(4.0, 2.0);  // reversed: kept as it is
    EXPECT_VIEW(m, 4.0, 2.0);
    // One report from the constructor's SetViewInterval and one from the reversed interval: SetLog
    // and SetGraphWidth report nothing here.
    EXPECT_EQ(m.changes, 2);
}

TEST(JevronTimeline, ZoomStepsKeepTheirWidthAtTheLogsEnds)
{
    // The new width is the old one divided or multiplied by the factor, around the view's middle.
    // A view that would cross an end of the log is shifted, not cut: [9, 10] out by 4 would be
    // [7.5, 11.5] and becomes [6, 10]. Zooming in stops at a width of 1e-6, since 1.5e-6 / 2 would
    // fall below it.
    const struct {
        const char *what;
        double v0, v1;
        bool out;
        double factor, w0, w1;
    } cases[] = {
        {"in around the middle", 2, 6, false, 2, 3, 5},
        {"out around the middle", 4, 6, true, 2, 3, 7},
        {"out across the end keeps the width", 9, 10, true, 4, 6, 10},
        {"out across the start keeps the width", 0, 1, true, 4, 0, 4},
        {"out past the whole log shows it whole", 2, 8, true, 10, 0, 10},
        {"in below a microsecond stops there", 5, 5 + 1.5e-6, false, 2, 5 + 0.75e-6 - 0.5e-6, 5 + 0.75e-6 + 0.5e-6},
    };
    for (auto &c : cases) {
        Model m(0, 10, c.v0, c.v1);
        // With an empty focus there is no selected interval to drop, so Zoom returns false.
        EXPECT_FALSE(m.Zoom(c.out, c.factor, {})) << c.what;
        EXPECT_VIEW(m, c.w0, c.w1);
    }
}

TEST(JevronTimeline, ZoomCentresOnTheSelectionOrThePoint)
{
    int x = 200;
    double inside = 12.5, outside = 8.0;
    // Zoom returns true when it used up a selected interval or point, which tells the caller to
    // clear it. The view [10, 14] has 0.004 s per unit, so x = 200 is the time 10.8. Zooming out
    // from [11, 12] gives a width of 4 * 4 / 1 = 16: in [6, 22] the old ends 10 and 14 lie at a
    // quarter and a half.
    const struct {
        const char *what;
        TimelineModel::ZoomFocus focus;
        bool out, clears;
        double w0, w1;
    } cases[] = {
        {"in to a two-point interval", {2, 11, 12, nullptr, nullptr}, false, true, 11, 12},
        // the view [10, 14] shrinks into the quarter to half where [11, 12] was
        {"out from a two-point interval", {2, 11, 12, nullptr, nullptr}, true, true, 6, 22},
        {"around one point", {1, 13, -1, nullptr, nullptr}, false, true, 12, 14},
        {"around a point of the window", {0, -1, -1, &x, nullptr}, false, false, 10.8-1, 10.8+1},
        {"out around the selected event in view", {0, -1, -1, nullptr, &inside}, true, false, 8.5, 16.5},
        {"the middle when the event is out of view", {0, -1, -1, nullptr, &outside}, false, false, 11, 13},
    };
    for (auto &c : cases) {
        Model m(0, 100, 10, 14);
        EXPECT_EQ(m.Zoom(c.out, 2, c.focus), c.clears) << c.what;
        EXPECT_VIEW(m, c.w0, c.w1);
    }
}

TEST(JevronTimeline, PresetsShowTheirWidthAroundTheCentre)
{
    // The percentages are of the log's length, here 100 s, so 10% is as wide as the 10 s preset.
    const struct {
        TimelinePreset preset;
        double w0, w1;
    } cases[] = {
        {kZoomAll, 0, 100},        {kZoom10pc, 45, 55},        {kZoom1pc, 49.5, 50.5},
        {kZoom10s, 45, 55},        {kZoom5s, 47.5, 52.5},      {kZoom1s, 49.5, 50.5},
        {kZoom100ms, 49.95, 50.05}, {kZoom10ms, 49.995, 50.005}, {kZoom1ms, 49.9995, 50.0005},
    };
    for (auto &c : cases) {
        Model m(0, 100, 49, 51);
        m.ZoomPreset(c.preset);
        EXPECT_VIEW(m, c.w0, c.w1);
    }
    // Ten seconds around 0.5 would start at -4.5, so the view moves right to begin with the log;
    // the one at the end moves left in the same way.
    Model atStart(0, 100, 0, 1);
    atStart.ZoomPreset(kZoom10s);
    EXPECT_VIEW(atStart, 0, 10);
    Model atEnd(0, 100, 99, 100);
    atEnd.ZoomPreset(kZoom5s);
    EXPECT_VIEW(atEnd, 95, 100);
}

TEST(JevronTimeline, HorizontalBarStandsForTheView)
{
    // The bar's 32000 steps stand for the whole log: a view of 1 s in 10 s takes 3200 of them, and
    // its start at 2 s lies at 6400.
    Model m(0, 10, 2, 3);
    TimelineScroll s = m.HorizontalScroll();
    EXPECT_EQ(s.max, 32000);
    EXPECT_EQ(s.page, 3200u);
    EXPECT_EQ(s.pos, 6400);
    EXPECT_TRUE(s.enabled);
    m.SetViewInterval(0, 10);
    s = m.HorizontalScroll();
    // A view of the whole log gets a page one short of the range, and the bar is disabled.
    EXPECT_EQ(s.page, 31999u);
    EXPECT_FALSE(s.enabled);
}

TEST(JevronTimeline, HorizontalMovesKeepTheWidth)
{
    // A line is a tenth of the view's width and a page the full width. Thumb tracking puts the
    // view's start at the track position, 16000 / 32000 of 10 s being 5 s, while the final thumb
    // position and the end of scrolling move nothing.
    const struct {
        int code, track;
        bool moves;
        double w0, w1;
    } cases[] = {
        {kScrollLineDown, 0, true, 2.1, 3.1},   {kScrollLineUp, 0, true, 1.9, 2.9},
        {kScrollPageDown, 0, true, 3, 4},       {kScrollPageUp, 0, true, 1, 2},
        {kScrollThumbTrack, 16000, true, 5, 6}, {kScrollTop, 0, true, 0, 1},
        {kScrollBottom, 0, true, 9, 10},        {kScrollThumbPosition, 16000, false, 2, 3},
        {kScrollEnd, 0, false, 2, 3},
    };
    for (auto &c : cases) {
        Model m(0, 10, 2, 3);
        EXPECT_EQ(m.HScroll(c.code, c.track, m.HorizontalScroll()), c.moves) << c.code;
        EXPECT_VIEW(m, c.w0, c.w1);
    }
    Model atStart(0, 10, 0, 1);
    // A move already stopped by the log's start returns false.
    EXPECT_FALSE(atStart.HScroll(kScrollLineUp, 0, atStart.HorizontalScroll()));
}

TEST(JevronTimeline, AnEmptyLogNeitherDividesNorMoves)
{
    // A log of no length would make the scroll position and the page 0 / 0. The window passes such
    // bounds, 0 to 0, when it has no event base.
    for (double t : {0.0, 5.0}) {
        Model m(t, t, t, t);
        TimelineScroll s = m.HorizontalScroll();
        EXPECT_EQ(s.pos, 0);
        EXPECT_EQ(s.page, 31999u);
        EXPECT_FALSE(s.enabled);
        EXPECT_FALSE(m.HScroll(kScrollPageDown, 0, s));
        EXPECT_FALSE(m.HScroll(kScrollThumbTrack, 100, s));
        m.Zoom(false, 2, {});
        m.Zoom(true, 2, {});
        m.ZoomPreset(kZoom10pc);
        EXPECT_VIEW(m, t, t);
        EXPECT_FALSE(std::isnan(m.secsPerUnit()));
    }
}

TEST(JevronTimeline, VerticalBarAndItsMoves)
{
    TimelineModel m;
    TimelineScroll s = m.VerticalScroll(10, 4);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.max, 9);
    EXPECT_EQ(s.page, 4u);
    // The moves run in sequence on one model, each from the top row the last one left, although s
    // stays as first read. The last possible top row is 10 - 4 = 6, which stops the second page
    // down and the track to 50.
    const struct {
        int code, track, top;
    } moves[] = {
        {kScrollLineDown, 0, 1}, {kScrollPageDown, 0, 5}, {kScrollPageDown, 0, 6}, {kScrollLineUp, 0, 5},
        {kScrollTop, 0, 0},      {kScrollLineUp, 0, 0},   {kScrollBottom, 0, 6},   {kScrollThumbTrack, 3, 3},
        {kScrollThumbTrack, 50, 6},
    };
    for (auto &mv : moves) {
        m.VScroll(mv.code, mv.track, s);
        EXPECT_EQ(m.topRow(), mv.top) << mv.code;
    }
    // every row fits: no bar, the top row back to the first
    s = m.VerticalScroll(3, 4);
    EXPECT_FALSE(s.enabled);
    // VerticalScroll does more than describe the bar: it also moves the model's top row, which the
    // last move left at 6.
    EXPECT_EQ(m.topRow(), 0);
    EXPECT_EQ(m.visibleRows(), 3);
}
}  // namespace
