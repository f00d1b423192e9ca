// The tree list's parts without a window, built with AddressSanitizer: the
// column fields of a record, the number-aware sort order, the cut of a
// cell text that does not fit, and the table through which a script's item
// handles are looked up.
#include "treelistitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
TEST(TreeListItem, SetSubstring)
{
    const struct {
        const char *before;
        int column;
        const char *text, *after;
    } cases[] = {
        {"a", 2, "x", "a\n\nx"},         // missing fields come empty
        {"\nb", 1, "y", "\ny"},          // an empty column 0 stays empty
        {"", 0, "z", "z"},
        {"a", 1, "b", "a\nb"},
        {"a\nb\nc", 0, "q", "q\nb\nc"},
        {"a\nb\nc", 1, "", "a\n\nc"},
        {"a\n\nc", 3, "d", "a\n\nc\nd"},
        {"a\nb\nc", 2, "long text", "a\nb\nlong text"},
        {"a\nb", -1, "x", "a\nb"},        // no such column: nothing
    };
    for (auto &c : cases) {
        CWinScriptTreeListItem r;
        r.itemString = c.before;
        r.SetSubstring(c.column, c.text);
        EXPECT_EQ(r.itemString, c.after) << "column " << c.column << " of \"" << c.before << "\"";
        if (c.column >= 0) {
            EXPECT_EQ(r.GetSubstring(c.column), c.text) << c.before;
        }
    }
}

TEST(TreeListItem, GetSubstring)
{
    CWinScriptTreeListItem r;
    r.itemString = "a\n\nc";
    const char *want[] = {"a", "", "c", "", ""};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(r.GetSubstring(i), want[i]) << i;
    EXPECT_EQ(r.GetSubstring(-1), "");
}

TEST(TreeListItem, NumberAwareOrder)
{
    const struct {
        const char *a, *b;
        int want;
    } cases[] = {
        {"item9", "item10", -1},   {"item10", "item2", 1},  {"item2", "item2", 0},
        {"Item9", "item10", 1},    // other prefixes: plain text, letter case aside
        {"abc", "ABD", -1},        {"abc", "ABC", 0},       {"10", "9", 1},
        {"x007", "x7", -1},        // equal numbers: the plain texts decide
        {"a", "a1", -1},           // no digits counts as 0
        {"v2 beta", "v2 alpha", 1}, {"n123456789012345678901", "n99", 1},
        {"", "", 0},               {"", "a", -1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(TreeListCompare(c.a, c.b), c.want) << c.a << " vs " << c.b;
        EXPECT_EQ(TreeListCompare(c.b, c.a), -c.want) << c.b << " vs " << c.a;
    }
}

TEST(TreeListItem, SortsOnAColumnBothWays)
{
    const struct {
        std::vector<const char *> cells;
        int column;
        bool ascending;
        std::vector<const char *> want;
    } cases[] = {
        {{"item9", "item10", "item2"}, 0, false, {"item10", "item9", "item2"}},
        {{"item9", "item10", "item2"}, 0, true, {"item2", "item9", "item10"}},
        {{"b\n3", "a\n20", "c\n1"}, 1, true, {"c\n1", "b\n3", "a\n20"}},
    };
    for (auto &c : cases) {
        std::vector<CWinScriptTreeListItem> rows;
        for (const char *s : c.cells)
            rows.push_back(CWinScriptTreeListItem {"", s});
        std::stable_sort(rows.begin(), rows.end(), [&](const auto &x, const auto &y) {
            return TreeListCompareRecords(x, y, c.column, c.ascending) < 0;
        });
        std::vector<std::string> got;
        for (auto &r : rows)
            got.push_back(r.itemString);
        EXPECT_EQ(got, std::vector<std::string>(c.want.begin(), c.want.end()));
    }
}

TEST(TreeListItem, CellTextCut)
{
    auto six = [](const std::string &s) { return 6 * (int)s.size(); };  // 6 pixels a character
    const struct {
        const char *text;
        int width;
        const char *want;
    } cases[] = {
        {"abc", 100, "abc"},
        {"abcdefg", 50, "abcdefg"},         // 42 pixels fit in 50 - 8
        {"abcdefgh", 50, "abcdef..."},      // cut to 7, then one more
        {"abcdefghij", 20, "a..."},
        {"abcdef", 8, "..."},               // nothing fits: the dots alone
        {"", 0, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(FitCellText(c.text, c.width, six), c.want) << c.text << " in " << c.width;
}

// an item as the control keeps it: a heap object the table must never hand
// out once it is gone
struct Item {
    int value;
};

TEST(TreeListHandles, OnlyLiveItemsAreFound)
{
    CLiveItemHandles<Item *> table, other;
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 3; i++) {
        items.push_back(std::make_unique<Item>(Item {i}));
        table.Add(items.back().get());
    }
    auto stranger = std::make_unique<Item>(Item {9});
    other.Add(stranger.get());
    std::string gone = CLiveItemHandles<Item *>::Format(items[1].get());
    table.Remove(items[1].get());
    items[1].reset();

    const struct {
        std::string text;
        bool ok;
        int value;  // of the item found, -1 for none
    } cases[] = {
        {CLiveItemHandles<Item *>::Format(items[0].get()), true, 0},
        {CLiveItemHandles<Item *>::Format(items[2].get()), true, 2},
        {gone, false, -1},                                          // removed and freed
        {CLiveItemHandles<Item *>::Format(stranger.get()), false, -1},  // another control's
        {"", true, -1},  {"0", true, -1},                            // no item
        {"zz", false, -1}, {"12g", false, -1}, {"0x", false, -1},
        {"ffffffffffffffffffff", false, -1},                         // out of range
    };
    for (auto &c : cases) {
        Item *found = reinterpret_cast<Item *>(1);
        EXPECT_EQ(table.Find(c.text, found), c.ok) << c.text;
        // what is found is used, as the commands use it
        EXPECT_EQ(found ? found->value : -1, c.value) << c.text;
    }
}
}  // namespace
