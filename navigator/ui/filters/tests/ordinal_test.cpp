// The ordinal suffix of the report's repeat counts.
#include <gtest/gtest.h>

#include <navfilters/filterreport.h>

TEST(ReportOrdinals, TeensTakeThAndTheLastDigitDecidesTheRest)
{
    // 111 and 112 expect "th", so the last two digits outrank the last; -1 expects "st", though in
    // C++ -1 % 10 is -1, not 1.
    const std::pair<int, const char *> cases[] = {{1, "st"},  {2, "nd"},   {3, "rd"},  {4, "th"},  {11, "th"},
                                                  {12, "th"}, {13, "th"},  {21, "st"}, {22, "nd"}, {23, "rd"},
                                                  {101, "st"}, {111, "th"}, {112, "th"}, {0, "th"}, {-1, "st"}};
    // A mismatch doesn't stop the loop; n identifies each failing case.
    for (auto [n, suffix] : cases)
        EXPECT_STREQ(nth_postfix(n), suffix) << n;
}
