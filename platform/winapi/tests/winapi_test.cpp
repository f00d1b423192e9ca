// Model tests of the window layer, headless: menus, accelerators, the edit
// model, window tree and focus.
#include "winapi/testing.h"
#include "winapi/winapi.h"

#include "../src/picture.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {
struct WinApiHeadless : ::testing::Test {
    void SetUp() override { unsetenv("DISPLAY"); }
};

TEST_F(WinApiHeadless, MenuItemsByPositionAndCommand)
{
    HMENU bar = CreateMenu(), file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 100, "&New");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 101, "&Open");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuState(bar, 100, MF_BYCOMMAND) & MF_GRAYED, 0u);  // found through the submenu
    EnableMenuItem(bar, 101, MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), (UINT)(MF_GRAYED | MF_DISABLED));
    CheckMenuItem(file, 0, MF_BYPOSITION | MF_CHECKED);
    EXPECT_TRUE(GetMenuState(file, 100, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    char buf[8];
    GetMenuString(bar, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&File");
    InsertMenu(file, 1, MF_BYPOSITION, 102, "&Save");
    EXPECT_EQ(GetMenuItemID(file, 1), 102u);
    EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(file));  // a submenu goes with its item
    EXPECT_EQ(GetMenuState(bar, 7, MF_BYPOSITION), (UINT)-1);
}

struct CommandSink : CWnd {
    std::vector<UINT> got;
    BOOL OnCommand(WPARAM w, LPARAM) override { got.push_back(LOWORD(w)); return TRUE; }
};

TEST_F(WinApiHeadless, AcceleratorsMatchKeyAndModifiers)
{
    CommandSink w;
    ASSERT_TRUE(w.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    ACCEL a[] = {{FVIRTKEY | FCONTROL, 'S', 500}, {FVIRTKEY, VK_F1 + 4, 501}};
    HACCEL t = CreateAcceleratorTable(a, 2);
    MSG m {w.m_hWnd, WM_KEYDOWN, 'S', 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAccelerator(w.m_hWnd, t, &m), 0);  // no Ctrl held
    m.wParam = VK_F1 + 4;
    EXPECT_EQ(TranslateAccelerator(w.m_hWnd, t, &m), 1);
    ASSERT_EQ(w.got.size(), 1u);
    EXPECT_EQ(w.got[0], 501u);
    DestroyAcceleratorTable(t);
    w.DestroyWindow();
}

TEST_F(WinApiHeadless, EditModelSelectionUndoAndReadOnly)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 200, 100}, nullptr, 0));
    CEdit e;
    ASSERT_TRUE(e.CreateEx(0, "EDIT", "hello world", WS_CHILD | WS_VISIBLE, RECT {0, 0, 100, 20}, &parent, 5));
    e.SetSel(0, 5);
    DWORD a = 0, b = 0;
    e.SendMessage(EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 5u);
    e.SendMessage(WM_CUT);
    EXPECT_STREQ(e.GetWindowText(), " world");
    EXPECT_TRUE(e.SendMessage(EM_CANUNDO));
    e.SendMessage(WM_UNDO);
    EXPECT_STREQ(e.GetWindowText(), "hello world");
    e.SendMessage(EM_SETSEL, 6, -1);
    e.SendMessage(WM_PASTE);
    EXPECT_STREQ(e.GetWindowText(), "hello hello");
    e.SendMessage(EM_SETREADONLY, 1);
    e.SendMessage(EM_SETSEL, 0, -1);
    e.SendMessage(WM_CLEAR);
    EXPECT_STREQ(e.GetWindowText(), "hello hello");
    parent.DestroyWindow();
    EXPECT_FALSE(IsWindow(e.m_hWnd));
}

TEST_F(WinApiHeadless, TreeFocusAndTimers)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {10, 10, 210, 110}, nullptr, 0));
    CButton b1, b2;
    b1.CreateEx(0, "BUTTON", "one", WS_CHILD | WS_VISIBLE, RECT {5, 5, 50, 25}, &top, 100);
    b2.CreateEx(0, "BUTTON", "two", WS_CHILD, RECT {5, 30, 50, 50}, &top, 101);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &b1);
    EXPECT_EQ(b1.GetWindow(GW_HWNDNEXT), &b2);
    EXPECT_EQ(top.GetDlgItem(101), &b2);
    EXPECT_FALSE(b2.IsWindowVisible());
    RECT r;
    b1.GetWindowRect(&r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 15);
    b1.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &b1);
    EXPECT_EQ(CWnd::GetActiveWindow(), &top);
    b1.ShowWindow(SW_HIDE);
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    struct Ticks : CWnd {
        int n = 0;
        void OnTimer(UINT_PTR) override { n++; }
    } t;
    t.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 1, 1}, nullptr, 0);
    t.SetTimer(7, 1000);
    winapi::runUntilIdle();
    EXPECT_EQ(t.n, 0);
    winapi::advanceClock(1001);
    winapi::runUntilIdle();
    EXPECT_EQ(t.n, 1);
    t.KillTimer(7);
    winapi::advanceClock(5000);
    winapi::runUntilIdle();
    EXPECT_EQ(t.n, 1);
    t.DestroyWindow();
    top.DestroyWindow();
}

// The picture reader: a small picture with hand-written expected pixels,
// and pictures it must refuse with the reason.
TEST(Pictures, XpmReadPixelByPixel)
{
    const char *text = "/* XPM */\nstatic const char *p[] = {\n\"3 2 3 1\",\n\"  c None\",\n\". c #000000\",\n"
                       "\"r c #FF8000\",\n/* rows */\n\".r \",\n\" r.\"\n};\n";
    winapi::Picture p;
    std::string error;
    ASSERT_TRUE(winapi::readXpm(text, p, error)) << error;
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.rgb, (std::vector<uint32_t> {0x000000, 0xFF8000, 0, 0, 0xFF8000, 0x000000}));
    EXPECT_EQ(p.opaque, (std::vector<bool> {true, true, false, false, true, true}));
}

TEST(Pictures, XpmRefusedWithReason)
{
    const struct { const char *text, *reason; } cases[] = {
        {"\"1 1 1 1\", \". c #000000\", \".\"", "not an XPM picture"},
        {"/* XPM */ \"1 1 1\", \". c #000000\", \".\"", "bad header"},
        {"/* XPM */ \"1 1 1 3\", \"... c #000000\", \"...\"", "bad header"},
        {"/* XPM */ \"2 1 1 1\", \". c #000000\"", "want 3 strings, found 2"},
        {"/* XPM */ \"1 1 1 1\", \". c red\", \".\"", "colour 1 (\". c red\")"},
        {"/* XPM */ \"1 1 1 1\", \". m #000000\", \".\"", "colour 1"},
        {"/* XPM */ \"2 1 1 1\", \". c #000000\", \".\"", "row 0 is 1 characters, want 2"},
        {"/* XPM */ \"2 1 1 1\", \". c #000000\", \".x\"", "row 0, column 1: a colour not in the table"},
    };
    for (auto &c : cases) {
        winapi::Picture p;
        std::string error;
        EXPECT_FALSE(winapi::readXpm(c.text, p, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(p.width, 0) << c.text;
    }
    winapi::Picture p;
    std::string error;
    EXPECT_FALSE(winapi::loadXpm("/nonexistent/pictures.xpm", p, error));
    EXPECT_EQ(error, "/nonexistent/pictures.xpm: No such file or directory");
}

// The standard tool bar's pictures are found beside the library, as a
// program using it finds them: eight of 16 x 15.
TEST(Pictures, StandardStripBesideTheLibrary)
{
    winapi::Picture p;
    std::string error;
    ASSERT_TRUE(winapi::loadXpm(winapi::libraryFolder() + "/winapi/standard-toolbar.xpm", p, error)) << error;
    EXPECT_EQ(p.width, 8 * 16);
    EXPECT_EQ(p.height, 15);
}
}  // namespace
