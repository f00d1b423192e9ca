// The conditional stop-point dialog's rules for the count, the threads
// text and the thread list.
#include <navsource/condbptext.h>

#include <gtest/gtest.h>

using namespace condbp;

TEST(ConditionalStopText, CountsAreWholePositiveDecimalNumbers)
{
    const struct {
        const char *text;
        bool ok;
        int count;
    } cases[] = {
        {"3", true, 3},     {"1", true, 1},       {"0", false, 0},          {"-2", false, 0},
        {"3x", false, 0},   {"", false, 0},       {"99999999999", false, 0}, {"2147483647", true, 2147483647},
        {" 4", true, 4},    {"4 ", false, 0},     {"0x10", false, 0},
    };
    for (const auto &c : cases) {
        int n = -1;
        EXPECT_EQ(parse_count(c.text, &n), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(n, c.count) << c.text;
        else
            EXPECT_EQ(n, -1) << "a refused count changes nothing: " << c.text;
    }
    EXPECT_FALSE(parse_count(nullptr, nullptr));
}

TEST(ConditionalStopText, ThreadsTextHasEachNameFollowedByOneBlank)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"t1  t2", "t1 t2 "}, {"  t1", "t1 "}, {"t1 t2 ", "t1 t2 "}, {"", ""}, {"   ", ""}, {nullptr, ""},
        {"a\tb", "a b "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalise_threads(c.in), c.out) << (c.in ? c.in : "null");
}

TEST(ConditionalStopText, AClickedThreadIsAppendedOnce)
{
    EXPECT_EQ(append_thread("", "t1"), "t1 ");
    EXPECT_EQ(append_thread("t1 ", "t1"), "t1 ") << "twice: once";
    EXPECT_EQ(append_thread("t1", "t2"), "t1 t2 ") << "a blank before it";
    EXPECT_EQ(append_thread("t1 ", "t2"), "t1 t2 ");
    // The test is on "name " anywhere: "t1" is not in "t10 ".
    EXPECT_EQ(append_thread("t10 ", "t1"), "t10 t1 ");
    EXPECT_EQ(append_thread("t1 ", ""), "t1 ");
}

TEST(ConditionalStopText, TheListHoldsKnownThreadsButDefAndStoredOthers)
{
    EXPECT_EQ(listed_threads({"main", "def", "worker"}, nullptr), (std::vector<std::string>{"main", "worker"}));
    // A stored name the program does not know is listed too; the last
    // word without its blank is not read.
    EXPECT_EQ(listed_threads({"main"}, "gone main other"), (std::vector<std::string>{"gone", "main"}));
    EXPECT_EQ(listed_threads({"def"}, "def "), (std::vector<std::string>{}));
    EXPECT_EQ(listed_threads({}, "b a "), (std::vector<std::string>{"a", "b"}));
}
