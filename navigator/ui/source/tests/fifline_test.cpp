// The find-in-files window's line text, against lines written out by hand.
#include "navsource/fifline.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char *what;
    std::string file;
    int line;
    // A string, so that an embedded NUL counts: that case passes three characters, where a C
    // string would end after the first.
    std::string text;
    std::string expected;
};
}  // namespace

TEST(FifLine, PrefixTabsAndCutting)
{
    // A cut line keeps 1020 characters before its three dots: 9 of prefix and 1011 of text, 1023
    // in all, as long as 9 + 1014 uncut.
    const std::string a1011(1011, 'a'), a1014(1014, 'a');
    // The cut can fall inside an expanded tab: after 1002 letters, 1020 - 9 - 1002 = 9 blanks
    // remain, two whole tabs and one blank of the third. An overlong file name pushes out even the
    // line number.
    const Case cases[] = {
        {"plain", "shape.cc", 12, "int area() const;", "shape.cc (12): int area() const;"},
        {"tabs are four blanks, not tab stops", "m.cc", 3, "\tx\t\ty", "m.cc (3):     x        y"},
        {"empty text", "m.cc", 7, "", "m.cc (7): "},
        {"a NUL byte shows as a blank", "m.cc", 1, std::string("a\0b", 3), "m.cc (1): a b"},
        // "f.c (1): " is 9 characters: 9 + 1014 = 1023 fits whole.
        {"exactly the longest line", "f.c", 1, a1014, "f.c (1): " + a1014},
        {"one over", "f.c", 1, a1014 + "b", "f.c (1): " + a1011 + "..."},
        {"2000 characters", "f.c", 1, std::string(2000, 'a'), "f.c (1): " + a1011 + "..."},
        // 1004 characters with two tabs expand to 1010: 9 + 1010 fits; a
        // third tab makes 1023 + 3 and is cut.
        {"tabs expanded before the cut", "f.c", 1, std::string(1002, 'a') + "\t\t",
         "f.c (1): " + std::string(1002, 'a') + std::string(8, ' ')},
        {"tabs past the end", "f.c", 1, std::string(1002, 'a') + "\t\t\t\t",
         "f.c (1): " + std::string(1002, 'a') + std::string(9, ' ') + "..."},
        {"a file name longer than a line", std::string(2000, 'd'), 5, "x", std::string(1020, 'd') + "..."},
    };
    for (const Case &c : cases) {
        std::string got = fif_list_line(c.file.c_str(), c.line, c.text.data(), c.text.size());
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_LE(got.size(), kFifLineMax) << c.what;
    }
    // A null text gives the prefix alone, even with a length of 5.
    EXPECT_EQ(fif_list_line("x.h", 2, nullptr, 5), "x.h (2): ");
}
