// Controls painted under Xvfb. Controls asking their parent while they paint: the colours
// a parent answers to WM_CTLCOLORSTATIC and WM_CTLCOLOREDIT, an owner-drawn
// button's face drawn by the parent on WM_DRAWITEM, and both handed back
// to the control when the parent leaves them. The expected colours are
// those the test's handlers paint, read at points computed from the
// controls' places on the layer's canvas. And a scroll bar's trough, thumb
// and arrows where its position puts them; a splitter's rows opened, sized
// by dragging their bar with the pointer through X, and closed. And a
// window DC in metric units with palettes, pattern brushes and copies.
#include "celvane/testsupport.h"
#include "winapi/filedialog.h"
#include "winapi/ownerdraw.h"
#include "winapi/scrollbar.h"
#include "winapi/splitter.h"
#include "winapi/testing.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <vector>

using namespace celvane::test;

namespace {
// one server for the whole program: the layer keeps its connection
const Xvfb &server()
{
    static Xvfb x;
    setenv("DISPLAY", x.display().c_str(), 1);
    return x;
}

// the canvas of a top-level window, saved as build/test-artifacts/winapi/NAME.ppm
std::vector<uint32_t> canvasOf(CWnd &top, const char *name, int &w, int &h)
{
    std::vector<uint32_t> px;
    if (!winapi::canvas(top.m_hWnd, w, h, px))
        return px;
    std::string dir = buildBase() + "/test-artifacts";
    mkdir(dir.c_str(), 0755);
    mkdir((dir += "/winapi").c_str(), 0755);
    std::ofstream out(dir + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t v : px)
        out.put((char)(v >> 16)).put((char)(v >> 8)).put((char)v);
    return px;
}
uint32_t rgb(COLORREF c) { return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }

constexpr COLORREF kYellow = RGB(255, 255, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
                   kRed = RGB(255, 0, 0), kMagenta = RGB(255, 0, 255), kCyan = RGB(0, 255, 255);

// Answers for the controls 1 (static: yellow, blue text), 3 (owner-drawn
// button: red, a blue square at 2, 2) and 5 (edit: cyan); leaves 2 and 4.
struct Parent : CWnd {
    CBrush yellow {kYellow}, cyan {kCyan};
    std::vector<UINT> asked;  // {message, control id} in turn
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CTLCOLORSTATIC || m == WM_CTLCOLOREDIT) {
            int id = ::GetDlgCtrlID((HWND)l);
            asked.insert(asked.end(), {m, (UINT)id});
            auto *dc = (CCtlColorDC *)w;
            dc->SetTextColor(kBlue);
            if (id == 1)
                return (LRESULT)&yellow;
            if (id == 5)
                return (LRESULT)&cyan;
            return 0;
        }
        if (m == WM_DRAWITEM) {
            auto *di = (DRAWITEMSTRUCT *)l;
            asked.insert(asked.end(), {m, (UINT)w});
            if (w != 3 || di->CtlType != ODT_BUTTON)
                return FALSE;
            di->hDC->FillSolidRect(di->rcItem, kRed);
            di->hDC->FillSolidRect(RECT {2, 2, 6, 6}, kBlue);
            return TRUE;
        }
        return CWnd::WindowProc(m, w, l);
    }
};
// controls that answer for themselves what the parent left
struct OwnStatic : CStatic {
    CBrush green {kGreen};
    BOOL OnChildNotify(UINT m, WPARAM, LPARAM, LRESULT *r) override
    {
        if (m != WM_CTLCOLORSTATIC)
            return FALSE;
        *r = (LRESULT)&green;
        return TRUE;
    }
};
struct OwnButton : CButton {
    BOOL OnChildNotify(UINT m, WPARAM, LPARAM l, LRESULT *r) override
    {
        if (m != WM_DRAWITEM)
            return FALSE;
        auto *di = (DRAWITEMSTRUCT *)l;
        di->hDC->FillSolidRect(di->rcItem, kMagenta);
        *r = TRUE;
        return TRUE;
    }
};

TEST(ControlColours, ParentsAnswerAndControlsAnswerWhatIsLeft)
{
    server();
    Parent top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 200, 120}, nullptr, 0));
    CStatic s1;
    OwnStatic s2;
    CButton b3;
    OwnButton b4;
    CEdit e5;
    ASSERT_TRUE(s1.CreateEx(0, "STATIC", "Wide", WS_CHILD | WS_VISIBLE, RECT {10, 10, 90, 30}, &top, 1));
    ASSERT_TRUE(s2.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, RECT {100, 10, 190, 30}, &top, 2));
    ASSERT_TRUE(b3.CreateEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT {10, 40, 90, 70}, &top, 3));
    ASSERT_TRUE(b4.CreateEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT {100, 40, 190, 70}, &top, 4));
    ASSERT_TRUE(e5.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, RECT {10, 80, 90, 100}, &top, 5));
    int w = 0, h = 0;
    std::vector<uint32_t> px = canvasOf(top, "control-colours", w, h);
    ASSERT_FALSE(px.empty());
    // the canvas holds 0x00RRGGBB
    auto at = [&](int px_, int py) { return px[(size_t)py * w + px_]; };
    struct Point {
        const char *what;
        int x, y;
        COLORREF want;
    } points[] = {
        {"the parent's background for the static", 88, 12, kYellow},
        {"the background the static chose itself", 188, 28, kGreen},
        {"the face the parent drew", 80, 60, kRed},
        {"the square in it", 13, 43, kBlue},
        {"the face the button drew itself", 150, 55, kMagenta},
        {"the edit field's background", 80, 95, kCyan},
    };
    for (const Point &p : points)
        EXPECT_EQ(at(p.x, p.y), rgb(p.want)) << p.what;
    // the static's text in the parent's colour: bluish pixels, none black
    int blue = 0, black = 0;
    for (int y = 10; y < 30; y++)
        for (int xx = 10; xx < 90; xx++) {
            uint32_t v = at(xx, y);
            int r = v >> 16 & 255, g = v >> 8 & 255, b = v & 255;
            blue += b > 200 && r < 60 && g < 60;
            black += r < 60 && g < 60 && b < 60;
        }
    EXPECT_GT(blue, 5);
    EXPECT_EQ(black, 0);
    // each control asked its parent
    for (UINT id : {1u, 2u, 3u, 4u, 5u}) {
        bool found = false;
        for (size_t k = 0; k + 1 < top.asked.size(); k += 2)
            found |= top.asked[k + 1] == id;
        EXPECT_TRUE(found) << "control " << id;
    }
    top.DestroyWindow();
}

// Two owner-drawn lists and a scroll bar whose parent answers: list 1
// (LBS_OWNERDRAWVARIABLE) rows of 10, 15 and 20 pixels, list 2
// (LBS_OWNERDRAWFIXED) one height of 25 asked once; each row filled in
// its item's colour, except list 2's third, left to the list. The lists'
// background cyan, the bar's trough yellow.
struct ListParent : CWnd {
    CBrush cyan {kCyan}, yellow {kYellow};
    std::vector<std::pair<UINT, UINT>> measured, drawn;  // {control, item}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CTLCOLORLISTBOX)
            return (LRESULT)&cyan;
        if (m == WM_CTLCOLORSCROLLBAR)
            return (LRESULT)&yellow;
        if (m == WM_MEASUREITEM) {
            auto *mi = (MEASUREITEMSTRUCT *)l;
            measured.emplace_back(mi->CtlID, mi->itemID);
            mi->itemHeight = mi->CtlID == 1 ? 10 + 5 * mi->itemID : 25;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            auto *di = (DRAWITEMSTRUCT *)l;
            if (di->CtlType != ODT_LISTBOX || (di->CtlID == 2 && di->itemID == 2))
                return FALSE;
            drawn.emplace_back(di->CtlID, di->itemID);
            const COLORREF fill[] = {kRed, kGreen, kMagenta};
            di->hDC->FillSolidRect(di->rcItem, fill[di->itemID % 3]);
            // told that its row has the focus, an owner draws the mark
            if (di->itemState & ODS_FOCUS)
                di->hDC->DrawFocusRect(&di->rcItem);
            return TRUE;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

TEST(OwnerDraw, ListRowsMeasuredAndDrawnByTheParentAndColoursAsked)
{
    server();
    ListParent top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 260, 120}, nullptr, 0));
    CListBox variable, fixed;
    CScrollBar bar;
    ASSERT_TRUE(variable.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE,
                                  RECT {10, 10, 110, 110}, &top, 1));
    ASSERT_TRUE(fixed.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, RECT {120, 10, 220, 110},
                               &top, 2));
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT {230, 10, 246, 110}, &top, 3));
    bar.SetScrollRange(0, 99);
    for (CListBox *lb : {&variable, &fixed})
        for (const char *t : {"one", "two", "three"})
            lb->AddString(t);
    using Asks = std::vector<std::pair<UINT, UINT>>;
    EXPECT_EQ(top.measured, (Asks {{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    EXPECT_EQ(variable.SendMessage(LB_GETITEMHEIGHT, 2), 20);
    EXPECT_EQ(fixed.SendMessage(LB_GETITEMHEIGHT, 2), 25);
    int w = 0, h = 0;
    std::vector<uint32_t> px = canvasOf(top, "owner-drawn-lists", w, h);
    ASSERT_FALSE(px.empty());
    auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
    // rows from 2 inside each list: list 1 at 2, 12, 27 (ending at 47);
    // list 2 at 2, 27, 52 (ending at 77)
    struct Point {
        const char *what;
        int x, y;
        COLORREF want;
    } points[] = {
        {"list 1: the first row's top", 60, 10 + 2, kRed},    {"its last line", 60, 10 + 11, kRed},
        {"the second row, 15 high", 60, 10 + 12, kGreen},      {"its last line", 60, 10 + 26, kGreen},
        {"the third row, 20 high", 60, 10 + 27, kMagenta},     {"its last line", 60, 10 + 46, kMagenta},
        {"the list's background below", 60, 10 + 48, kCyan},   {"list 2: the first row", 170, 10 + 26, kRed},
        {"the second row", 170, 10 + 27, kGreen},              {"its last line", 170, 10 + 51, kGreen},
        {"the row the list drew itself", 215, 10 + 53, kCyan}, {"the background below", 170, 10 + 80, kCyan},
        {"the scroll bar's trough", 238, 10 + 70, kYellow},
    };
    for (const Point &p : points)
        EXPECT_EQ(at(p.x, p.y), rgb(p.want)) << p.what;
    for (std::pair<UINT, UINT> row : Asks {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}})
        EXPECT_NE(std::find(top.drawn.begin(), top.drawn.end(), row), top.drawn.end())
            << "control " << row.first << " item " << row.second;
    top.DestroyWindow();
}

// The focus of an owner-drawn list: the owner that draws the focused row
// draws its dotted mark (told by ODS_FOCUS), and the list draws none over
// it, which would take it away again; a row the list draws itself gets
// the list's mark. A mark shows as a row's top line whose pixels turn
// between the row's colour and its inverse.
TEST(OwnerDraw, TheFocusedRowShowsOneMarkWhoeverDrawsIt)
{
    server();
    ListParent top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 130, 120}, nullptr, 0));
    CListBox fixed;
    ASSERT_TRUE(fixed.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, RECT {10, 10, 110, 110},
                               &top, 2));
    for (const char *t : {"one", "two", "three"})
        fixed.AddString(t);
    fixed.SetFocus();
    // rows of 25 from 2 inside the list: the first the owner's (red), the
    // third the list's own (cyan)
    struct Row {
        const char *what;
        int item, top;
        COLORREF ground;
    } rows[] = {{"the owner's row", 0, 10 + 2, kRed}, {"the list's own row", 2, 10 + 52, kCyan}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fixed.SendMessage(LB_SETCARETINDEX, r.item);
        int w = 0, h = 0;
        std::vector<uint32_t> px = canvasOf(top, "owner-drawn-focus", w, h);
        ASSERT_FALSE(px.empty());
        int dots = 0;
        for (int x = 30; x < 90; x++) {
            uint32_t p = px[(size_t)r.top * w + x], q = px[(size_t)r.top * w + x + 1];
            dots += (p == rgb(r.ground) && q == (rgb(r.ground) ^ 0xFFFFFFu)) ||
                    (q == rgb(r.ground) && p == (rgb(r.ground) ^ 0xFFFFFFu));
        }
        EXPECT_GE(dots, 55) << "the row's top line is no dotted mark";
    }
    top.DestroyWindow();
}

// A vertical bar 16 wide and 116 high at position 50 of 0..99: arrows of
// 16 at each end, a 16-pixel thumb at 16 + 68 * 50 / 99 = 50 .. 66.
TEST(ScrollBarPicture, TroughThumbAndArrowsWhereThePositionPutsThem)
{
    server();
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 60, 130}, nullptr, 0));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT {20, 5, 36, 121}, &top, 1));
    bar.SetScrollRange(0, 99);
    bar.SetScrollPos(50);
    int w = 0, h = 0;
    std::vector<uint32_t> px = canvasOf(top, "scrollbar", w, h);
    ASSERT_FALSE(px.empty());
    auto at = [&](int x, int y) { return px[(size_t)(y + 5) * w + x + 20]; };  // in the bar's coordinates
    struct Point {
        const char *what;
        int x, y;
        int colour;
    } points[] = {
        {"the trough above the thumb", 8, 30, COLOR_BTNHIGHLIGHT}, {"the trough below it", 8, 90, COLOR_BTNHIGHLIGHT},
        {"the thumb's face", 8, 58, COLOR_BTNFACE},                {"its shadow below", 8, 65, COLOR_BTNSHADOW},
        {"the top arrow's face", 2, 12, COLOR_BTNFACE},            {"the bottom arrow's face", 2, 104, COLOR_BTNFACE},
    };
    for (const Point &p : points)
        EXPECT_EQ(at(p.x, p.y), rgb(GetSysColor(p.colour))) << p.what;
    // each arrow's triangle in the button text colour
    for (int top0 : {0, 100}) {
        int ink = 0;
        for (int y = top0 + 2; y < top0 + 14; y++)
            for (int x = 2; x < 14; x++)
                ink += at(x, y) == rgb(GetSysColor(COLOR_BTNTEXT));
        EXPECT_GT(ink, 3) << "arrow at " << top0;
    }
    top.DestroyWindow();
}
// The progress bar fills its inside from the left by the position's share
// of the range, in the highlight colour on the button face; the position
// stays within the range, and a range given backwards is empty.
TEST(ProgressBar, FillsItsShareOfTheRange)
{
    server();
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 140, 40}, nullptr, 0));
    CProgressCtrl bar;
    // 104 wide: a frame of 2 on each side around 100 pixels, one a hundredth
    ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT {10, 10, 114, 30}, &top, 1073));
    const struct {
        short lo, hi;
        int pos, wantPos, filled;
    } rows[] = {
        {0, 100, 0, 0, 0},      {0, 100, 25, 25, 25},  {0, 100, 100, 100, 100}, {0, 100, 130, 100, 100},
        {0, 100, -4, 0, 0},     {50, 150, 75, 75, 25}, {0, 10, 5, 5, 50},        {10, 0, 5, 10, 0},
    };
    for (auto &r : rows) {
        bar.SetRange(r.lo, r.hi);
        bar.SetPos(r.pos);
        EXPECT_EQ(bar.GetPos(), r.wantPos) << r.lo << ".." << r.hi << " at " << r.pos;
        int w = 0, h = 0;
        winapi::runUntilIdle();
        std::vector<uint32_t> px = canvasOf(top, "progress-bar", w, h);
        ASSERT_FALSE(px.empty());
        int filled = 0;
        for (int x = 12; x < 112; x++)
            filled += px[(size_t)20 * w + x] == rgb(GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(filled, r.filled) << r.lo << ".." << r.hi << " at " << r.pos;
        if (r.filled < 100) {
            EXPECT_EQ(px[(size_t)20 * w + 12 + r.filled], rgb(GetSysColor(COLOR_BTNFACE))) << "the rest is the face";
        }
    }
    top.DestroyWindow();
}

// A window painted in two halves, white and cyan, and drawn over outside
// painting through a client DC in each raster operation: the pen's colour,
// the destination inverted, the destination XOR the pen. XOR drawn twice
// leaves the picture as painted. What is drawn outside painting is on the
// screen at once (read back from X with xwd), not at the next repaint.
struct Halves : CWnd {
    void OnPaint(CDC *dc) override
    {
        dc->FillSolidRect(RECT {0, 0, 60, 40}, RGB(255, 255, 255));
        dc->FillSolidRect(RECT {60, 0, 120, 40}, kCyan);
    }
};
// the window's pixel at (x, y) as X shows it: xwd's dump through convert
uint32_t screenPixel(HWND top, int x, int y)
{
    std::string cmd = "xwd -silent -id " + std::to_string(winapi::xWindowOf(top)) +
                      " | convert xwd:- -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:-";
    FILE *p = popen(cmd.c_str(), "r");
    unsigned char c[3] = {0, 0, 0};
    size_t n = p ? fread(c, 1, 3, p) : 0;
    if (p)
        pclose(p);
    return n == 3 ? (uint32_t)(c[0] << 16 | c[1] << 8 | c[2]) : 0xFF000000u;
}

TEST(RasterOperations, LinesAndFillsCombineWithWhatIsDrawn)
{
    server();
    Halves top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 120, 40}, nullptr, 0));
    winapi::runUntilIdle();
    const COLORREF pen = RGB(128, 128, 100);
    const uint32_t white = 0xFFFFFF, cyan = rgb(kCyan);
    const struct {
        int rop;
        uint32_t onWhite, onCyan;  // worked out by hand
    } rows[] = {
        {R2_COPYPEN, 0x808064, 0x808064},
        {R2_NOT, 0x000000, 0xFF0000},
        {R2_XORPEN, 0x7F7F9B, 0x807F9B},
    };
    for (auto &r : rows) {
        {
            CClientDC dc(&top);
            EXPECT_EQ(dc.SetROP2(r.rop), R2_COPYPEN);
            dc.FillSolidRect(RECT {10, 10, 110, 14}, pen);  // across both halves
            dc.DrawLine(30, 20, 90, 20, pen);
            EXPECT_EQ(dc.GetROP2(), r.rop);
        }
        int w = 0, h = 0;
        std::vector<uint32_t> px = canvasOf(top, ("rop-" + std::to_string(r.rop)).c_str(), w, h);
        ASSERT_FALSE(px.empty());
        auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
        EXPECT_EQ(at(20, 12), r.onWhite) << "fill over white, rop " << r.rop;
        EXPECT_EQ(at(100, 12), r.onCyan) << "fill over cyan, rop " << r.rop;
        EXPECT_EQ(at(40, 20), r.onWhite) << "line over white, rop " << r.rop;
        EXPECT_EQ(at(80, 20), r.onCyan) << "line over cyan, rop " << r.rop;
        EXPECT_EQ(at(40, 30), white) << "nothing drawn below";
        EXPECT_EQ(screenPixel(top.m_hWnd, 100, 12), r.onCyan) << "on the screen without a repaint, rop " << r.rop;
        EXPECT_EQ(screenPixel(top.m_hWnd, 40, 20), r.onWhite) << "on the screen without a repaint, rop " << r.rop;
        top.Invalidate(TRUE);
        winapi::runUntilIdle();
    }
    // XOR twice: the picture as painted, every pixel
    int w = 0, h = 0;
    std::vector<uint32_t> before = canvasOf(top, "rop-before", w, h);
    {
        CClientDC dc(&top);
        dc.SetROP2(R2_XORPEN);
        for (int twice = 0; twice < 2; twice++) {
            dc.FillSolidRect(RECT {5, 5, 115, 35}, pen);
            dc.DrawLine(0, 0, 119, 39, kCyan);
        }
    }
    EXPECT_EQ(canvasOf(top, "rop-xor-twice", w, h), before);
    EXPECT_EQ(screenPixel(top.m_hWnd, 60, 20), cyan);
    // a dotted line: every other pixel from its start, XOR like the rest
    {
        CClientDC dc(&top);
        dc.SetROP2(R2_XORPEN);
        dc.DrawDottedLine(20, 30, 40, 30, pen);
        dc.DrawDottedLine(10, 2, 10, 12, pen);
    }
    std::vector<uint32_t> dotted = canvasOf(top, "rop-dotted", w, h);
    ASSERT_FALSE(dotted.empty());
    std::string row, column;
    for (int x = 20; x <= 40; x++)
        row += dotted[(size_t)30 * w + x] == white ? '.' : dotted[(size_t)30 * w + x] == 0x7F7F9B ? '#' : '?';
    for (int y = 2; y <= 12; y++)
        column += dotted[(size_t)y * w + 10] == white ? '.' : dotted[(size_t)y * w + 10] == 0x7F7F9B ? '#' : '?';
    EXPECT_EQ(row, "#.#.#.#.#.#.#.#.#.#.#");
    EXPECT_EQ(column, "#.#.#.#.#.#");
    EXPECT_EQ(dotted[(size_t)30 * w + 42], white) << "nothing past its end";
    // the clip box: the client area, in its own coordinates
    CClientDC dc(&top);
    RECT box;
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}), std::vector<LONG>({0, 0, 120, 40}));
    top.DestroyWindow();
}

// A pane painting itself in one colour; a view, it goes with its window.
struct Pane : CWnd {
    COLORREF colour = 0;
    void OnPaint(CDC *dc) override
    {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(r, colour);
    }
    void PostNcDestroy() override { delete this; }
};
// pointer actions through X (xdotool); its closing question to the server
// comes back once every event of them is queued for the layer
void pointer(const std::string &actions)
{
    ASSERT_EQ(system(("xdotool " + actions + " getmouselocation >/dev/null").c_str()), 0) << actions;
    winapi::runUntilIdle();
}

TEST(Splitter, RowsOpenedDraggedAndClosed)
{
    server();
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 200, 300}, nullptr, 0));
    int made = 0;
    CCreateContext ctx;
    ctx.newView = [&made] {
        auto *p = new Pane;
        p->colour = made++ ? kBlue : kYellow;
        return p;
    };
    CSplitterWnd split;
    ASSERT_FALSE(split.CreateDynamic(&top, 2, 2, SIZE {20, 20}, &ctx)) << "one column only";
    ASSERT_TRUE(split.CreateDynamic(&top, 2, 1, SIZE {20, 20}, &ctx));
    ASSERT_TRUE(split.CreateView(0, 0, nullptr, SIZE {0, 0}, nullptr));
    EXPECT_EQ(split.GetRowCount(), 1);
    auto rows = [&split] {
        std::vector<int> out;
        for (int r = 0; r < split.GetRowCount(); r++) {
            int cy, least;
            split.GetRowInfo(r, cy, least);
            out.push_back(cy);
        }
        return out;
    };
    auto colourAt = [&top](int y, const char *name) {
        int w = 0, h = 0;
        winapi::runUntilIdle();
        std::vector<uint32_t> px = canvasOf(top, name, w, h);
        return px.empty() ? 0xFF000000u : px[(size_t)y * w + 100];
    };
    EXPECT_EQ(rows(), std::vector<int>({300}));
    EXPECT_EQ(colourAt(150, "split-one"), rgb(kYellow));

    // the second row on demand: 100 pixels, the bar, the rest
    ASSERT_TRUE(split.SplitRow(100));
    EXPECT_FALSE(split.SplitRow(50)) << "no third row";
    EXPECT_EQ(rows(), std::vector<int>({100, 194}));
    EXPECT_EQ(colourAt(50, "split-two"), rgb(kYellow));
    EXPECT_EQ(colourAt(103, "split-two"), rgb(GetSysColor(COLOR_BTNFACE))) << "the bar";
    EXPECT_EQ(colourAt(200, "split-two"), rgb(kBlue));
    EXPECT_EQ(split.GetPane(1, 0)->GetDlgCtrlID(), (int)CSplitterWnd::IdFromRowCol(1, 0));

    // the bar dragged down 57 pixels from a point 3 into it
    pointer("mousemove 100 103 mousedown 1 mousemove 100 130 mousemove 100 160 mouseup 1");
    EXPECT_EQ(rows(), std::vector<int>({157, 137}));
    EXPECT_EQ(colourAt(150, "split-dragged"), rgb(kYellow));
    EXPECT_EQ(colourAt(170, "split-dragged"), rgb(kBlue));

    // to within the least height of the bottom: the second row closes
    pointer("mousemove 100 160 mousedown 1 mousemove 100 250 mousemove 100 290 mouseup 1");
    EXPECT_EQ(rows(), std::vector<int>({300}));
    EXPECT_EQ(colourAt(295, "split-closed"), rgb(kYellow));

    // opened again and dragged to the top: the first row closes, the
    // second takes its place and its identifier
    ASSERT_TRUE(split.SplitRow(150));
    pointer("mousemove 100 153 mousedown 1 mousemove 100 80 mousemove 100 5 mouseup 1");
    EXPECT_EQ(rows(), std::vector<int>({300}));
    EXPECT_EQ(split.GetPane(0, 0)->GetDlgCtrlID(), (int)CSplitterWnd::IdFromRowCol(0, 0));
    EXPECT_EQ(colourAt(10, "split-top-closed"), rgb(kBlue));
    top.DestroyWindow();
}

// A window drawing in 0.1 mm units with its origin 100 pixels right and 30
// down (a column of a child on its left, which its DC draws around): a red
// square 25.4 mm wide, a band filled by a monochrome pattern brush in
// palette colours from a brush origin, a monochrome picture copied OR onto
// black, a dotted line in a pen. The expected places come from the rule
// of the logical inch: pixel = round(units * 96 / 254).
struct Metric : CWnd {
    CPalette palette;
    CBrush stripes;
    CBitmap mono, stripeBits;
    CBitmapDC memory;
    CPen dotted {PS_DOT, 0, kMagenta};
    RECT clipBox {};
    POINT mapped[2] {};
    Metric()
    {
        // palette entries 0 black, 1 blue, 2 yellow
        std::vector<uint8_t> lp(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
        auto *p = (LOGPALETTE *)lp.data();
        p->palVersion = 0x300;
        p->palNumEntries = 3;
        p->palPalEntry[0] = PALETTEENTRY {0, 0, 0, 0};
        p->palPalEntry[1] = PALETTEENTRY {0, 0, 255, 0};
        p->palPalEntry[2] = PALETTEENTRY {255, 255, 0, 0};
        palette.CreatePalette(p);
        // 8 x 8, columns 0 and 1 clear (ink), the others set (paper); rows of 16 bits
        const uint8_t rows[16] = {0x3F, 0, 0x3F, 0, 0x3F, 0, 0x3F, 0, 0x3F, 0, 0x3F, 0, 0x3F, 0, 0x3F, 0};
        stripeBits.CreateBitmap(8, 8, 1, 1, rows);
        stripes.CreatePatternBrush(&stripeBits);
        // 4 x 2: the top row's first two pixels clear, everything else set
        const uint8_t picture[4] = {0x3F, 0, 0xFF, 0};
        mono.CreateBitmap(4, 2, 1, 1, picture);
        memory.CreateCompatibleDC((CDC *)nullptr);
        memory.SelectObject(&mono);
        memory.SetMapMode(MM_LOMETRIC);
    }
    void OnPaint(CDC *dc) override
    {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(r, RGB(0, 0, 0));
        dc->SetMapMode(MM_LOMETRIC);
        // logical (0, 0) at pixel (100, 30): the origin is minus that point's logical place
        POINT corner {100, 30};
        CDC plain;
        plain.SetMapMode(MM_LOMETRIC);
        plain.DPtoLP(&corner);
        dc->SetWindowOrg(-corner.x, -corner.y);
        dc->GetClipBox(&clipBox);
        mapped[0] = POINT {0, 0};
        mapped[1] = POINT {254, -254};
        dc->LPtoDP(mapped, 2);
        dc->FillSolidRect(RECT {0, 0, 254, -254}, kRed);
        // the band: pixels from (104, 140), the pattern starting at device x 3
        dc->SelectPalette(&palette, FALSE);
        dc->SetTextColor(PALETTEINDEX(1));
        dc->SetBkColor(PALETTEINDEX(2));
        dc->SetBrushOrg(3, 0);
        CBrush *old = dc->SelectObject(&stripes);
        dc->PatBlt(11, -290, 200, -30, PATCOPY);
        dc->SelectObject(old);
        // the picture at pixel (250, 40), 4 x 2 pixels: 11 x 5 units
        dc->SetTextColor(kGreen);
        dc->SetBkColor(RGB(0, 0, 0));
        POINT at {250, 40};
        dc->DPtoLP(&at);
        dc->BitBlt(at.x, at.y, 11, -5, &memory, 0, 0, SRCPAINT);
        // the picture AND onto a white square, and copied: its set pixels
        // take the background colour
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->FillSolidRect(RECT {250, 80, 260, 90}, RGB(255, 255, 255));
        dc->SetTextColor(kBlue);
        dc->SetBkColor(RGB(255, 255, 255));
        dc->BitBlt(250, 80, 4, 2, &memory, 0, 0, SRCAND);
        dc->SetBkColor(kYellow);
        dc->BitBlt(250, 100, 4, 2, &memory, 0, 0, SRCCOPY);
        // two segments in one call, the last point of each left out
        CPen solid(PS_SOLID, 0, kCyan);
        dc->SelectObject(&solid);
        const POINT segs[] = {{270, 80}, {270, 90}, {275, 90}, {275, 80}};
        const DWORD counts[] = {2, 2};
        dc->PolyPolyline(segs, counts, 2);
        dc->SetMapMode(MM_LOMETRIC);
        dc->SetWindowOrg(-corner.x, -corner.y);
        // a dotted line in the pen, its last point left out
        dc->SelectObject(&dotted);
        POINT from {250, 60}, to {260, 60};
        dc->DPtoLP(&from);
        dc->DPtoLP(&to);
        dc->MoveTo(from.x, from.y);
        dc->LineTo(to.x, to.y);
    }
};

TEST(WindowDc, MetricUnitsOriginsPatternsPalettesAndCopies)
{
    server();
    Metric top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT {0, 0, 300, 200}, nullptr, 0));
    Pane *left = new Pane;
    left->colour = kCyan;
    ASSERT_TRUE(left->CreateEx(0, "test", "", WS_CHILD | WS_VISIBLE, RECT {0, 0, 50, 200}, &top, 1));
    winapi::runUntilIdle();
    int w = 0, h = 0;
    std::vector<uint32_t> px = canvasOf(top, "windowdc-metric", w, h);
    ASSERT_FALSE(px.empty());
    auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
    // the origin and the square's far corner: 254 units are 96 pixels
    EXPECT_EQ(top.mapped[0].x, 100);
    EXPECT_EQ(top.mapped[0].y, 30);
    EXPECT_EQ(top.mapped[1].x, 196);
    EXPECT_EQ(top.mapped[1].y, 126);
    EXPECT_EQ(at(100, 30), rgb(kRed));
    EXPECT_EQ(at(195, 125), rgb(kRed));
    EXPECT_EQ(at(196, 80), 0u) << "the right edge is outside";
    EXPECT_EQ(at(150, 126), 0u) << "the bottom edge is outside";
    EXPECT_EQ(at(99, 80), 0u);
    // the clip box: the client area less the child's column, y up, in units;
    // logical = round(pixels * 254 / 96) plus the origin (-265, 79)
    auto lp = [](int pixels) { return (LONG)std::lround(pixels * 254.0 / 96.0); };
    const LONG orgX = -lp(100), orgY = lp(30);
    EXPECT_EQ(std::vector<LONG>({top.clipBox.left, top.clipBox.top, top.clipBox.right, top.clipBox.bottom}),
              std::vector<LONG>({lp(50) + orgX, orgY, lp(300) + orgX, orgY - lp(200)}));
    // pixel = round((logical - origin) * 96 / 254), y turned down
    auto dx = [&](LONG x) { return (int)std::lround((x - orgX) * 96 / 254.0); };
    auto dy = [&](LONG y) { return (int)std::lround((orgY - y) * 96 / 254.0); };
    // the band: x from 11 units, y from -290 for 30 units down; blue on the
    // stripe columns, (x - 3) mod 8 of 0 and 1
    int x0 = dx(11), y0 = dy(-290), y1 = dy(-320);
    std::string stripe, want;
    for (int x = x0; x < x0 + 12; x++) {
        stripe += at(x, y0 + 3) == 0x0000FF ? 'B' : at(x, y0 + 3) == 0xFFFF00 ? 'y' : '?';
        want += (x - 3) % 8 < 2 ? 'B' : 'y';
    }
    EXPECT_EQ(stripe, want);
    EXPECT_EQ(at(x0, y0), 0xFFFF00u) << "the band's first row";
    EXPECT_EQ(at(x0, y0 - 1), 0u) << "above the band";
    EXPECT_EQ(at(x0 + 1, y1 - 1), 0xFFFF00u) << "the band's last row";
    EXPECT_EQ(at(x0 + 1, y1), 0u) << "below the band";
    EXPECT_EQ(at(x0 - 1, y0 + 3), 0u) << "left of the band";
    // the picture OR onto black: the two clear pixels in the text colour
    EXPECT_EQ(at(250, 40), rgb(kGreen));
    EXPECT_EQ(at(251, 40), rgb(kGreen));
    EXPECT_EQ(at(252, 40), 0u) << "set pixels take the background colour, black: OR leaves black";
    EXPECT_EQ(at(250, 41), 0u);
    // AND onto white: the clear pixels in the text colour, the set ones leave white
    EXPECT_EQ(at(250, 80), rgb(kBlue));
    EXPECT_EQ(at(252, 80), 0xFFFFFFu);
    EXPECT_EQ(at(250, 81), 0xFFFFFFu);
    // a copy: the set pixels in the background colour
    EXPECT_EQ(at(251, 100), rgb(kBlue));
    EXPECT_EQ(at(253, 100), rgb(kYellow));
    EXPECT_EQ(at(253, 101), rgb(kYellow));
    EXPECT_EQ(at(254, 100), 0u) << "no more than the picture";
    // the segments: 80..89 down at 270, 90..81 up at 275
    EXPECT_EQ(at(270, 80), rgb(kCyan));
    EXPECT_EQ(at(270, 89), rgb(kCyan));
    EXPECT_EQ(at(270, 90), 0u) << "its last point left out";
    EXPECT_EQ(at(275, 90), rgb(kCyan));
    EXPECT_EQ(at(275, 81), rgb(kCyan));
    EXPECT_EQ(at(275, 80), 0u) << "its last point left out";
    // the dotted pen: 250, 252 ... 258; not 260
    std::string dots;
    for (int x = 249; x <= 261; x++)
        dots += at(x, 60) == rgb(kMagenta) ? '#' : at(x, 60) == 0 ? '.' : '?';
    EXPECT_EQ(dots, ".#.#.#.#.#...");
    // the child's column was left to the child
    EXPECT_EQ(at(20, 80), rgb(kCyan));
    top.DestroyWindow();
}
// A monochrome picture copied, drawn into (all of it ink now) and copied
// again: the second copy shows the picture's new pixels, not the mask the
// first copy made of the old ones.
struct Redrawn : CWnd {
    CBitmap mono;
    CBitmapDC memory;
    Redrawn()
    {
        // 4 x 2: only the top row's first two pixels ink
        const uint8_t picture[4] = {0x3F, 0, 0xFF, 0};
        mono.CreateBitmap(4, 2, 1, 1, picture);
        memory.CreateCompatibleDC((CDC *)nullptr);
        memory.SelectObject(&mono);
    }
    void OnPaint(CDC *dc) override
    {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(r, RGB(255, 255, 255));
        dc->SetTextColor(kBlue);
        dc->SetBkColor(RGB(255, 255, 255));
        dc->BitBlt(10, 10, 4, 2, &memory, 0, 0, SRCAND);
        memory.FillSolidRect(RECT {0, 0, 4, 2}, RGB(0, 0, 0));
        dc->BitBlt(20, 10, 4, 2, &memory, 0, 0, SRCAND);
    }
};

TEST(WindowDc, AMonochromePictureDrawnIntoIsCopiedWithItsNewPixels)
{
    server();
    Redrawn top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {0, 0, 40, 30}, nullptr, 0));
    winapi::runUntilIdle();
    int w = 0, h = 0;
    std::vector<uint32_t> px = canvasOf(top, "windowdc-redrawn", w, h);
    ASSERT_FALSE(px.empty());
    auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
    EXPECT_EQ(at(10, 10), rgb(kBlue));
    EXPECT_EQ(at(12, 10), 0xFFFFFFu) << "the first copy: only two pixels ink";
    EXPECT_EQ(at(10, 11), 0xFFFFFFu);
    for (int x = 20; x < 24; x++)
        for (int y = 10; y < 12; y++)
            EXPECT_EQ(at(x, y), rgb(kBlue)) << "the second copy, all ink, at " << x << "," << y;
    top.DestroyWindow();
}
}  // namespace
