// The chart's rules on computed contexts of a real event base: the value
// range (from the values or from a closing pair), the value scale's steps,
// the rows of values, the value in force at a time, and which computed
// context is shown and offered on the chart's menu.
#include "chart.h"

#include <gtest/gtest.h>

#include <tcl.h>

#include <climits>
#include <vector>

namespace {
struct Base {
    Tcl_Interp *interp = Tcl_CreateInterp();
    JVEventBase *eb = new JVEventBase(interp);
    ~Base()
    {
        delete eb;
        Tcl_DeleteInterp(interp);
    }
    JVContext add(const char *name, std::vector<JVEventBase::event_value> values, int a = 0, int b = 0)
    {
        return eb->computedContextAdd(name, values.data(), (int)values.size(), a, b);
    }
};

TEST(JevronChart, ValueRange)
{
    Base b;
    struct Case {
        const char *what;
        std::vector<JVEventBase::event_value> values;
        int a, b;
        int minimum, maximum;
    } cases[] = {
        {"one value", {{1.0, 5}}, 0, 0, 5, 5},
        {"falls and rises", {{1.0, 3}, {2.0, 9}, {3.0, 1}, {4.0, 4}}, 0, 0, 1, 9},
        {"below zero", {{1.0, -7}, {2.0, 2}}, 0, 0, -7, 2},
        // a closing pair sets the range even with values outside it
        {"closing pair", {{1.0, 500}, {2.0, -500}}, -10, 100, -10, 100},
    };
    for (const Case &c : cases) {
        JVContext ctx = b.add(c.what, c.values, c.a, c.b);
        int lo = 1, hi = -1;
        JvChartValueRange(ctx, lo, hi);
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(c.minimum, c.maximum)) << c.what;
    }
    int lo = 1, hi = -1;
    JvChartValueRange(JVContext(), lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 0)) << "no context";
}

TEST(JevronChart, LabelStepsAndRows)
{
    struct Steps {
        int height, line, steps;
    } steps[] = {
        {0, 10, 0}, {9, 10, 0},   // not one line: no scale (and no division by it)
        {10, 0, 0},               // no text height
        {10, 10, 1}, {29, 10, 2},  // one and two lines
        {35, 10, 2}, {49, 10, 2},  // three or four lines: 2 steps
        {50, 10, 4}, {1000, 10, 4},
    };
    for (const Steps &s : steps)
        EXPECT_EQ(JvChartLabelSteps(s.height, s.line), s.steps) << s.height << " over " << s.line;

    struct Level {
        int value, minimum, maximum, height, level;
    } levels[] = {
        {100, 100, 150, 51, 0},   // the minimum on the bottom edge
        {150, 100, 150, 51, 51},  // the maximum on the top edge
        {120, 100, 150, 51, 20},  // 20 of 50 up: 20.4 units
        {7, 7, 7, 40, 20},        // an empty range: the middle
        {5, 0, 10, 0, 0},         // no height
        {INT_MAX, INT_MIN, INT_MAX, 100, 100},  // the whole span without overflow
        {INT_MIN, INT_MIN, INT_MAX, 100, 0},
        {200, 100, 150, 51, 51},  // outside a closing pair's range: kept in the graph
        {0, 100, 150, 51, 0},
    };
    for (const Level &l : levels)
        EXPECT_EQ(JvChartLevelOf(l.value, l.minimum, l.maximum, l.height), l.level)
            << l.value << " in " << l.minimum << ".." << l.maximum << ", " << l.height << " units";
}

TEST(JevronChart, ValueInForce)
{
    Base b;
    JVContext ctx = b.add("memUsage", {{0.1, 100}, {1.6, 150}, {1.7, 120}});
    struct Case {
        double t;
        int value;
    } cases[] = {{0.0, 0}, {0.0999, 0}, {0.1, 100}, {1.0, 100}, {1.6, 150}, {1.65, 150}, {1.7, 120}, {9.0, 120}};
    for (const Case &c : cases)
        EXPECT_EQ(JvChartValueAt(ctx, c.t), c.value) << "at " << c.t;
    EXPECT_EQ(JvChartValueAt(b.add("empty", {}), 1.0), 0);
    EXPECT_EQ(JvChartValueAt(JVContext(), 1.0), 0);
}

// the names of a menu's items with whether each is greyed
std::vector<std::pair<std::string, bool>> itemsOf(HMENU m)
{
    std::vector<std::pair<std::string, bool>> out;
    for (int i = 0; i < GetMenuItemCount(m); i++) {
        char text[64] = "";
        GetMenuString(m, (UINT)i, text, sizeof text, MF_BYPOSITION);
        out.emplace_back(text, (GetMenuState(m, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0);
    }
    return out;
}

TEST(JevronChart, ComputedContextsShownAndOffered)
{
    Base b;
    CJvChartCtrl chart;
    chart.SetEventBase(b.eb);
    EXPECT_TRUE(!chart.Shown()) << "no computed context: nothing shown";
    HMENU menu = chart.ContextMenu();
    EXPECT_EQ(itemsOf(menu), (std::vector<std::pair<std::string, bool>> {{"<empty>", true}}));
    DestroyMenu(menu);

    b.add("first", {{1.0, 1}});
    b.add("second", {{1.0, 2}});
    chart.SetEventBase(b.eb);
    EXPECT_EQ(chart.Shown().name(), "second") << "the later one first";
    menu = chart.ContextMenu();
    EXPECT_EQ(itemsOf(menu), (std::vector<std::pair<std::string, bool>> {{"first", false}, {"second", false}}));
    UINT firstId = GetMenuItemID(menu, 0);
    DestroyMenu(menu);
    ASSERT_TRUE(chart.OnCommand(firstId, 0));
    EXPECT_EQ(chart.Shown().name(), "first") << "chosen from the menu";
    EXPECT_EQ(chart.Shown().priority(), 300);
    EXPECT_FALSE(chart.OnCommand(CJvChartCtrl::kFirstContextCommand + 40, 0)) << "past the contexts: not the chart's";
}
}  // namespace
