// The engine's line matcher: the behaviours its users rely on, POSIX
// regcomp (extended) as the peer on plain patterns, and the budget that
// stops nested repetitions over long lines.
#include "regexpr.h"

#include <gtest/gtest.h>

#include <random>
#include <regex.h>
#include <string>

using kstrn::Regexpr;

namespace {

// Start and inclusive end of the first match, or {-1, -1}.
std::pair<long, long> find(const std::string &pattern, const std::string &line, int eol = 0)
{
    Regexpr re(pattern.c_str(), line.c_str(), eol);
    const char *s = nullptr, *e = nullptr;
    if (!re.find_first(&s, &e))
        return {-1, -1};
    return {s - line.c_str(), e - line.c_str()};
}

TEST(EngineRegexpr, ElementsAndSearches)
{
    struct Case {
        const char *pattern, *line;
        long start, end;
    };
    const Case cases[] = {
        {"abc", "xxabcx", 2, 4},
        {".*", "", 0, -1},
        {"^ab", "cab", -1, -1},
        {"ab$", "cab", 1, 2},
        {"\\<foo\\>", "a foo b", 2, 4},
        {"\\<foo\\>", "x_foo", 2, 4},
        {"\\<foo\\>", "foobar", -1, -1},
        {"[^0-9]+", "12ab3", 2, 3},
        {"\\Oabc", "ABC", 0, 2},
        {"\\Oa\\obc", "Abc", 0, 2},
        {"\\Oa\\obc", "ABC", -1, -1},
        {"'a.b'", "axb", -1, -1},
        {"'a.b'", "a.b", 0, 2},
        {"a.b", "axb", 0, 2},
        {"b|a", "ab", 1, 1},
        {"x(ab)*y", "xy", 0, 1},
        {"x(ab)*y", "xaby", 0, 3},
        {"x(ab)*y", "xababy", 0, 5},
        {"\\x41\\102", "zAB", 1, 2},
        {"a\\tb", "a\tb", 0, 2},
        {"[abc", "abc", -1, -1},     // unclosed class
        {"(ab", "ab", -1, -1},       // unclosed group
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " over " + c.line);
        EXPECT_EQ(find(c.pattern, c.line), std::make_pair(c.start, c.end));
    }
    // find_next resumes after the last start; nothing more in the line.
    Regexpr re("abc", "xxabcx", 0);
    ASSERT_TRUE(re.find_first());
    EXPECT_FALSE(re.find_next());
    // The line ends at its first newline or carriage return when asked.
    EXPECT_EQ(find("b$", "ab\r\ncd", 0xFF), std::make_pair(1L, 1L));
    EXPECT_EQ(find("cd", "ab\ncd", 0xFF), std::make_pair(-1L, -1L));
    char buffer[16];
    Regexpr copy("[0-9]+", "ab123cd", 0);
    ASSERT_TRUE(copy.find_first(buffer));
    EXPECT_STREQ(buffer, "123");
}

// Plain patterns (characters, ".", classes, "*", "+", "?", "^", "$",
// groups) against regcomp's extended syntax: whether and where a match
// starts agree.
TEST(EngineRegexpr, AgreesWithRegcompOnPlainPatterns)
{
    std::mt19937 rng(7);
    const std::vector<std::string> atoms = {"a", "b", "c", ".", "[ab]", "[^a]", "[a-c]", "(ab)"};
    const std::string posts[] = {"", "", "*", "+", "?"};
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string pattern = rng() % 5 == 0 ? "^" : "";
        int n = 1 + int(rng() % 4);
        for (int k = 0; k < n; ++k)
            pattern += atoms[rng() % atoms.size()] + posts[rng() % 5];
        if (rng() % 5 == 0)
            pattern += "$";
        std::string line;
        int len = int(rng() % 10);
        for (int k = 0; k < len; ++k)
            line += "abcx"[rng() % 4];
        regex_t re;
        ASSERT_EQ(regcomp(&re, pattern.c_str(), REG_EXTENDED), 0) << pattern;
        regmatch_t m;
        bool peer = regexec(&re, line.c_str(), 1, &m, 0) == 0;
        regfree(&re);
        auto ours = find(pattern, line);
        SCOPED_TRACE(pattern + " over \"" + line + "\"");
        ASSERT_EQ(ours.first >= 0, peer);
        if (peer) {
            EXPECT_EQ(ours.first, long(m.rm_so));
        }
        ++compared;
    }
    EXPECT_EQ(compared, 3000);
}

// Nested repetitions over a long line give up with a fault line instead of
// running for ages or exhausting the stack; a long literal still matches.
TEST(EngineRegexpr, LongLinesAndPatternsAreBounded)
{
    std::string line(200000, 'a');
    Regexpr nested(".*.*.*.*.*.*b", line.c_str(), 0);
    EXPECT_FALSE(nested.find_first());
    EXPECT_TRUE(nested.overflowed());
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "a*";
    deep += "b";
    Regexpr stacked(deep.c_str(), line.c_str(), 0);
    EXPECT_FALSE(stacked.find_first());
    EXPECT_TRUE(stacked.overflowed());
    std::string literal(50000, 'a');
    Regexpr plain(literal.c_str(), line.c_str(), 0);
    EXPECT_TRUE(plain.find_first());
    EXPECT_FALSE(plain.overflowed());
}

}  // namespace
