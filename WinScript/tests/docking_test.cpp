// Geometry of the sizing bars and size dock bars, without a display: the
// default sizes, row totals and fitting, shrinking within a row, splitter
// placement, checksums, tiling, bars that come back, drop positions, the
// splitter tracker's limits and AdjustRectangle.
#include "winscript.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Supplies the sizing variants through the frame's factory methods. Without NewDockBar the cast in
// dockBar() would give null, and NewFloatingFrame decides the frame type that DockFrameHelpers
// checks at its end.
struct Frame : CFrameWnd {
    CDockBar *NewDockBar() override { return new CWinScriptSizeDockBar; }
    CMiniDockFrameWnd *NewFloatingFrame() override { return new CSizableMiniDockFrameWnd; }
};
// Deletes itself once its window is gone, so a bar has to come from new and must not be touched
// after DestroyWindow.
struct Bar : CWinScriptSizeControlBar {
    void PostNcDestroy() override { delete this; }
};
struct Fixed : CToolBar {
    void PostNcDestroy() override { delete this; }
};

// Gives each test a fresh 800 x 600 frame. Tests either place bars by hand with rows(), which runs
// no layout, or dock them through the frame.
struct Docking : ::testing::Test {
    Frame *frame = nullptr;
    // Has to happen before the first window is made, so that the window layer keeps its windows in
    // memory only.
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }
    void SetUp() override { frame = makeFrame(800, 600); }
    void TearDown() override
    {
        if (IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }
    static Frame *makeFrame(int w, int h)
    {
        auto *f = new Frame;
        // EXPECT, not ASSERT: gtest's fatal assertions return without a value, which a function
        // with a result does not allow.
        EXPECT_TRUE(f->CreateEx(0, "AfxFrameOrView", "docking", WS_POPUP | WS_VISIBLE, RECT {0, 0, w, h}, nullptr, 0));
        // Creates the dock bars that dockBar() looks up by id.
        f->EnableDocking(CBRS_ALIGN_ANY);
        return f;
    }
    CWinScriptSizeDockBar *dockBar(UINT id) { return dynamic_cast<CWinScriptSizeDockBar *>(frame->GetControlBar(id)); }
    // a sizing bar `len` long and `thick` across in a horizontal dock bar
    Bar *sizable(int len, int thick = 50)
    {
        auto *b = new Bar;
        EXPECT_TRUE(b->Create(frame, "bar", 0, CBRS_ALIGN_TOP | WS_VISIBLE, RECT {0, 0, len, thick}));
        // The two sizes are mirrored so that `len` runs along the dock bar on either axis:
        // sizable(100) is 100 x 50 in a top bar and 50 x 100 in a left one.
        b->m_HorzDockSize = CSize(len, thick);
        b->m_VertDockSize = CSize(thick, len);
        return b;
    }
    Fixed *fixed()
    {
        auto *t = new Fixed;
        EXPECT_TRUE(t->Create(frame, WS_VISIBLE | CBRS_ALIGN_TOP, 0));
        return t;
    }
    // puts the bars into the dock bar in these rows
    void rows(CWinScriptSizeDockBar *d, std::vector<std::vector<CControlBar *>> layout)
    {
        // The array starts with a null and has another after each row, so {{a, b}, {c}} becomes
        // null, a, b, null, c, null. Slots therefore count from 1, and c is in slot 4; the
        // positions the tests expect rest on this.
        d->m_arrBars.assign(1, nullptr);
        for (auto &row : layout) {
            for (CControlBar *b : row) {
                b->SetParent(d);
                b->m_pDockBar = d;
                b->m_pDockSite = frame;
                // Only the alignment bits are exchanged for those of the dock bar; the bar's other
                // style bits stay.
                b->barStyle_ = (b->barStyle_ & ~(DWORD)CBRS_ALIGN_ANY) | (d->barStyle_ & CBRS_ALIGN_ANY);
                d->m_arrBars.push_back(b);
            }
            d->m_arrBars.push_back(nullptr);
        }
    }
    static std::vector<int> lengths(CWinScriptSizeDockBar *d, const std::vector<CControlBar *> &bars)
    {
        std::vector<int> v;
        for (CControlBar *b : bars)
            v.push_back(d->BarLength(b));
        return v;
    }
};

TEST_F(Docking, DefaultSizesFollowTheParentsClientArea)
{
    // The numbers fit a chain of rounded divisions. For 1000 x 700 the floating size is 1000 / 2
    // by 700 / 4 = 175, the horizontal height is 175 / 2 = 87 and the vertical width is 87 * 3 / 2
    // = 130. Taking 3 / 16 of 700 directly would give 131, so the order of rounding matters.
    struct { int w, h; CSize fl, horz, vert; } cases[] = {
        {800, 600, {400, 150}, {400, 75}, {112, 266}},
        {1000, 700, {500, 175}, {500, 87}, {130, 333}},
        {802, 602, {401, 150}, {401, 75}, {112, 267}},
    };
    for (auto &c : cases) {
        Frame *f = makeFrame(c.w, c.h);
        auto *b = new Bar;
        // rectDefault asks for sizes derived from the parent; the rectangle that sizable() passes
        // is explicit.
        ASSERT_TRUE(b->Create(f, "bar", 0, CBRS_ALIGN_TOP, CFrameWnd::rectDefault));
        EXPECT_EQ(b->m_FloatSize.cx, c.fl.cx) << c.w << "x" << c.h;
        EXPECT_EQ(b->m_FloatSize.cy, c.fl.cy) << c.w << "x" << c.h;
        EXPECT_EQ(b->m_HorzDockSize.cx, c.horz.cx) << c.w << "x" << c.h;
        EXPECT_EQ(b->m_HorzDockSize.cy, c.horz.cy) << c.w << "x" << c.h;
        EXPECT_EQ(b->m_VertDockSize.cx, c.vert.cx) << c.w << "x" << c.h;
        EXPECT_EQ(b->m_VertDockSize.cy, c.vert.cy) << c.w << "x" << c.h;
        f->DestroyWindow();
    }
}

TEST_F(Docking, RowsAreFittedToALength)
{
    // A bar's share is weighted by its length plus one. For +100 the first gets 101 * 100 / 402 =
    // 25 and the last the other 75. At -390 only 10 would be left for two bars, so both stop at 14
    // and the row stays longer than asked.
    struct { std::vector<int> lens; int delta; std::vector<int> want; } cases[] = {
        {{100, 300}, -200, {50, 150}},   // 101 * -200 / 402 = -50, the last takes the rest
        {{100, 300}, 100, {125, 375}},
        {{100, 300}, -390, {14, 14}},    // nothing below 14
        {{50, 50, 50}, -30, {40, 40, 40}},
        {{200}, 50, {250}},
    };
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_BOTTOM);
    for (auto &c : cases) {
        std::vector<CControlBar *> bars;
        for (int len : c.lens)
            bars.push_back(sizable(len));
        rows(d, {bars});
        _ROWSIZEINFO info;
        d->GetRowSizeInfo(1, info);
        // The target is a whole row's width, splitters and overlaps included, so adding delta to
        // the measured total puts exactly delta on the sizable bars. The answer is TRUE even where
        // the minimum keeps the target out of reach.
        EXPECT_TRUE(d->AdjustRowSizes(1, info.nTotalWidth + c.delta));
        EXPECT_EQ(lengths(d, bars), c.want) << "delta " << c.delta;
        for (CControlBar *b : bars)
            b->DestroyWindow();
    }
}

TEST_F(Docking, RowTotalsCountSplittersAndOverlaps)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_TOP);
    Bar *a = sizable(100, 40), *b = sizable(300, 60);
    Fixed *t = fixed();
    rows(d, {{a, t, b}});
    _ROWSIZEINFO info;
    d->GetRowSizeInfo(1, info);
    // The tool bar's length is measured because the test does not set it.
    int tl = d->BarLength(t);
    // start -2, splitters before the tool bar and before b, -2 per bar
    EXPECT_EQ(info.nFlexWidth, 400);
    // The constants come to 8, which is why the total below is 400 + 8 + tl.
    EXPECT_EQ(info.nFixedWidth, -2 + 8 + tl + 8 - 3 * 2);
    EXPECT_EQ(info.nTotalWidth, 400 + 8 + tl);
    EXPECT_EQ(info.nMaxHeight, 60);
    EXPECT_EQ(info.nMaxFixedHeight, 26);
    EXPECT_EQ(info.nFlexBars, 2);
    EXPECT_EQ(info.nTotalBars, 3);
    // a row without sizable bars is not fitted
    rows(d, {{t}});
    // With no sizable bar there is nothing to stretch, and the caller learns this from the answer.
    EXPECT_FALSE(d->AdjustRowSizes(1, 500));
}

TEST_F(Docking, ShrinkingWithinARowStopsAt14)
{
    // `pos` is the slot where shrinking starts, and `answer` is what was really gained. Going
    // right with 100, the first bar gives 86 and stops at 14, then the second gives the missing
    // 14. The most to be had is 86 + 36 + 16 = 138.
    struct { bool right; int pos, amount; bool apply; int answer, bars; std::vector<int> want; } cases[] = {
        {true, 1, 40, true, 40, 1, {60, 50, 30}},
        {true, 1, 100, true, 100, 2, {14, 36, 30}},
        {true, 1, 500, true, 138, 3, {14, 14, 14}},   // only what the bars give up
        {true, 1, -20, true, -20, 1, {120, 50, 30}},  // a negative amount lengthens the first
        {true, 2, 40, false, 40, 2, {100, 50, 30}},   // measured only
        {false, 3, 20, true, 20, 2, {100, 46, 14}},   // 30 - 20 falls below 15: 14, the rest goes on
        {false, 3, 500, false, 138, 3, {100, 50, 30}},
    };
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_BOTTOM);
    for (auto &c : cases) {
        std::vector<CControlBar *> bars {sizable(100), sizable(50), sizable(30)};
        rows(d, {bars});
        // No case expects -1, so a count that was not written shows up.
        int n = -1;
        int got = c.right ? d->ShrinkRowToRight(c.pos, c.amount, c.apply, &n) : d->ShrinkRowToLeft(c.pos, c.amount, c.apply, &n);
        EXPECT_EQ(got, c.answer) << (c.right ? "right " : "left ") << c.amount;
        EXPECT_EQ(n, c.bars) << (c.right ? "right " : "left ") << c.amount;
        // Also checked for the measuring calls, whose lengths must come out unchanged.
        EXPECT_EQ(lengths(d, bars), c.want) << (c.right ? "right " : "left ") << c.amount;
        for (CControlBar *b : bars)
            b->DestroyWindow();
    }
}

TEST_F(Docking, SplittersGoBetweenAndAfterSizableBars)
{
    // S sizable, F fixed; the splitters a layout makes, as "type:slot"
    struct { UINT edge; const char *row; std::vector<std::string> want; } cases[] = {
        {AFX_IDW_DOCKBAR_TOP, "SS", {"1:2", "2:3"}},     // in the row, then after the last row
        {AFX_IDW_DOCKBAR_BOTTOM, "SS", {"2:1", "1:2"}},  // before the row, then in it
        {AFX_IDW_DOCKBAR_TOP, "FFF", {}},
        {AFX_IDW_DOCKBAR_TOP, "FSF", {"2:4"}},
        {AFX_IDW_DOCKBAR_TOP, "SFS", {"1:2", "1:3", "2:4"}},
        {AFX_IDW_DOCKBAR_LEFT, "SS", {"2:2", "1:3"}},    // exchanged axes on a vertical dock bar
    };
    for (auto &c : cases) {
        CWinScriptSizeDockBar *d = dockBar(c.edge);
        std::vector<CControlBar *> bars;
        for (const char *k = c.row; *k; k++)
            bars.push_back(*k == 'S' ? (CControlBar *)sizable(100) : (CControlBar *)fixed());
        rows(d, {bars});
        // The layout pass is what fills m_SplitArr; IsHorz() makes it run along the edge under
        // test.
        d->CalcFixedLayout(TRUE, d->IsHorz());
        std::vector<std::string> got;
        for (CSplitterRect *s : d->m_SplitArr)
            got.push_back(std::to_string(s->m_type) + ":" + std::to_string(s->m_nPos));
        EXPECT_EQ(got, c.want) << c.row << " on " << std::hex << c.edge;
        for (CControlBar *b : bars)
            b->DestroyWindow();
        // The bars have just deleted themselves, and the top dock bar serves several cases:
        // neither their pointers nor the old splitters may reach the next layout.
        d->m_arrBars.assign(1, nullptr);
        d->DeleteSplitterRects();
    }
}

TEST_F(Docking, ChecksumChangesWithBarsAndRows)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_BOTTOM);
    Bar *a = sizable(100), *b = sizable(100), *c = sizable(100);
    // The low byte is the number of visible bars and the part above it depends on their
    // arrangement. Three layouts show 3 bars and differ only in the upper part: 10, 14 and 6.
    struct { std::vector<std::vector<CControlBar *>> layout; Bar *hidden; int want; } cases[] = {
        {{{a, b}, {c}}, nullptr, 10 * 256 + 3},
        {{{a, b}, {c}}, b, 6 * 256 + 2},
        {{{a}, {b}, {c}}, nullptr, 14 * 256 + 3},
        {{{a, b, c}}, nullptr, 6 * 256 + 3},
    };
    for (auto &k : cases) {
        // Visibility is set anew for all three bars, since they are shared by the cases and the
        // second one hides b.
        for (Bar *x : {a, b, c})
            x->ShowWindow(x == k.hidden ? SW_HIDE : SW_SHOWNA);
        rows(d, k.layout);
        EXPECT_EQ(d->CheckSumBars(), k.want);
    }
}

TEST_F(Docking, TilingSharesTheRowEvenly)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_TOP);
    std::vector<CControlBar *> bars {sizable(100, 30), sizable(50, 70), sizable(10, 20)};
    rows(d, {bars});
    // Set by hand because no layout has run; tiling takes the row's length from it.
    d->m_LayoutSize = CSize(1000, 500);
    d->TileDockedBars();
    // 1000 less -2 + 8 + 8 - 3 * 2 = 992, in thirds with the rest to the last
    EXPECT_EQ(lengths(d, bars), (std::vector<int> {330, 330, 332}));
    // The bars began 30, 70 and 20 thick; tiling gives them the thickness of the thickest.
    for (CControlBar *b : bars)
        EXPECT_EQ(b->CalcFixedLayout(FALSE, TRUE).cy, 70);
}

TEST_F(Docking, ABarShownAgainMakesRoomInItsRow)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_BOTTOM);
    Bar *a = sizable(200), *b = sizable(300);
    rows(d, {{a, b}});
    d->ParentResized(RECT {0, 0, 600, 400});
    // The 2 is what a row of two sizable bars adds: -2 at the start, 8 for the splitter, -2 per
    // bar.
    EXPECT_EQ(d->BarLength(a) + d->BarLength(b) + 2, 600);
    b->ShowWindow(SW_HIDE);
    d->ParentResized(RECT {0, 0, 600, 400});
    // One bar has no splitter, which leaves -2 - 2 = -4, so it must be 604 long to fill 600.
    EXPECT_EQ(d->BarLength(a), 604);  // alone, it takes the row
    b->ShowWindow(SW_SHOWNA);
    d->ParentResized(RECT {0, 0, 600, 400});
    // The returning bar must not be squeezed to its minimum: a has grown to 604 and has to give
    // the room back. The bounds leave some play for rounding, while the sum below is exact.
    EXPECT_GE(d->BarLength(b), 290);
    EXPECT_LE(d->BarLength(a), 310);
    EXPECT_EQ(d->BarLength(a) + d->BarLength(b) + 2, 600);
    // nothing changed: no refit
    d->SetBarLength(a, 123, 50);
    d->ParentResized(RECT {0, 0, 600, 400});
    // 123 no longer adds up to 600 with b, so a refit would have changed it.
    EXPECT_EQ(d->BarLength(a), 123);
}

TEST_F(Docking, ANewBarKeepsTheRowsLength)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_BOTTOM);
    Bar *a = sizable(300), *b = sizable(300), *c = sizable(100);
    // The length the new bar asks for, and so what its neighbours have to give up.
    c->m_NaturalSize = CSize(100, 50);
    rows(d, {{a, b}});
    _ROWSIZEINFO before;
    d->GetRowSizeInfo(1, before);
    rows(d, {{a, b, c}});
    d->AdjustForNewBar(c);
    std::vector<CControlBar *> others {a, b};
    _ROWSIZEINFO after;
    // This overload measures a given list of bars, here the row as if c were not in it.
    d->GetRowSizeInfo(after, others);
    // Before, a and b take 300 + 300 + 2 = 602; afterwards they must take 502.
    EXPECT_EQ(after.nTotalWidth, before.nTotalWidth - 100);
}

TEST_F(Docking, DropPositionsNameTheRowUnderTheCentre)
{
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_TOP);
    Bar *a = sizable(200, 40), *b = sizable(200, 40), *c = sizable(200, 60), *x = sizable(100, 40);
    // x is the bar being dropped. It is hidden and stays out of rows(), so it does not count in
    // the results.
    x->ShowWindow(SW_HIDE);
    rows(d, {{a, b}, {c}});
    // The hit tests compare screen positions, which rows() alone does not assign.
    frame->RecalcLayout();
    RECT dr;
    d->GetWindowRect(&dr);
    // rows 40 and 60 high, each less the 2-pixel overlap
    struct { long y; int pos; int bars; } cases[] = {
        {dr.top + 10, 3, 2}, {dr.top + 60, 5, 1}, {dr.top + 300, 6, 0},
    };
    for (auto &k : cases) {
        CRect r(dr.left + 10, k.y - 5, dr.left + 60, k.y + 5);
        EXPECT_EQ(d->TestInsertPosition(x, r), k.pos) << k.y - dr.top;
        EXPECT_EQ(d->BarsOnThisRow(x, r), k.bars) << k.y - dr.top;
    }
    // A bar that is already docked does not count itself: a's row answers 1, for b.
    EXPECT_EQ(d->BarsOnThisRow(a, CRect(dr.left, dr.top + 5, dr.left + 10, dr.top + 15)), 1);
}

TEST_F(Docking, TrackerKeepsToItsLimitsAndAxis)
{
    // The KEEP styles hold the named edges at their start values, so KEEP_TOP_BOTTOM moves only
    // sideways. There the left edge may reach the limit's right side, 300, which puts the right
    // edge at 304. Downwards the top stops at 190, 10 short of the limit's bottom. An empty limit
    // means no limit.
    struct { UINT style; CRect limit; CRect start, moved, want; } cases[] = {
        {CWinScriptRectTracker::KEEP_TOP_BOTTOM, {0, 0, 300, 200}, {100, 0, 104, 50}, {400, 30, 404, 80}, {300, 0, 304, 50}},
        {CWinScriptRectTracker::KEEP_TOP_BOTTOM, {50, 0, 300, 200}, {100, 0, 104, 50}, {10, 0, 14, 50}, {50, 0, 54, 50}},
        {CWinScriptRectTracker::KEEP_LEFT_RIGHT, {0, 20, 300, 200}, {0, 100, 300, 104}, {40, 500, 340, 504}, {0, 190, 300, 194}},
        {0, {}, {0, 0, 10, 10}, {-50, -50, -40, -40}, {-50, -50, -40, -40}},  // no limit
    };
    for (auto &c : cases) {
        CWinScriptRectTracker t;
        t.m_nStyle = c.style;
        t.m_rectLimit = c.limit;
        t.m_rectStart = c.start;
        RECT r = c.moved;
        // hitMiddle moves the whole rectangle, so its size has to survive the clamping.
        t.AdjustRect(CRectTracker::hitMiddle, &r);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

TEST(DockingRect, AdjustRectangleMovesTheLeastToTakeThePoint)
{
    // Left and top belong to the rectangle, right and bottom do not. A point at x = 20 is thus
    // just outside 10..20 and shifts it by 1, while (10, 19) is inside and moves nothing. For (5,
    // 25) the bottom has to become 26, so the top becomes 16.
    struct { CRect r; CPoint p; CRect want; } cases[] = {
        {{10, 10, 20, 20}, {20, 5}, {11, 5, 21, 15}},
        {{10, 10, 20, 20}, {15, 15}, {10, 10, 20, 20}},
        {{10, 10, 20, 20}, {5, 25}, {5, 16, 15, 26}},
        {{10, 10, 20, 20}, {10, 19}, {10, 10, 20, 20}},
    };
    for (auto &c : cases) {
        CRect r = c.r;
        AdjustRectangle(r, c.p);
        EXPECT_EQ(r.left, c.want.left) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.top, c.want.top) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.right, c.want.right) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.p.x << "," << c.p.y;
    }
}
TEST_F(Docking, FloatingFramesAreArrangedWithoutOverlap)
{
    Frame *box = makeFrame(1000, 600);
    // `want` follows the order of `sizes`, not the order of placing. Orientation 1 fills from the
    // top left, 2 from the top right and 0 from the bottom right: 1000 - 300 = 700 and 600 - 200 =
    // 400.
    struct { std::vector<CSize> sizes; DWORD orient; std::vector<CPoint> want; } cases[] = {
        // each at the left of the lowest stack of bands tall enough
        {{{300, 200}, {200, 100}, {100, 100}}, 1, {{0, 0}, {0, 200}, {0, 300}}},
        {{{100, 100}, {300, 200}}, 1, {{0, 200}, {0, 0}}},  // the largest goes first
        {{{300, 200}}, 0, {{700, 400}}},                     // from the bottom right
        {{{300, 200}, {200, 100}}, 2, {{700, 0}, {800, 200}}},
        {{{200, 700}}, 1, {{5, 5}}},                         // taller than the client area: not moved
    };
    for (auto &c : cases) {
        std::vector<CWnd *> windows;
        for (CSize s : c.sizes) {
            auto *w = new CWnd;
            // Starts at (5, 5), a place no arrangement here produces, so a window that was left
            // alone can be told from one that was moved.
            EXPECT_TRUE(w->CreateEx(0, "AfxFrameOrView", "", WS_POPUP, RECT {5, 5, 5 + s.cx, 5 + s.cy}, nullptr, 0));
            windows.push_back(w);
        }
        ArrangeWindowsInWindow(box, windows, c.orient);
        for (size_t i = 0; i < windows.size(); i++) {
            RECT r;
            windows[i]->GetWindowRect(&r);
            EXPECT_EQ(r.left, c.want[i].x) << "orient " << c.orient << " window " << i;
            EXPECT_EQ(r.top, c.want[i].y) << "orient " << c.orient << " window " << i;
            windows[i]->DestroyWindow();
            // A plain CWnd does not delete itself with its window as Bar does.
            delete windows[i];
        }
    }
    box->DestroyWindow();
}

TEST_F(Docking, DockFrameHelpers)
{
    CWinScriptDockFrame dock(frame);
    CWinScriptSizeDockBar *d = dockBar(AFX_IDW_DOCKBAR_TOP);
    Bar *a = sizable(200, 40), *b = sizable(300, 40);
    // Docks through the frame, unlike rows(), so the array checked below is the library's own
    // work.
    frame->DockControlBar(a, AFX_IDW_DOCKBAR_TOP);
    frame->RecalcLayout();
    dock.DockControlBarLeftOf(b, a);
    frame->RecalcLayout();
    // Fatal, because the slots are indexed next. The 4 entries are the leading null, a, b and the
    // closing null.
    ASSERT_EQ(d->m_arrBars.size(), 4u);  // one row: a, then b beside it
    EXPECT_EQ(d->m_arrBars[1], (void *)a);
    EXPECT_EQ(d->m_arrBars[2], (void *)b);
    // The search begins at the given index and answers an index into the whole array, or -1 when
    // the bar lies before the start.
    EXPECT_EQ(FindInArray(d->m_arrBars, 1, b), 2);
    EXPECT_EQ(FindInArray(d->m_arrBars, 3, b), -1);
    // An arbitrary nonzero value: ForceLayoutAdjust must find the dock bar through b and reset its
    // count.
    d->m_CountBars = 77;
    ForceLayoutAdjust(b);
    EXPECT_EQ(d->m_CountBars, 0);
    dock.TileDockedBars(CBRS_ALIGN_TOP);
    // An odd length cannot be halved, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(d->BarLength(a) - d->BarLength(b)), 1);
    std::vector<CWnd *> floating;
    frame->FloatControlBar(b, CPoint(300, 300), CBRS_ALIGN_TOP);
    dock.GetFloatingBars(floating);
    // Fatal, since floating[0] is read next; a is still docked and must not be listed.
    ASSERT_EQ(floating.size(), 1u);
    EXPECT_NE(dynamic_cast<CSizableMiniDockFrameWnd *>(floating[0]), nullptr);
}
}  // namespace
