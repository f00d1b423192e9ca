// The time ruler's ticks and labels and the text forms of times, against
// values worked out by hand.
#include "axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// six units a character, as a fixed-pitch font of that width measures
int sixEach(const char *s) { return 6 * (int)strlen(s); }

std::vector<AxisTick> labelled(const std::vector<AxisTick> &ticks)
{
    std::vector<AxisTick> out;
    for (auto &t : ticks)
        if (t.length == 7)
            out.push_back(t);
    return out;
}

TEST(JevronTime, FormatTimeChoosesTheUnit)
{
    const struct {
        double t, secsPerTick;
        const char *want;
    } cases[] = {
        {0.0000005, 1e-6, "500 ns"}, {0.000001, 1e-6, "1000 ns"}, {0.000025, 1e-6, "25 \xc2\xb5s"},
        {0.0015, 1e-6, "1.5 ms"},    {2.0, 1e-6, "2 s"},          {0.0, 1e-6, "0.0"},
        {12.0, 1.0, "#12"},          {0.0, 1.0, "#0"},            {1234567.0, 1.0, "#1234567"},
        {-0.5, 1e-6, "-0.5 s"},      {123.4567891, 1e-6, "123.457 s"},
    };
    for (auto &c : cases)
        EXPECT_EQ(FormatTime(c.t, c.secsPerTick), c.want) << c.t;
}

TEST(JevronTime, FormatDurationGivesBothEndsAndTheLength)
{
    const struct {
        double t0, t1;
        const char *want;
    } cases[] = {
        {1.5, 1.5, "View 1.5 s"},
        {1.0, 3.5, "View [1 s - 3.5 s] Duration (2.5 s)"},
        {0.25, 0.2505, "View [0.25 s - 0.2505 s] Duration (500 \xc2\xb5s)"},
        {0.001, 0.0015, "View [0.001 s - 0.0015 s] Duration (500 \xc2\xb5s)"},
        {2.0, 2.1, "View [2 s - 2.1 s] Duration (100 ms)"},
        {0.0, 1e-7, "View [0 s - 1e-07 s] Duration (100 ns)"},
    };
    for (auto &c : cases)
        EXPECT_EQ(FormatDuration("View", c.t0, c.t1), c.want);
}

TEST(JevronTime, TickIntervalAndDecimalsFollowTheRange)
{
    const struct {
        double min, max;
        int extra;
        double interval;
        int decimals;
    } cases[] = {
        {0, 5, 0, 1, 2},       {0, 50, 0, 10, 0},     {0, 0.01, 0, 0.001, 3}, {0, 1, 0, 0.1, 1},
        {10, 11, 2, 0.1, 3},   {0, 500, 0, 100, 0},   {0, 1e-30, 0, 1e-31, 20},
    };
    for (auto &c : cases) {
        double interval;
        int decimals;
        ComputeTicInterval(c.min, c.max, c.extra, &interval, &decimals);
        EXPECT_NEAR(interval, c.interval, c.interval * 1e-9) << c.min << ".." << c.max;
        EXPECT_EQ(decimals, c.decimals) << c.min << ".." << c.max;
    }
    EXPECT_EQ(tlog10(-3.0), 0.0);
    EXPECT_TRUE(std::isinf(tlog10(0.0)));
    EXPECT_DOUBLE_EQ(FindTicStart(0.25, 0.1), 0.3);
    EXPECT_DOUBLE_EQ(FindTicStart(3.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(FindTicStart(-0.05, 0.1), 0.0);
}

TEST(JevronAxis, RulerOfFiftySecondsOnFiveHundredUnits)
{
    auto ticks = AxisLayout(0, 500, 0.0, 50.0, 0, 5, 3, 7, sixEach);
    std::vector<AxisTick> want;
    for (int i = 0; i <= 5; i++) {
        // seven small ticks of 12.5 units before every label but the first,
        // the fourth back from the label (the middle one) longer
        if (i > 0)
            for (int j = 1; j <= 7; j++)
                want.push_back({(int)(i * 100 - j * 12.5), j == 4 ? 5 : 3, ""});
        // the label that would start at the right edge is left out
        want.push_back({i * 100, 7, i == 5 ? "" : std::to_string(i * 10)});
    }
    EXPECT_EQ(ticks, want);
}

TEST(JevronAxis, OneSecondIsLabelledEveryTenthWithOneDecimal)
{
    auto major = labelled(AxisLayout(0, 500, 0.0, 1.0, 0, 5, 3, 7, sixEach));
    ASSERT_GE(major.size(), 10u);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(major[i].label, "0." + std::to_string(i));
        EXPECT_NEAR(major[i].x, i * 50, 1);
        if (i) {  // labels never closer than their width and two digits
            EXPECT_GE(major[i].x - major[i - 1].x, sixEach("1.0") + sixEach("00"));
        }
    }
}

TEST(JevronAxis, CrowdedLabelsSkipAnEvenNumberOfTicks)
{
    // ticks 10 units apart, labels need 24: every third would do, every fourth is taken
    auto major = labelled(AxisLayout(0, 50, 0.0, 50.0, 0, 5, 3, 7, sixEach));
    ASSERT_EQ(major.size(), 2u);
    EXPECT_EQ(major[0], (AxisTick {0, 7, "0"}));
    // (its label, 12 units from 40, would pass the edge at 50)
    EXPECT_EQ(major[1], (AxisTick {40, 7, ""}));
    // a power of ten divides the labels
    auto scaled = labelled(AxisLayout(0, 500, 0.0, 5.0, 3, 5, 3, 7, sixEach));
    ASSERT_FALSE(scaled.empty());
    EXPECT_EQ(scaled[0].label, "0.00000");
    EXPECT_EQ(scaled[1].label, "0.00100");
}

TEST(JevronAxis, ALabelThatWouldPassTheRightEdgeIsLeftOut)
{
    // an eighth of a second a unit: ticks every 10 s, 80 units apart, the
    // label "40" 12 units wide at x 320
    struct Case {
        int right;
        double max;
        const char *last;   // the label of the tick at 40 s
    } cases[] = {
        {400, 50.0, "40"},     // room to spare
        {332, 41.5, "40"},     // ends on the edge
        {331, 41.375, ""},     // one unit past it: only the tick is drawn
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.right);
        auto major = labelled(AxisLayout(0, c.right, 0.0, c.max, 0, 5, 3, 7, sixEach));
        ASSERT_GE(major.size(), 5u);
        EXPECT_EQ(major[4], (AxisTick {320, 7, c.last}));
        for (auto &t : major)
            EXPECT_LE(t.x + sixEach(t.label.c_str()), c.right) << t.label;
    }
}

TEST(JevronAxis, DegenerateRulersAreEmpty)
{
    EXPECT_TRUE(AxisLayout(0, 500, 1.0, 1.0 + 5e-7, 0, 5, 3, 7, sixEach).empty()) << "under a microsecond";
    EXPECT_TRUE(AxisLayout(0, 500, 2.0, 1.0, 0, 5, 3, 7, sixEach).empty()) << "reversed";
    EXPECT_TRUE(AxisLayout(10, 10, 0.0, 1.0, 0, 5, 3, 7, sixEach).empty()) << "no width";
}
}  // namespace
