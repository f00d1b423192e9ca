// The scroll bar control, headless: what a press on each part, a drag of
// the thumb and each key tell the parent, and the range, page and position
// kept within bounds.
#include "winapi/scrollbar.h"
#include "winapi/testing.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// A parent noting each scroll message: {code, position}.
struct Parent : CWnd {
    std::vector<std::pair<UINT, int>> got;
    UINT msg = 0;
    HWND from = nullptr;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_HSCROLL || m == WM_VSCROLL) {
            got.emplace_back(LOWORD(w), (short)HIWORD(w));
            msg = m;
            from = (HWND)l;
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

struct ScrollBar : ::testing::Test {
    Parent top;
    CScrollBar bar;
    void SetUp() override
    {
        unsetenv("DISPLAY");
        ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {10, 10, 210, 210}, nullptr, 0));
        // 16 wide, 116 high: arrows of 16 at each end, a trough of 84
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT {20, 20, 36, 136}, &top, 7));
        bar.SetScrollRange(0, 99);
    }
    void TearDown() override { top.DestroyWindow(); }
};

constexpr std::pair<UINT, int> kEnd {SB_ENDSCROLL, 0};

TEST_F(ScrollBar, PressesOnEachPartTellTheirCode)
{
    // at position 50 the 16-pixel thumb lies at 16 + 68 * 50 / 99 = 50 .. 66
    struct Row {
        int y;
        UINT code;
    } rows[] = {{8, SB_LINEUP}, {110, SB_LINEDOWN}, {40, SB_PAGEUP}, {80, SB_PAGEDOWN}};
    for (const Row &r : rows) {
        bar.SetScrollPos(50);
        top.got.clear();
        winapi::injectClick(bar.m_hWnd, 8, r.y);
        EXPECT_EQ(top.got, (std::vector<std::pair<UINT, int>> {{r.code, 0}, kEnd})) << "at y " << r.y;
        EXPECT_EQ(top.msg, (UINT)WM_VSCROLL);
        EXPECT_EQ(top.from, bar.m_hWnd);
        EXPECT_EQ(bar.GetScrollPos(), 50) << "the bar does not move itself";
    }
}

TEST_F(ScrollBar, TheThumbDraggedTracksThenSettles)
{
    bar.SetScrollPos(50);
    top.got.clear();
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 55));  // 5 into the thumb
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 89));    // the thumb at the trough's end
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 300));   // past it: still the end
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 55));    // back half way
    SCROLLINFO si {sizeof si, 0, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&si, SIF_TRACKPOS | SIF_POS);
    EXPECT_EQ(si.nTrackPos, 50);
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 16 + 5 + 17));  // a quarter: 99 * 17 / 68
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8, 38));
    EXPECT_EQ(top.got, (std::vector<std::pair<UINT, int>> {{SB_THUMBTRACK, 99},
                                                           {SB_THUMBTRACK, 50},
                                                           {SB_THUMBTRACK, 25},
                                                           {SB_THUMBPOSITION, 25},
                                                           kEnd}));
}

TEST_F(ScrollBar, KeysTellLinesPagesAndEnds)
{
    struct Row {
        UINT vk;
        UINT code;
    } rows[] = {{VK_UP, SB_LINEUP},   {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},     {VK_END, SB_BOTTOM}};
    bar.SetFocus();
    for (const Row &r : rows) {
        top.got.clear();
        winapi::injectKey(bar.m_hWnd, r.vk, 0);
        EXPECT_EQ(top.got, (std::vector<std::pair<UINT, int>> {{r.code, 0}, kEnd})) << "key " << r.vk;
    }
    // a horizontal bar: Left and Right, told as WM_HSCROLL
    CScrollBar h;
    ASSERT_TRUE(h.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, RECT {40, 150, 190, 166}, &top, 8));
    h.SetFocus();
    top.got.clear();
    winapi::injectKey(h.m_hWnd, VK_RIGHT, 0);
    winapi::injectKey(h.m_hWnd, VK_UP, 0);  // not a key of a horizontal bar
    EXPECT_EQ(top.got, (std::vector<std::pair<UINT, int>> {{SB_LINERIGHT, 0}, kEnd}));
    EXPECT_EQ(top.msg, (UINT)WM_HSCROLL);
    EXPECT_EQ(top.from, h.m_hWnd);
}

TEST_F(ScrollBar, RangePageAndPositionStayWithinBounds)
{
    struct Row {
        int lo, hi;
        UINT page;
        int pos, want;
    } rows[] = {
        {0, 99, 0, 200, 99},   // past the end: the end
        {0, 99, 10, 200, 90},  // with a page the last page shows the end
        {0, 99, 10, -5, 0},    // before the start
        {99, 0, 0, 40, 40},    // a range given backwards
        {5, 5, 0, 9, 5},       // one position only
    };
    for (const Row &r : rows) {
        SCROLLINFO si {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, r.lo, r.hi, r.page, r.pos, 0};
        bar.SetScrollInfo(&si);
        EXPECT_EQ(bar.GetScrollPos(), r.want) << r.lo << ".." << r.hi << " page " << r.page << " pos " << r.pos;
        int lo = -1, hi = -1;
        bar.GetScrollRange(&lo, &hi);
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(std::min(r.lo, r.hi), std::max(r.lo, r.hi)));
    }
    bar.SetScrollRange(0, 99);
    EXPECT_EQ(bar.SetScrollPos(30), 5) << "the old position answered";
    EXPECT_EQ(bar.SetScrollPos(120), 30);
    EXPECT_EQ(bar.GetScrollPos(), 99);
}
}  // namespace
