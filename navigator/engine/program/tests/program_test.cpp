// The engine program's own pieces: the rounding it defines in place of the
// maths library's, and the libraries the built program asks for.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

extern "C" double ceil(double x) noexcept;

namespace {
uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
}  // namespace

TEST(EngineProgram, CeilGivesTheLibrarysAnswerForEveryKindOfValue)
{
    // The hash tables' bucket counts go through it, so every class of
    // value is checked to the bit: signed zeros, fractions either side of
    // zero, the last doubles with a fraction (below 2^52), whole numbers
    // beyond, the smallest values, infinities and NaN.
    // Called through its address: the compiler otherwise works a call
    // out in place and never reaches the function.
    double (*volatile round_up)(double) = &ceil;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in, out;
    } cases[] = {
        {0.0, 0.0},
        {-0.0, -0.0},
        {0.25, 1.0},
        {-0.25, -0.0},
        {1.0, 1.0},
        {1.5, 2.0},
        {-1.5, -1.0},
        {-2.0, -2.0},
        {11.000001, 12.0},
        {1024.0 / 0.75, 1366.0},
        {4503599627370495.5, 4503599627370496.0},
        {-4503599627370495.5, -4503599627370495.0},
        {4503599627370497.0, 4503599627370497.0},
        {9007199254740993.0, 9007199254740993.0},
        {1e300, 1e300},
        {-1e300, -1e300},
        {DBL_MIN, 1.0},
        {-DBL_MIN, -0.0},
        {DBL_TRUE_MIN, 1.0},
        {inf, inf},
        {-inf, -inf},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bits(round_up(c.in)), bits(c.out)) << c.in;
    }
    double r = round_up(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(r, r) << "NaN stays NaN";
}

TEST(EngineProgram, TheEngineAsksForNoMathsLibrary)
{
    // The engine's resident memory before a load counts every page of a
    // library it loads; the maths library's start-up alone was 0.3 MB.
    std::string cmd = std::string("readelf -d '") + celvane::test::program("kstrndb") + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    ASSERT_NE(out.find("(NEEDED)"), std::string::npos) << out;
    EXPECT_NE(out.find("[libc.so"), std::string::npos) << out;
    EXPECT_EQ(out.find("[libm.so"), std::string::npos) << out;
}
