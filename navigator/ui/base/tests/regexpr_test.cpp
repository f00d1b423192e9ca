// The navigator's matcher: its own syntax, the rightmost-fit repetition,
// bounds on hostile patterns and the file-name filters.
#include "inDir.h"
#include "navbase/regexpr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The first match as "start:text", or "none".
std::string first(const char *pattern, const char *line, unsigned char eol = 255)
{
    Regexpr r(pattern, line, eol);
    const char *s, *e;
    if (!r.find_first(&s, &e))
        return "none";
    return std::to_string(s - line) + ":" + std::string(s, size_t(e - s + 1));
}

TEST(Regexpr, Table)
{
    struct Case {
        const char *pattern, *line, *want;
    } cases[] = {
        {"b|ab", "ab", "1:b"},               // every start of the first alternative first
        {"a*", "baaa", "0:"},                // empty match at the first position
        {"a+", "baaa", "1:aaa"},
        {"x.*y", "x1y2y", "0:x1y2y"},        // the rightmost fit of the rest wins
        {"ab?c", "abbc", "none"},
        {"ab?c", "xac", "1:ac"},
        {"ab?c", "abc", "0:abc"},
        {"\\<cat\\>", "the cat sat", "4:cat"},
        {"\\<cat\\>", "concatenate", "none"},
        {"\\Ohello", "HeLLo", "0:HeLLo"},
        {"\\ohello", "HeLLo", "none"},
        {"[^0-9]", "123a", "3:a"},
        {"a$", "ba", "1:a"},
        {"a$", "ab", "none"},
        {"", "abc", "0:"},
        {"^b", "ab", "none"},
        {"'a.b'", "axb a.b", "4:a.b"},       // quoted text is literal
        {"'a.b", "a.b", "none"},             // unterminated quote
        {"[a-]", "x-", "1:-"},               // '-' before ']' is a member
        {"[abc", "abc", "none"},             // unterminated class
        {"\\x41\\t", "zA\t", "1:A\t"},
        {"\\101", "zA", "1:A"},
        {"\\.", "a.b", "1:."},
        {"(ab)+c", "xababc", "1:ababc"},
        {"(ab|cd)x", "cdx", "0:cdx"},
        {"[0-9]+", "ab 123 4", "3:123"},
        {"\\Ofoo|bar", "BAR", "0:BAR"},      // folding holds into the next alternative
        {"end", "the end\nof it", "4:end"},
        {"of", "the end\nof it", "none"},    // only the first line is searched
    };
    for (const Case &c : cases)
        EXPECT_EQ(first(c.pattern, c.line), c.want) << "/" << c.pattern << "/ on \"" << c.line << "\"";
}

TEST(Regexpr, FindNextVariantsAndCopies)
{
    const char *line = "aXbXc";
    Regexpr r("X", line, 0);
    char out[16];
    ASSERT_TRUE(r.find_first(out));
    EXPECT_STREQ(out, "X");
    const char *s, *e;
    ASSERT_TRUE(r.find_next(&s, &e));
    EXPECT_EQ(s - line, 3);
    EXPECT_FALSE(r.find_next(&s, &e));
    // Overlapping matches with find_next, not with skipcurrent.
    const char *l2 = "aaa";
    Regexpr o("aa", l2, 0);
    ASSERT_TRUE(o.find_first(&s, &e));
    EXPECT_TRUE(o.find_next(&s, &e));
    EXPECT_EQ(s - l2, 1);
    Regexpr k("aa", l2, 0);
    ASSERT_TRUE(k.find_first(&s, &e));
    EXPECT_FALSE(k.find_next_skipcurrent(&s, &e));
    // A loop over empty matches ends.
    Regexpr z("x*", "abc", 0);
    int n = 0;
    for (bool ok = z.find_first(&s, &e); ok && n < 10; ok = z.find_next_skipcurrent(&s, &e))
        n++;
    EXPECT_EQ(n, 4);
    // An end-of-line character that is not in the line stops at the NUL.
    EXPECT_EQ(first("c", "abc", ';'), "2:c");
    EXPECT_EQ(first("c", "ab;c", ';'), "none");
}

TEST(Regexpr, HostilePatternsEndAsNoMatchWithAFaultLine)
{
    InDir cwd;
    std::string deep(200, '(');
    deep += "a";
    deep += std::string(200, ')');
    std::string longLine(3000, 'a');
    longLine += "b";
    struct Case {
        std::string pattern, line;
    } cases[] = {
        {"(a*)*b", "cb"},                 // a repeated group that can match empty text
        {"(x?)+y", "zy"},
        {deep, "a"},                      // nesting past the bound
        {"a*a*a*a*a*a*b", longLine},       // steps past the bound
    };
    for (const Case &c : cases) {
        Regexpr r(c.pattern.c_str(), c.line.c_str(), 0);
        const char *s, *e;
        EXPECT_FALSE(r.find_first(&s, &e)) << c.pattern.substr(0, 30);
    }
    std::ifstream log(".ruduvozerror");
    std::stringstream all;
    all << log.rdbuf();
    EXPECT_NE(all.str().find("matches empty text"), std::string::npos);
    EXPECT_NE(all.str().find("the nesting allowed"), std::string::npos);
    EXPECT_NE(all.str().find("the steps allowed"), std::string::npos);
}

TEST(Regexpr, FileNameFilters)
{
    struct Case {
        const char *filter, *name;
        bool match;
    } cases[] = {
        {"*.c", "main.c", true},  {"*.c", "mainxc", true}, {"*.c", "main.h", false}, {"ab@", "a", true},
        {"ab@", "ab", true},      {"ab@", "abbb", true},   {"ab@", "abc", false},    {"x?", "xy", true},
        {"x?", "x", false},       {"[mk]*", "kit.o", true}, {"[mk]*", "lib.o", false},
    };
    for (const Case &c : cases) {
        cppv_rem_setup(c.filter);
        EXPECT_EQ(cppv_rem_match(c.name), c.match) << c.filter << " " << c.name;
    }
    cppv_rem_cleanup();
    EXPECT_EQ(regexpr_match, nullptr);
    EXPECT_FALSE(cppv_rem_match("main.c"));
    EXPECT_STREQ(RegExprMatch("*.c").pattern(), "^.*.c$");
}

}  // namespace
