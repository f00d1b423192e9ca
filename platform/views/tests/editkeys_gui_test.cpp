// The kit's text fields in the shipped navigator as a user types into
// them: the Find field of the class list, in a UTF-8 locale, under Xvfb
// and under mwm, keys sent through the X server and the field's text read
// back from the program's widget dump.
#include "ruduvozdriver.h"

#include "celvane/keymap.h"

#include <algorithm>

using namespace ruduvoztest;

namespace {

class EditKeys : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

// The columns of a field that hold ink (dark pixels), as first and after
// last: the letters drawn and the caret at their end.
std::pair<int, int> inkSpan(Ruduvoz &r, const Widget &f)
{
    // inside the field's shadow and highlight
    int x = f.x + 4, y = f.y + 4, w = f.w - 8, h = f.h - 8;
    std::vector<unsigned long> px = r.xwatch->pixels(x, y, w, h);
    int first = -1, last = -1;
    for (int col = 0; col < w && px.size() == size_t(w) * size_t(h); ++col)
        for (int row = 0; row < h; ++row) {
            unsigned long p = px[size_t(row) * size_t(w) + size_t(col)];
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200) {
                if (first < 0)
                    first = col;
                last = col;
                break;
            }
        }
    return {first, last + 1};
}

// Each case replaces the field's text by typing its keys, sends the keys
// of the case, then types "X": the text the field holds afterwards.
// Ctrl with a letter types no control character: Ctrl+A selects all,
// Ctrl+C, Ctrl+X and Ctrl+V work the clipboard, others do nothing. A
// character beyond ASCII is one step of the caret and of a delete, and it
// is drawn as one letter (no longer as the Latin-1 signs of its bytes):
// "éé" takes the width "ee" takes.
TEST_P(EditKeys, TheFindFieldEditsCharactersAndTakesNoControlCharacters)
{
    Ruduvoz r(GetParam());
    mapKeys(r.x->display(), {"eacute", "U4E2D"});
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "one.PRJ"))) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("ClassList", false); }, 10000)) << r.dump();
    std::vector<Widget> fields;
    ASSERT_TRUE(r.until([&] { return (fields = r.widgetsIn("ClassList", "XmTextField")).size() == 2; })) << r.dump();
    // the Find field (the second of the list's box) as the dump shows it
    // now: a window manager may still move the window after it is shown
    auto field = [&] {
        std::vector<Widget> now = r.widgetsIn("ClassList", "XmTextField");
        return now.size() == 2 ? now[1] : Widget();
    };
    auto text = [&] { return field().w > 0 ? Ruduvoz::valueOf(field()) : std::string("(no field)"); };
    auto keys = [&](const std::vector<std::string> &names) {
        std::string words = "key --clearmodifiers";
        for (auto &n : names)
            words += " " + n;
        r.xdo(words);
    };
    // the field emptied and given a text through its keys
    auto enter = [&](const std::vector<std::string> &typed, const std::string &shown) {
        for (int tries = 0; tries < 3; ++tries) {
            // a triple click selects the field's line (on a loaded machine
            // the clicks may come too far apart: then it is tried again)
            Widget find = field();
            r.xdo("mousemove " + std::to_string(find.x + find.w / 2) + " " + std::to_string(find.y + find.h / 2) +
                  " click --repeat 3 1");
            keys({"BackSpace"});
            if (!typed.empty())
                keys(typed);
            if (r.until([&] { return text() == shown; }, 10000))
                return true;
        }
        return false;
    };
    struct Case {
        const char *what;
        std::vector<std::string> typed;  // the field's text, as keys
        const char *shown;               // that text
        std::vector<std::string> keys;   // then "X"
        const char *after;
    } cases[] = {
        {"Ctrl+A selects all", {"o", "n", "e"}, "one", {"ctrl+a"}, "X"},
        {"Ctrl+C and Ctrl+V", {"o", "n", "e"}, "one", {"ctrl+a", "ctrl+c", "BackSpace", "ctrl+v", "ctrl+v"}, "oneoneX"},
        {"Ctrl+X cuts", {"o", "n", "e"}, "one", {"ctrl+a", "ctrl+x", "ctrl+v", "ctrl+v"}, "oneoneX"},
        {"other Ctrl letters type nothing", {"a", "b"}, "ab", {"ctrl+b", "ctrl+q", "ctrl+t"}, "abX"},
        {"Left over a character", {"a", "eacute", "U4E2D", "b"}, "aé中b", {"End", "Left", "Left"}, "aéX中b"},
        {"BackSpace over a character", {"a", "eacute", "b"}, "aéb", {"End", "Left", "BackSpace"}, "aXb"},
        {"Shift+Left selects a character", {"a", "U4E2D"}, "a中", {"End", "shift+Left"}, "aX"},
        {"Ctrl+Left to the word before", {"o", "n", "e", "space", "t", "w", "o"}, "one two", {"End", "ctrl+Left"},
         "one Xtwo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enter(c.typed, c.shown)) << "the field shows \"" << text() << "\"";
        std::vector<std::string> all = c.keys;
        all.push_back("X");
        keys(all);
        // (a paste comes from the clipboard's owner later than the X)
        r.until([&] { return text() == c.after; }, 10000);
        EXPECT_EQ(text(), c.after);
    }
    // the caret at the end of each text, the same in both
    std::pair<int, int> spans[2];
    const std::vector<std::string> texts[2] = {{"e", "e"}, {"eacute", "eacute"}};
    const char *shown[2] = {"ee", "éé"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(enter(texts[i], shown[i])) << "the field shows \"" << text() << "\"";
        r.xwatch->waitFor([&] { return (spans[i] = inkSpan(r, field())).first >= 0; }, 5000);
        r.shot(std::string("editkeys-") + (i ? "accented" : "plain") + suffix());
    }
    ASSERT_GE(spans[0].first, 0);
    EXPECT_NEAR(spans[1].second - spans[1].first, spans[0].second - spans[0].first, 3)
        << "\"ee\" takes " << spans[0].second - spans[0].first << " columns, \"éé\" "
        << spans[1].second - spans[1].first;
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Kit, EditKeys, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "UnderMwm" : "NoWindowManager"; });

}  // namespace
