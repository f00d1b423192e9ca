// The document frame's splitter without a display (the window layer keeps
// its windows headless): its second row always holds the chart view, and
// its first row is never closed.
#include "jvsplit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
struct Named : CWnd {
    explicit Named(const char *n) : name(n) {}
    const char *name;
    void PostNcDestroy() override { delete this; }
};
const char *nameOf(CWnd *w) { return w ? static_cast<Named *>(w)->name : "none"; }

TEST(JevronSplitter, TheChartTakesTheSecondRowAndTheFirstStays)
{
    unsetenv("DISPLAY");
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "test", "", WS_POPUP, RECT {0, 0, 300, 400}, nullptr, 0));
    CCreateContext ctx;
    ctx.newView = [] { return new Named("timeline"); };
    CJvSplit split;
    split.chartView = [] { return new Named("chart"); };
    ASSERT_TRUE(split.CreateDynamic(&frame, 2, 1, SIZE {20, 20}, &ctx));
    ASSERT_TRUE(split.CreateView(0, 0, nullptr, SIZE {0, 0}, nullptr));
    ASSERT_TRUE(split.SplitRow(200));  // asks for the context's view
    EXPECT_STREQ(nameOf(split.GetPane(0, 0)), "timeline");
    EXPECT_STREQ(nameOf(split.GetPane(1, 0)), "chart");
    split.DeleteRow(0);
    EXPECT_EQ(split.GetRowCount(), 2) << "the first row is never closed";
    EXPECT_STREQ(nameOf(split.GetPane(0, 0)), "timeline");
    split.DeleteRow(1);
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_STREQ(nameOf(split.GetPane(1, 0)), "none");
    // opened again: the chart again, whatever is asked for
    ASSERT_TRUE(split.CreateView(1, 0, [] { return new Named("other"); }, SIZE {0, 0}, nullptr));
    EXPECT_STREQ(nameOf(split.GetPane(1, 0)), "chart");
    frame.DestroyWindow();
}
}  // namespace
