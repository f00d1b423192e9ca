// Model tests of the chooser's parts, headless: filter texts, name
// patterns, and the list box's selection as clicks and keys make it.
#include "winapi/filedialog.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ChooserFilters, PairsOfDescriptionAndPatterns)
{
    const struct { const char *text; Pairs want; } cases[] = {
        {"All Files (*.*)|*.*||", {{"All Files (*.*)", "*.*"}}},
        {"Text (*.txt)|*.txt|Sources|*.c;*.h||", {{"Text (*.txt)", "*.txt"}, {"Sources", "*.c;*.h"}}},
        // the closing bars may be missing; what follows "||" is not read
        {"Text|*.txt", {{"Text", "*.txt"}}},
        {"Text|*.txt||Ignored|*.x||", {{"Text", "*.txt"}}},
        // a description without its patterns takes every name
        {"Logs|*.log|Other", {{"Logs", "*.log"}, {"Other", "*.*"}}},
        {"", {}},
    };
    for (auto &c : cases)
        EXPECT_EQ(CFileDialog::ParseFilter(c.text), c.want) << c.text;
}

TEST(ChooserFilters, NamesAgainstPatternLists)
{
    const struct { const char *name, *patterns; bool want; } cases[] = {
        {"Makefile", "*.*", true},  // "*.*" takes names without a dot too
        {"a.c", "*.c;*.h", true},
        {"a.h", "*.c; *.h", true},  // spaces around a pattern do not count
        {"a.cpp", "*.c;*.h", false},
        {"report.txt", "rep*.t?t", true},
        {"notes.log", "*.txt", false},
        {"x", "", false},
        {".profile", "*", true},  // a pattern of its own: every name
        {".profile", "*e", false},  // a leading dot is matched only by a dot
    };
    for (auto &c : cases)
        EXPECT_EQ(CFileDialog::Matches(c.name, c.patterns), c.want) << c.name << " ~ " << c.patterns;
}

struct Notified : CWnd {
    std::vector<UINT> codes;
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        codes.push_back(HIWORD(w));
        return TRUE;
    }
};

struct ListBoxHeadless : ::testing::Test {
    Notified parent;
    CListBox list;
    void make(DWORD style)
    {
        unsetenv("DISPLAY");
        ASSERT_TRUE(parent.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 200, 200}, nullptr, 0));
        ASSERT_TRUE(list.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | style,
                                  RECT {0, 0, 150, 400}, &parent, 7));
        for (const char *s : {"a", "b", "c", "d", "e"})
            list.AddString(s);
    }
    // a click on row i with MK_ flags, as the layer delivers it
    void click(int i, UINT mods = 0)
    {
        int h = (int)list.SendMessage(LB_GETITEMHEIGHT);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | mods, MAKELPARAM(10, 2 + i * h + h / 2));
        list.SendMessage(WM_LBUTTONUP, mods, MAKELPARAM(10, 2 + i * h + h / 2));
    }
    void TearDown() override
    {
        list.DestroyWindow();
        parent.DestroyWindow();
    }
};

TEST_F(ListBoxHeadless, ExtendedSelectionByClicksAndKeys)
{
    make(LBS_EXTENDEDSEL);
    click(1);
    click(3, MK_SHIFT);  // a range from the anchor
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {1, 2, 3}));
    click(2, MK_CONTROL);  // Control toggles one
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {1, 3}));
    click(0);  // a plain click keeps one
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {0}));
    list.SendMessage(WM_KEYDOWN, VK_END);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {4}));
    EXPECT_EQ(list.SendMessage(LB_GETSELCOUNT), 1);
    int sel[8];
    EXPECT_EQ(list.SendMessage(LB_GETSELITEMS, 8, (LPARAM)sel), 1);
    EXPECT_EQ(sel[0], 4);
    // each change told once; a click on the selected item changes nothing
    size_t before = parent.codes.size();
    click(4);
    EXPECT_EQ(parent.codes.size(), before);
    EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), (UINT)LBN_SELCHANGE), 5);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(parent.codes.back(), (UINT)LBN_DBLCLK);
}

TEST_F(ListBoxHeadless, MultipleSelectionClicksTurnOneRowEach)
{
    make(LBS_MULTIPLESEL);
    click(1);
    click(3);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {1, 3}));
    click(1);  // the same row again: off, the other kept
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {3}));
    click(0, MK_SHIFT);  // no ranges here
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {0, 3}));
    list.SendMessage(WM_KEYDOWN, VK_DOWN);  // the caret moves, the choice stays
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {0, 3}));
    list.SendMessage(WM_KEYDOWN, VK_SPACE);  // Space turns the row at the caret
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {0, 1, 3}));
}

TEST_F(ListBoxHeadless, SingleSelectionIgnoresModifiers)
{
    make(0);
    click(1);
    click(3, MK_SHIFT);
    click(4, MK_CONTROL);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int> {4}));
    EXPECT_EQ(list.GetCurSel(), 4);
    EXPECT_EQ(list.SendMessage(LB_GETSELCOUNT), LB_ERR);
    list.SendMessage(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(list.GetCurSel(), 3);
    list.SendMessage(LB_RESETCONTENT);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SendMessage(LB_GETTEXTLEN, 0), LB_ERR);
}

TEST_F(ListBoxHeadless, SortedInsertionAndText)
{
    make(LBS_SORT);
    EXPECT_EQ(list.AddString("bb"), 2);  // between "b" and "c"
    char buf[8];
    EXPECT_EQ(list.SendMessage(LB_GETTEXT, 2, (LPARAM)buf), 2);
    EXPECT_STREQ(buf, "bb");
    EXPECT_EQ(list.GetText(5), "e");
    EXPECT_EQ(list.SendMessage(LB_DELETESTRING, 0), 5);
    EXPECT_EQ(list.GetText(0), "b");
}
}  // namespace
