// Model tests of the window layer, headless: menus, accelerators, the edit
// model, window tree and focus.
#include "winapi/testing.h"
#include "winapi/winapi.h"
#include "celvane/testsupport.h"

#include "../src/picture.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <iterator>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

namespace {
struct WinApiHeadless : ::testing::Test {
    void SetUp() override { unsetenv("DISPLAY"); }
};

TEST_F(WinApiHeadless, TheTimelineMenuIsACompiledInResource)
{
    HMENU m = AfxLoadMenu(431);
    ASSERT_TRUE(IsMenu(m));
    HMENU popup = GetSubMenu(m, 0);
    ASSERT_TRUE(IsMenu(popup));
    // every command of the timeline's context menu, the presets in a submenu
    for (UINT id : {32909u, 32911u, 32912u, 32914u, 32915u, 32916u, 32917u, 32927u, 32930u, 32931u, 32932u, 32933u,
                    32934u, 32936u, 32937u, 32938u, 32939u, 32941u})
        EXPECT_NE(GetMenuState(popup, id, MF_BYCOMMAND), (UINT)-1) << id;
    EXPECT_EQ(GetMenuState(popup, 32910, MF_BYCOMMAND), (UINT)-1);
    DestroyMenu(m);
    EXPECT_EQ(AfxLoadMenu(432), nullptr);
    // the context labels' menus: the idle context's cannot hide it
    for (UINT id : {460u, 461u}) {
        HMENU lm = AfxLoadMenu(id);
        HMENU lp = GetSubMenu(lm, 0);
        ASSERT_TRUE(IsMenu(lp)) << id;
        EXPECT_EQ(GetMenuState(lp, 32918, MF_BYCOMMAND) == (UINT)-1, id == 460) << id;
        for (UINT cmd : {32924u, 32927u, 32940u, 32942u})
            EXPECT_NE(GetMenuState(lp, cmd, MF_BYCOMMAND), (UINT)-1) << id << " " << cmd;
        DestroyMenu(lm);
    }
}

// The event search dialog (438): its controls made from the table, each
// once, inside the dialog, the edit and check boxes of their kinds; the
// caller's own objects take the controls it names.
TEST_F(WinApiHeadless, TheShowEventDialogIsACompiledInResource)
{
    const DialogResource *r = AfxFindDialogResource(438);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->title, "Show Event");
    EXPECT_EQ(AfxFindDialogResource(437), nullptr);
    for (const DialogItem &it : r->items) {
        EXPECT_TRUE(it.rc.left >= 0 && it.rc.top >= 0 && it.rc.right <= r->cx && it.rc.bottom <= r->cy) << it.id;
        EXPECT_EQ(it.style & WS_CHILD, (DWORD)WS_CHILD) << it.id;
    }
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, "#32770", "", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    CEdit objectId;
    ASSERT_TRUE(AfxCreateDialogItems(&dialog, 438, [&](UINT id) -> CWnd * { return id == 1042 ? &objectId : nullptr; }));
    EXPECT_EQ(dialog.GetWindowText().str(), "Show Event");
    EXPECT_EQ(dialog.GetDlgItem(1042), &objectId);
    const struct {
        UINT id;
        const char *cls;
    } controls[] = {{1023, "BUTTON"}, {1040, "COMBOBOX"}, {1041, "COMBOBOX"}, {1042, "EDIT"}, {1043, "BUTTON"},
                    {1044, "BUTTON"}, {1045, "BUTTON"}, {1050, "EDIT"},     {1052, "EDIT"},     {1091, "BUTTON"},
                    {1112, "BUTTON"}};
    for (auto &c : controls) {
        CWnd *w = dialog.GetDlgItem((int)c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(winapi::info(w->m_hWnd).cls, c.cls) << c.id;
    }
    for (UINT check : {1043u, 1044u, 1045u})
        EXPECT_EQ(dialog.GetDlgItem((int)check)->GetStyle() & 0xF, (DWORD)BS_AUTOCHECKBOX) << check;
    EXPECT_FALSE(AfxCreateDialogItems(&dialog, 437, nullptr));
    dialog.DestroyWindow();
}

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

// Notifications go up the real path: a click on a button reaches its
// parent as WM_COMMAND with the button's identifier, BN_CLICKED and its
// handle, once; a disabled button, or a click beside it, sends nothing;
// typing into an edit field sends EN_CHANGE.
TEST_F(WinApiHeadless, ControlNotificationsReachTheParent)
{
    struct Parent : CWnd {
        std::vector<std::tuple<UINT, UINT, HWND>> got;
        BOOL OnCommand(WPARAM w, LPARAM l) override
        {
            got.emplace_back(LOWORD(w), HIWORD(w), (HWND)l);
            return TRUE;
        }
    } top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {10, 10, 210, 110}, nullptr, 0));
    CButton b;
    CEdit e;
    ASSERT_TRUE(b.CreateEx(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE, RECT {5, 5, 55, 25}, &top, 100));
    ASSERT_TRUE(e.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, RECT {5, 40, 105, 60}, &top, 101));
    winapi::injectClick(b.m_hWnd, 10, 10);
    ASSERT_EQ(top.got.size(), 1u);
    EXPECT_EQ(top.got[0], std::make_tuple(100u, (UINT)BN_CLICKED, b.m_hWnd));
    top.got.clear();
    winapi::injectClick(top.m_hWnd, 150, 80);  // beside the controls
    b.EnableWindow(FALSE);
    winapi::injectClick(b.m_hWnd, 10, 10);
    EXPECT_TRUE(top.got.empty());
    e.SetFocus();
    winapi::injectText(e.m_hWnd, "ab");
    EXPECT_STREQ(e.GetWindowText(), "ab");
    ASSERT_FALSE(top.got.empty());
    EXPECT_EQ(top.got.back(), std::make_tuple(101u, (UINT)EN_CHANGE, e.m_hWnd));
    top.DestroyWindow();
}

// Sent messages are handled at once, posted ones in their order on the
// next turn of the loop; those posted to a window destroyed meanwhile are
// dropped.
TEST_F(WinApiHeadless, SentAtOncePostedInOrder)
{
    struct Recorder : CWnd {
        std::vector<UINT> *log = nullptr;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
        {
            if (msg >= WM_USER)
                log->push_back(msg - WM_USER);
            return CWnd::WindowProc(msg, w, l);
        }
    } a, gone;
    std::vector<UINT> log;
    a.log = gone.log = &log;
    ASSERT_TRUE(a.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(gone.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    a.PostMessage(WM_USER + 1);
    gone.PostMessage(WM_USER + 9);
    a.PostMessage(WM_USER + 2);
    a.SendMessage(WM_USER + 3);
    EXPECT_EQ(log, (std::vector<UINT> {3}));
    gone.DestroyWindow();
    winapi::runUntilIdle();
    EXPECT_EQ(log, (std::vector<UINT> {3, 1, 2}));
    a.DestroyWindow();
}

// Layout around a window's non-client insets: its children are placed in
// its client area, beside a strip the window keeps for itself; a press in
// the strip arrives as WM_NCLBUTTONDOWN at screen coordinates, one in the
// client area as WM_LBUTTONDOWN at client coordinates.
TEST_F(WinApiHeadless, ChildrenLaidOutBesideTheInsets)
{
    struct Strip : CWnd {
        std::vector<std::tuple<UINT, int, int>> presses;
        RECT NonClientInsets() const override { return RECT {16, 0, 0, 0}; }
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
        {
            if (msg == WM_NCLBUTTONDOWN || msg == WM_LBUTTONDOWN)
                presses.emplace_back(msg, (short)LOWORD(l), (short)HIWORD(l));
            return CWnd::WindowProc(msg, w, l);
        }
    } top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP | WS_VISIBLE, RECT {100, 50, 300, 150}, nullptr, 0));
    RECT c;
    top.GetClientRect(&c);
    EXPECT_EQ(c.right, 200 - 16);
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, "test", "", WS_CHILD | WS_VISIBLE, RECT {0, 0, 20, 20}, &top, 7));
    RECT r;
    child.GetWindowRect(&r);
    EXPECT_EQ(r.left, 100 + 16);
    EXPECT_EQ(r.top, 50);
    winapi::injectClick(top.m_hWnd, -10, 30);  // in the strip
    winapi::injectClick(top.m_hWnd, 40, 30);   // in the client area, beside the child
    ASSERT_EQ(top.presses.size(), 2u);
    EXPECT_EQ(top.presses[0], std::make_tuple((UINT)WM_NCLBUTTONDOWN, 100 + 6, 50 + 30));
    EXPECT_EQ(top.presses[1], std::make_tuple((UINT)WM_LBUTTONDOWN, 40, 30));
    top.DestroyWindow();
}

// The standard tool bar's layout: 23 x 22 buttons with pictures, 2 pixels
// apart, separators 8 wide; picture indexes in button order, skipping the
// separators; the bar as long as its buttons and 26 high.
TEST_F(WinApiHeadless, StandardToolBarLayout)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP, RECT {0, 0, 400, 100}, nullptr, 0));
    CToolBar bar;
    ASSERT_TRUE(bar.CreateStandard(&top));
    ASSERT_NE(bar.pictures_, nullptr);
    const struct { int left, width, picture; } want[] = {
        {4, 23, 0}, {29, 23, 1}, {54, 23, 2}, {79, 8, -1}, {87, 23, 3}, {112, 23, 4},
        {137, 23, 5}, {162, 8, -1}, {170, 23, 6}, {195, 23, 7},
    };
    ASSERT_EQ(bar.buttons_.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        RECT r = bar.GetItemRect((int)i);
        EXPECT_EQ(r.left, want[i].left) << i;
        EXPECT_EQ(r.right - r.left, want[i].width) << i;
        EXPECT_EQ(r.bottom - r.top, 22) << i;
        if (want[i].picture >= 0) {
            EXPECT_EQ(bar.buttons_[i].iBitmap, want[i].picture) << i;
        }
    }
    CSize s = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(s.cx, 195 + 23 + 4);
    EXPECT_EQ(s.cy, 26);
    top.DestroyWindow();
}

// The picture reader: a small picture with hand-written expected pixels,
// and pictures it must refuse with the reason.
// A worker thread's only call into the layer: its posts reach the window
// on the window thread, in the order posted, and a post to a window gone
// meanwhile is dropped there.
struct Counter : CWnd {
    std::vector<int> got;
    bool elsewhere = false;
    std::thread::id mine = std::this_thread::get_id();
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_USER + 204) {
            got.push_back((int)w);
            elsewhere = elsewhere || std::this_thread::get_id() != mine;
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};
struct Posts {
    HWND to, gone;
    int n;
    std::atomic<bool> done {false};
};
UINT postFromWorker(LPVOID p)
{
    auto *job = (Posts *)p;
    for (int i = 0; i < job->n; i++) {
        PostMessage(job->to, WM_USER + 204, i, 0);
        PostMessage(job->gone, WM_USER + 204, i, 0);
    }
    job->done = true;
    PostMessage(job->to, WM_USER + 204, job->n, 0);
    return 0;
}

TEST_F(WinApiHeadless, WorkersPostInOrderToTheWindowThread)
{
    Counter top, other;
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, "test", "o", WS_POPUP, RECT {0, 0, 10, 10}, nullptr, 0));
    Posts job {top.m_hWnd, other.m_hWnd, 2000};
    other.DestroyWindow();
    ASSERT_NE(AfxBeginThread(postFromWorker, &job, THREAD_PRIORITY_BELOW_NORMAL), nullptr);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    winapi::runModal([&] {
        return (!top.got.empty() && top.got.back() == job.n) || std::chrono::steady_clock::now() > limit;
    });
    ASSERT_EQ(top.got.size(), (size_t)job.n + 1);
    for (int i = 0; i <= job.n; i++)
        ASSERT_EQ(top.got[(size_t)i], i);
    EXPECT_FALSE(top.elsewhere);
    EXPECT_TRUE(other.got.empty());
    top.DestroyWindow();
}

// A template whose document string is given (its resource's otherwise).
struct StringTemplate : CMultiDocTemplate {
    explicit StringTemplate(UINT id, const char *docString = nullptr)
        : CMultiDocTemplate(id, nullptr, nullptr, nullptr), docString_(docString) {}
    BOOL GetDocString(CString &s, DocStringIndex index) const override
    {
        if (!docString_)
            return CMultiDocTemplate::GetDocString(s, index);
        std::string all = docString_;
        for (int k = 0; k < (int)index; k++)
            all = all.find('\n') == std::string::npos ? std::string() : all.substr(all.find('\n') + 1);
        s = all.substr(0, all.find('\n'));
        return !s.IsEmpty();
    }
    const char *docString_;
};

TEST(DocumentTemplates, MatchDocTypeByExtensionAndOpenDocument)
{
    // the visualiser's (301): "Jevron event logs (*.jvr)", ".jvr"
    StringTemplate logs(301);
    CString name;
    EXPECT_TRUE(logs.GetDocString(name, CDocTemplate::filterName));
    EXPECT_EQ(name.str(), "Jevron event logs (*.jvr)");
    EXPECT_EQ(logs.FilterExtensions(), std::vector<std::string>({".jvr"}));
    StringTemplate several(1, "\nLog\nLog\nLogs\n.jvr;*.JVL\n");
    StringTemplate none(2, "\nPlain\nPlain");
    const struct {
        CDocTemplate *t;
        const char *path;
        CDocTemplate::Confidence want;
    } cases[] = {
        {&logs, "/x/run1.jvr", CDocTemplate::yesAttemptNative},
        {&logs, "/x/RUN1.JVR", CDocTemplate::yesAttemptNative},  // the extension's case aside
        {&logs, "/x/run1.jv", CDocTemplate::yesAttemptForeign},  // not a shorter one
        {&logs, "/x/run1.jvrx", CDocTemplate::yesAttemptForeign},
        {&logs, "/x/run1", CDocTemplate::yesAttemptForeign},      // no extension: still tried
        {&logs, "/x.jvr/run1", CDocTemplate::yesAttemptForeign},  // a dot of a folder is no extension
        {&several, "/x/a.jvl", CDocTemplate::yesAttemptNative},  // each of several, "*" or not
        {&several, "/x/a.JVR", CDocTemplate::yesAttemptNative},
        {&several, "/x/a.txt", CDocTemplate::yesAttemptForeign},
        {&none, "/x/a.jvr", CDocTemplate::yesAttemptForeign},  // no extension of its own
    };
    for (auto &c : cases) {
        CDocument *match = reinterpret_cast<CDocument *>(1);
        EXPECT_EQ(c.t->MatchDocType(c.path, match), c.want) << c.path;
        EXPECT_EQ(match, nullptr) << c.path;
    }
    // a document open on the file is found by another name of it
    celvane::test::TempDir dir;
    std::string file = dir.write("open.log", "x");
    CDocument doc;
    doc.SetPathName(file.c_str());
    logs.AddDocument(&doc);
    CDocument *match = nullptr;
    EXPECT_EQ(logs.MatchDocType((dir.path() + "/./open.log").c_str(), match), CDocTemplate::yesAlreadyOpen);
    EXPECT_EQ(match, &doc);
    EXPECT_EQ(logs.MatchDocType(dir.write("other.log", "y").c_str(), match), CDocTemplate::yesAttemptForeign);
    EXPECT_EQ(match, nullptr);
    logs.RemoveDocument(&doc);
}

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
