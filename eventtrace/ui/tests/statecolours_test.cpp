// The state table the bars take their colours from: "r:g:b" colours and
// the jvStippleInfo entries by state, read from a real interpreter.
#include "timeline.h"

#include <gtest/gtest.h>

namespace {
TEST(JevronStates, ColoursAreThreeDecimalsOrBlack)
{
    const struct {
        const char *text;
        COLORREF want;
    } cases[] = {
        {"0:200:0", RGB(0, 200, 0)},   {"255:255:0", RGB(255, 255, 0)}, {"256:257:-1", RGB(0, 1, 255)},
        {"1:2", RGB(0, 0, 0)},         {"red", RGB(0, 0, 0)},           {"", RGB(0, 0, 0)},
        {"1:2:3:4", RGB(0, 0, 0)},     {"1:2:3x", RGB(0, 0, 0)},
    };
    for (auto &c : cases)
        EXPECT_EQ(asColorRef(c.text), c.want) << c.text;
    EXPECT_EQ(asColorRef(nullptr), RGB(0, 0, 0));
}

TEST(JevronStates, EntriesByStateKey)
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    Tcl_Eval(interp, "array set jvStippleInfo {0x40 {0:200:0 0:100:0 exec.bmp} 0x05 {1:2:3 4:5:6 five.bmp} "
                     "0x07 {1:2:3 4:5:6} 0x08 {\"unbalanced}}");
    const struct {
        unsigned state;
        bool drawn;
        COLORREF black, white;
    } cases[] = {
        {0x40, true, RGB(0, 200, 0), RGB(0, 100, 0)},
        {0x05, true, RGB(1, 2, 3), RGB(4, 5, 6)},  // keyed "0x05", two digits
        {0x105, true, RGB(1, 2, 3), RGB(4, 5, 6)}, // the low byte only
        {0x07, false, 0, 0},                       // not three items
        {0x08, false, 0, 0},                       // not a list
        {0x41, false, 0, 0},                       // no entry
    };
    for (auto &c : cases) {
        JvStateColours s = JvStateColoursOf(interp, c.state);
        EXPECT_EQ(s.drawn, c.drawn) << std::hex << c.state;
        if (c.drawn) {
            EXPECT_EQ(s.onBlack, c.black) << std::hex << c.state;
            EXPECT_EQ(s.onWhite, c.white) << std::hex << c.state;
        }
    }
    EXPECT_FALSE(JvStateColoursOf(nullptr, 0x40).drawn);
    Tcl_DeleteInterp(interp);
}
}  // namespace
