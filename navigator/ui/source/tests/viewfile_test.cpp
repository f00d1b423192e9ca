// The source view's list lines (tabs, cut lines, the last line) and its
// scrolling rule, against hand-written expectations.
#include <navsource/viewfile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using viewfile::ScrollKeeper;
using viewfile::split_lines;

namespace {
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    split_lines(text.data(), text.size(), out);
    return out;
}
}  // namespace

TEST(SourceLines, TabsNewlinesAndBytes)
{
    const struct {
        const char *name;
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        // Tab stops at columns 6, 13, 20: seven apart, the first at 6.
        {"tab after two", "ab\tx", {"ab    x"}},
        {"tab after six", "abcdef\tx", {"abcdef       x"}},
        {"tab at start", "\tx", {"      x"}},
        {"two tabs", "\t\tx", {"             x"}},
        {"tab after seven", "abcdefg\tx", {"abcdefg      x"}},
        {"two lines ended", "a\nb\n", {"a", "b", ""}},
        {"two lines", "a\nb", {"a", "b"}},
        {"empty file", "", {""}},
        {"carriage return kept", "a\r\nb", {"a\r", "b"}},
        {"0xff is a character", std::string("a\xff" "b\n", 4), {std::string("a\xff" "b"), ""}},
        {"nul is a character", std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.text), c.want) << c.name;
}

TEST(SourceLines, LongLinesAreCutWithoutLosingCharacters)
{
    // 1500 characters: 1023 and 477, then the next line as it is.
    std::string a(1500, 'a');
    auto out = lines(a + "\nz");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], std::string(1023, 'a'));
    EXPECT_EQ(out[1], std::string(477, 'a'));
    EXPECT_EQ(out[2], "z");

    // Exactly 1023: the list line is full, and the empty rest is the next
    // list line before the file's own next line.
    out = lines(std::string(1023, 'b') + "\nc");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "c");

    // A tab whose blanks cross the cut: they go on in the next list line,
    // and the tab's width is counted from where it stood.
    std::string nearly(1021, 'x');   // a tab after 1021 characters is 7 blanks
    out = lines(nearly + "\ty");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], nearly + "  ");
    EXPECT_EQ(out[1], "     y");

    // A very long line of many cuts keeps every character.
    std::string big(100000, 'q');
    out = lines(big);
    size_t total = 0;
    for (auto &l : out) {
        EXPECT_LE(l.size(), 1023u);
        total += l.size();
    }
    EXPECT_EQ(total, big.size());
}

TEST(SourceLines, ReadingAFile)
{
    char path[] = "/tmp/viewfileXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "int\tmain()\n{\n}\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
    close(fd);
    std::vector<std::string> out;
    bool ok = viewfile::read_lines(path, out);
    unlink(path);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, (std::vector<std::string>{"int   main()", "{", "}", ""}));
    out.clear();
    EXPECT_FALSE(viewfile::read_lines(path, out));
    EXPECT_FALSE(viewfile::read_lines("/", out)) << "a directory is no file";
    EXPECT_TRUE(out.empty());
}

// rows 20: a quarter is 5 rows, half 10.
TEST(SourceScrolling, SmallMovesKeepTheListLargeOnesCentre)
{
    const struct {
        const char *name;
        int last_line, last_top, shown, line, rows;
        int want_top, want_last_line, want_last_top;
    } cases[] = {
        {"first showing centres", -1, -1, 50, 50, 20, 40, 50, 40},
        // Before any centring, a line within a quarter of the top is seen
        // as near the "line -1" and leaves the list at its top.
        {"first showing near the top", -1, -1, 3, 3, 20, 0, -1, -1},
        {"never above 1", 50, 40, 4, 4, 20, 1, 4, 1},
        {"within a quarter keeps the top", 50, 40, 54, 54, 20, 40, 50, 40},
        {"quarter edge keeps", 50, 40, 45, 45, 20, 40, 50, 40},
        {"past a quarter centres", 50, 40, 56, 56, 20, 46, 56, 46},
        {"above past a quarter centres", 50, 40, 44, 44, 20, 34, 44, 34},
        {"no file shown centres", 50, 40, -1, 52, 20, 42, 52, 42},
        {"kept but never scrolled", 50, -1, 50, 50, 20, 0, 50, -1},
        // The kept top no longer shows the last line: it is centred again
        // and last_line stays.
        {"kept top stale", 50, 31, 50, 50, 20, 40, 50, 40},
        {"one row window", 10, 10, 10, 10, 1, 10, 10, 10},
    };
    for (const auto &c : cases) {
        ScrollKeeper k{c.last_line, c.last_top};
        EXPECT_EQ(k.place(c.shown, c.line, c.rows), c.want_top) << c.name;
        EXPECT_EQ(k.last_line, c.want_last_line) << c.name;
        EXPECT_EQ(k.last_top, c.want_last_top) << c.name;
    }
}

TEST(SourceScrolling, StepsDownAFile)
{
    // Current line stepping by one: the list stays until the line leaves
    // the quarter around the line last centred on, then centres again.
    ScrollKeeper k;
    std::vector<int> tops;
    for (int line = 20; line <= 32; ++line)
        tops.push_back(k.place(line, line, 20));
    EXPECT_EQ(tops, (std::vector<int>{10, 10, 10, 10, 10, 10, 16, 16, 16, 16, 16, 16, 22}));
}
