// What the call-tree preferences take as a level: a whole number of at
// least 1 written alone, blanks and a sign before it allowed.
#include <gtest/gtest.h>

#include "navcalltree/ctprefsdialog.h"

TEST(CallLevel, TakenAndRefusedTexts)
{
    const struct {
        const char *text;
        int level;
    } cases[] = {
        {"3", 3},           {"   3", 3},     {"\t3", 3},       {"+3", 3},        {"1", 1},
        {"2147483647", 2147483647},          {"007", 7},
        {"3 ", 0},          {"3a", 0},       {"0", 0},         {"-1", 0},        {"", 0},
        {" ", 0},           {"+", 0},        {"+-3", 0},       {"- 3", 0},       {"3\n", 0},
        {"2147483648", 0},  {"99999999999999999999", 0},       {"0x10", 0},      {"1.5", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_call_level(c.text), c.level) << '"' << c.text << '"';
    EXPECT_EQ(parse_call_level(nullptr), 0);
}
