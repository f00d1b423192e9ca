// The kit's text fields and lists in the shipped navigator as a user
// types into and reads them: the fields and the list of the class list,
// in a UTF-8 locale, under Xvfb and under mwm, keys sent through the X
// server, the field's text read back from the program's widget dump and
// the letters read from the screen.
#include "ruduvozdriver.h"

#include "celvane/keymap.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <strings.h>

using namespace ruduvoztest;

namespace {

class EditKeys : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

// A picture of ink, a string a row: '#' a dark pixel, '.' a light one.
using Ink = std::vector<std::string>;

// The ink inside a field's shadow and highlight: the pixels whose red,
// green and blue add up to less than `dark` (an insensitive item's
// letters are a dark grey).
Ink fieldInk(Ruduvoz &r, const Widget &f, int dark = 200)
{
    int x = f.x + 4, y = f.y + 4, w = f.w - 8, h = f.h - 8;
    std::vector<unsigned long> px = r.xwatch->pixels(x, y, w, h);
    Ink ink;
    for (int row = 0; row < h && px.size() == size_t(w) * size_t(h); ++row) {
        ink.emplace_back(size_t(w), '.');
        for (int col = 0; col < w; ++col) {
            unsigned long p = px[size_t(row) * size_t(w) + size_t(col)];
            if (int((p >> 16) & 0xff) + int((p >> 8) & 0xff) + int(p & 0xff) < dark)
                ink.back()[size_t(col)] = '#';
        }
    }
    return ink;
}

// The columns of a field that hold ink (dark pixels), as first and after
// last: the letters drawn and the caret at their end.
std::pair<int, int> inkSpan(Ruduvoz &r, const Widget &f)
{
    Ink ink = fieldInk(r, f);
    int first = -1, last = -1;
    for (size_t col = 0; !ink.empty() && col < ink[0].size(); ++col)
        for (auto &row : ink)
            if (row[col] == '#') {
                if (first < 0)
                    first = int(col);
                last = int(col);
                break;
            }
    return {first, last + 1};
}

// The class list of a navigator with a small project open, and its two
// fields (Filter, then Find) as the dump shows them now: a window manager
// may still move the window after it is shown.
struct ClassListFields {
    Ruduvoz &r;

    // the project's sources (its file is "one.PRJ"); the small one if none
    std::string source;

    void open()
    {
        std::string prj = smallProject(r);
        if (!source.empty())
            r.work.write("src/shape.cpp", source);
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_TRUE(r.openProject(prj)) << r.dump();
        ASSERT_TRUE(r.click("ClassListBtn"));
        ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "one.PRJ"))) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("ClassList", false); }, 10000)) << r.dump();
        ASSERT_TRUE(r.until([&] { return r.widgetsIn("ClassList", "XmTextField").size() == 2; })) << r.dump();
    }
    Widget field(int i) const
    {
        std::vector<Widget> now = r.widgetsIn("ClassList", "XmTextField");
        return now.size() == 2 ? now[size_t(i)] : Widget();
    }
    std::string text(int i) const
    {
        Widget f = field(i);
        return f.w > 0 ? Ruduvoz::valueOf(f) : std::string("(no field)");
    }
    void keys(const std::vector<std::string> &names) const
    {
        std::string words = "key --clearmodifiers";
        for (auto &n : names)
            words += " " + n;
        r.xdo(words);
    }
    // the field emptied and given a text through its keys
    bool enter(int i, const std::vector<std::string> &typed, const std::string &shown) const
    {
        for (int tries = 0; tries < 3; ++tries) {
            // a triple click selects the field's line (on a loaded machine
            // the clicks may come too far apart: then it is tried again)
            Widget f = field(i);
            r.xdo("mousemove " + std::to_string(f.x + f.w / 2) + " " + std::to_string(f.y + f.h / 2) +
                  " click --repeat 3 1");
            keys({"BackSpace"});
            if (!typed.empty())
                keys(typed);
            if (r.until([&] { return text(i) == shown; }, 10000))
                return true;
        }
        return false;
    }
};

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
    ClassListFields list{r};
    ASSERT_NO_FATAL_FAILURE(list.open());
    // the Find field, the second of the list's box
    auto field = [&] { return list.field(1); };
    auto text = [&] { return list.text(1); };
    auto keys = [&](const std::vector<std::string> &names) { list.keys(names); };
    auto enter = [&](const std::vector<std::string> &typed, const std::string &shown) {
        return list.enter(1, typed, shown);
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

// The ink of a picture cut to the box around it.
Ink cropped(const Ink &in)
{
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int row = 0; row < int(in.size()); ++row)
        for (int col = 0; col < int(in[size_t(row)].size()); ++col)
            if (in[size_t(row)][size_t(col)] == '#') {
                top = top < 0 ? row : top, bottom = row + 1;
                left = left < 0 ? col : std::min(left, col), right = std::max(right, col + 1);
            }
    Ink out;
    for (int row = top; top >= 0 && row < bottom; ++row)
        out.push_back(in[size_t(row)].substr(size_t(left), size_t(right - left)));
    return out;
}

std::string shown(const Ink &ink)
{
    std::string out;
    for (auto &row : ink)
        out += "  " + row + "\n";
    return out;
}

// The file of a font the server has, found by its full name in the font
// directories' lists; "" when none lists it.
std::string fontFile(const std::string &xlfd)
{
    for (const char *dir : {"misc", "75dpi", "100dpi", "Type1"}) {
        std::string base = std::string("/usr/share/fonts/X11/") + dir + "/";
        std::ifstream list(base + "fonts.dir");
        std::string file, name;
        while (list >> file && std::getline(list >> std::ws, name))
            if (strcasecmp(name.c_str(), xlfd.c_str()) == 0)
                return base + file;
    }
    return "";
}

// What a font's file draws for a text at its size in pixels, as another
// program (ImageMagick) draws it: the ink cut to its box.
Ink drawnByFile(const std::string &file, int pixels, const std::string &text)
{
    std::istringstream pbm(shell("convert -density 72 -pointsize " + std::to_string(pixels) + " -font '" + file +
                                 "' 'label:" + text + "' -compress none pbm:-"));
    std::string magic;
    int w = 0, h = 0;
    pbm >> magic >> w >> h;
    Ink ink(size_t(std::max(h, 0)), std::string(size_t(std::max(w, 0)), '.'));
    for (int i = 0, bit = 0; magic == "P1" && i < w * h && pbm >> bit; ++i)
        ink[size_t(i / w)][size_t(i % w)] = bit ? '#' : '.';
    return cropped(ink);
}

// A field's letters: its ink from the first column with any, as wide as
// `width`, cut to its box (the caret stands further right).
Ink lettersIn(const Ink &ink, size_t width)
{
    size_t first = std::string::npos;
    for (auto &row : ink)
        first = std::min(first, row.find('#'));
    Ink out;
    for (auto &row : ink)
        out.push_back(first < row.size() ? row.substr(first, width) : std::string());
    return cropped(out);
}

// Where the `n`th dash of a full font name stands (npos when it has
// fewer): its face and size end at the 13th, its size in pixels follows
// the 7th.
size_t dashAt(const std::string &xlfd, int n)
{
    size_t dash = std::string::npos;
    for (int i = 0; i < n; ++i)
        if ((dash = xlfd.find('-', dash + 1)) == std::string::npos)
            break;
    return dash;
}

// The face and size of a field's or a list's font (its dump line's
// "font="), whichever charset it is in, and the files of the face in
// Unicode and in Latin-1.
struct Face {
    std::string face, unicodeFile, latinFile;
    int pixels = 0;
};
Face faceOf(const Widget &w)
{
    Face f;
    std::string font = dumpField(w.line, "font");
    size_t faceEnd = dashAt(font, 13), sizeAt = dashAt(font, 7);
    EXPECT_NE(faceEnd, std::string::npos) << w.line;
    if (faceEnd == std::string::npos)
        return f;
    f.face = font.substr(0, faceEnd);
    f.pixels = atoi(font.c_str() + sizeAt + 1);
    f.unicodeFile = fontFile(f.face + "-iso10646-1"), f.latinFile = fontFile(f.face + "-iso8859-1");
    EXPECT_FALSE(f.unicodeFile.empty()) << "no file of " << f.face << " in Unicode";
    EXPECT_FALSE(f.latinFile.empty()) << "no file of " << f.face << " in Latin-1";
    return f;
}

// Letters with descenders typed into each field of the class list: drawn
// whole inside the field's shadow, as the face's file draws them, their
// lowest row too (a field laid out for the window's first font and given
// a taller one cut it off).
TEST_P(EditKeys, BothFieldsDrawDescendersWhole)
{
    Ruduvoz r(GetParam());
    ClassListFields list{r};
    ASSERT_NO_FATAL_FAILURE(list.open());
    for (int i : {0, 1}) {
        const char *name = i ? "find" : "filter";
        SCOPED_TRACE(name);
        Face f = faceOf(list.field(i));
        ASSERT_FALSE(f.unicodeFile.empty());
        ASSERT_TRUE(list.enter(i, {"g", "j", "p", "q", "y", "space", "space"}, "gjpqy  "))
            << "the field shows \"" << list.text(i) << "\"";
        Ink expected = drawnByFile(f.unicodeFile, f.pixels, "gjpqy"), drawn;
        ASSERT_FALSE(expected.empty()) << "convert drew nothing from " << f.unicodeFile;
        r.xwatch->waitFor(
            [&] { return (drawn = lettersIn(fieldInk(r, list.field(i)), expected[0].size())) == expected; }, 5000);
        r.shot(std::string("editkeys-descenders-") + name + suffix());
        EXPECT_EQ(drawn, expected) << "the field draws\n"
                                   << shown(drawn) << "where " << f.unicodeFile << " draws\n"
                                   << shown(expected);
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Whether a picture of ink shows another one somewhere, cell for cell.
bool holds(const Ink &all, const Ink &part)
{
    if (part.empty() || all.empty() || part[0].size() > all[0].size())
        return false;
    for (size_t top = 0; top + part.size() <= all.size(); ++top)
        for (size_t left = 0; left + part[0].size() <= all[0].size(); ++left) {
            bool same = true;
            for (size_t row = 0; same && row < part.size(); ++row)
                same = all[top + row].compare(left, part[row].size(), part[row]) == 0;
            if (same)
                return true;
        }
    return false;
}

// The ink of a list's last line: the rows from the bottom up to the
// first two rows without any ink (a dotted outline leaves every other row
// blank), cut to its box.
Ink lastLine(const Ink &all)
{
    auto blank = [&](size_t row) { return all[row].find('#') == std::string::npos; };
    size_t end = all.size();
    while (end > 0 && blank(end - 1))
        --end;
    size_t begin = end;
    while (begin > 0 && !(blank(begin - 1) && (begin < 2 || blank(begin - 2))))
        --begin;
    return cropped(Ink(all.begin() + long(begin), all.begin() + long(end)));
}

// Why a picture of ink is no one letter ("" when it is one): the face's
// box for a letter it lacks is an outline alone, with no ink inside it;
// the letters of its UTF-8 bytes in Latin-1 stand apart, with blank
// columns between them.
std::string notOneLetter(const Ink &ink)
{
    if (ink.size() < 3 || ink[0].size() < 3)
        return "too small to be a letter";
    bool inside = false;
    for (size_t row = 1; row + 1 < ink.size(); ++row)
        inside = inside || ink[row].substr(1, ink[row].size() - 2).find('#') != std::string::npos;
    if (!inside)
        return "an outline alone: the face's box";
    for (size_t col = 0; col < ink[0].size(); ++col)
        if (std::all_of(ink.begin(), ink.end(), [&](const std::string &row) { return row[col] == '.'; }))
            return "a blank column " + std::to_string(col) + ": several letters";
    return "";
}

// Class names with letters beyond ASCII in the class list: "Café" drawn
// as the list's face draws it in Unicode (not as the Latin-1 "CafÃ©" of
// its bytes), and "中", which the face lacks, drawn as a letter of a font
// that has it, not as the face's box.
TEST_P(EditKeys, TheClassListDrawsEachLetterOfItsNames)
{
    Ruduvoz r(GetParam());
    ClassListFields list{r};
    // "A" first: the keyboard's frame around the current line covers the
    // top row of a letter reaching above the font's ascent
    list.source = "class A {};\nclass Café { public: int x; };\nclass 中 { public: int y; };\n"
                  "int main() { return 0; }\n";
    ASSERT_NO_FATAL_FAILURE(list.open());
    Widget l;
    ASSERT_TRUE(r.until([&] {
        return r.inWindow("ClassList", "XmList", 0, l) && l.line.find("items=4 ") != std::string::npos;
    })) << r.listIn("ClassList");
    // the names in the list's order: "A", "Café", "[Global]", "中"
    Face f = faceOf(l);
    ASSERT_FALSE(f.unicodeFile.empty());
    Ink cafe = drawnByFile(f.unicodeFile, f.pixels, "Café"), all;
    ASSERT_FALSE(cafe.empty()) << "convert drew nothing from " << f.unicodeFile;
    r.xwatch->waitFor([&] { return holds(all = fieldInk(r, l), cafe) && notOneLetter(lastLine(all)).empty(); }, 5000);
    r.shot("editkeys-list-letters" + suffix());
    EXPECT_TRUE(holds(all, cafe)) << "the list draws\n" << shown(cropped(all)) << "and nowhere what "
                                  << f.unicodeFile << " draws\n" << shown(cafe);
    EXPECT_EQ(notOneLetter(lastLine(all)), "") << shown(lastLine(all));
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The rows of ink of the first letter a picture shows: the columns from
// its first with ink up to the next without, from their highest row of
// ink to their lowest (0 when there is none).
int firstLetterHeight(const Ink &ink)
{
    size_t width = ink.empty() ? 0 : ink[0].size(), first = std::string::npos;
    for (auto &row : ink)
        first = std::min(first, row.find('#'));
    int top = -1, bottom = -1;
    for (size_t col = first; col < width; ++col) {
        bool any = false;
        for (size_t row = 0; row < ink.size(); ++row)
            if (ink[row][col] == '#') {
                any = true;
                top = top < 0 ? int(row) : std::min(top, int(row));
                bottom = std::max(bottom, int(row));
            }
        if (!any)
            break;
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// A class list filtered to "Ébauche" alone: its top line shows the "É"
// whole, as tall as the server's font says its ink is, accent included.
// Motif clips a list's lines at its top shadow, and the accent, which
// reaches above the font's ascent, lost its upper rows there.
TEST_P(EditKeys, TheClassListsTopLineShowsItsAccentWhole)
{
    Ruduvoz r(GetParam());
    ClassListFields list{r, "class Ébauche { public: int x; };\nclass Other {};\nint main() { return 0; }\n"};
    ASSERT_NO_FATAL_FAILURE(list.open());
    ASSERT_TRUE(list.enter(0, {"asterisk", "b", "a", "u", "c", "h", "e"}, "*bauche"))
        << "the field shows \"" << list.text(0) << "\"";
    r.xdo("key Return");
    Widget l;
    ASSERT_TRUE(r.until([&] {
        return r.inWindow("ClassList", "XmList", 0, l) && l.line.find("items=1 ") != std::string::npos &&
               l.line.find("Ébauche") != std::string::npos;
    })) << r.listIn("ClassList");
    // the "É"'s ink as the server's font of the list's face measures it
    Face f = faceOf(l);
    ASSERT_FALSE(f.face.empty());
    Display *d = XOpenDisplay(r.x->display().c_str());
    ASSERT_TRUE(d);
    XFontStruct *font = XLoadQueryFont(d, (f.face + "-iso10646-1").c_str());
    int glyph = 0;
    if (font) {
        XChar2b e{0, 0xc9};
        XCharStruct m{};
        int direction = 0, ascent = 0, descent = 0;
        XTextExtents16(font, &e, 1, &direction, &ascent, &descent, &m);
        glyph = m.ascent + m.descent;
        XFreeFont(d, font);
    }
    XCloseDisplay(d);
    ASSERT_GT(glyph, 0) << f.face << "-iso10646-1";
    // the list inside its shadow, from its first row on
    Widget inside = l;
    inside.x -= 2, inside.y -= 2, inside.w += 4, inside.h += 4;
    Ink all;
    r.xwatch->waitFor([&] { return firstLetterHeight(all = fieldInk(r, inside)) == glyph; }, 5000);
    r.shot("editkeys-list-top-accent" + suffix());
    EXPECT_EQ(firstLetterHeight(all), glyph)
        << "the list's top line draws\n"
        << shown(Ink(all.begin(), all.begin() + std::min<long>(long(all.size()), 24)));
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A right click on the twelfth line of a class list, at the middle of its
// letters as the screen shows them: that line is the one chosen for the
// pop-up menu. The list's lines hold accented capitals, taller than the
// font's own line: a row counted by the font's line landed a line or more
// further down the list.
TEST_P(EditKeys, ARightClickChoosesTheLineUnderThePointer)
{
    Ruduvoz r(GetParam());
    std::string source = "int main() { return 0; }\n";
    for (int i = 1; i <= 15; ++i)
        source += "class K" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " {};\n";
    ClassListFields list{r, source};
    ASSERT_NO_FATAL_FAILURE(list.open());
    Widget l;
    ASSERT_TRUE(r.until([&] {
        return r.inWindow("ClassList", "XmList", 0, l) && l.line.find("items=16 ") != std::string::npos;
    })) << r.listIn("ClassList");
    // the rows of ink of each line, from the top: the twelfth is "K12"
    std::vector<std::pair<int, int>> lines;
    auto bands = [&] {
        lines.clear();
        Ink all = fieldInk(r, l);
        for (int row = 0, start = -1; row <= int(all.size()); ++row) {
            bool ink = row < int(all.size()) && all[size_t(row)].find('#') != std::string::npos;
            if (ink && start < 0)
                start = row;
            if (!ink && start >= 0)
                lines.push_back({start, row}), start = -1;
        }
        return lines.size() >= 12;
    };
    ASSERT_TRUE(r.xwatch->waitFor(bands, 5000)) << lines.size() << " lines drawn";
    int y = l.y + 4 + (lines[11].first + lines[11].second) / 2;
    r.xdo("mousemove " + std::to_string(l.x + 40) + " " + std::to_string(y) + " click 3");
    bool chosen = r.until([&] {
        Widget now;
        return r.inWindow("ClassList", "XmList", 0, now) && now.line.find(" selected=") != std::string::npos;
    });
    r.shot("editkeys-list-right-click" + suffix());
    ASSERT_TRUE(chosen) << r.listIn("ClassList");
    EXPECT_NE(r.listIn("ClassList").find(" selected=12"), std::string::npos) << r.listIn("ClassList");
    r.xdo("key Escape");
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The call tree's "Choose a function" dialog, a list from its archive
// that no one gives a font: "Café::größe()" drawn as the list's face
// draws it in Unicode, not as the Latin-1 signs of its bytes ("CafÃ©").
TEST_P(EditKeys, TheFunctionChooserDrawsEachLetterOfItsNames)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/cafe.cpp", "class Café { public: int größe(); };\nint Café::größe() { return 1; }\n");
    std::string prj = r.work.write("one.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.click("FuncTreeBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("SELECT_FUNCTION_TITLE"))) << r.dump();
    Widget ok, l;
    ASSERT_TRUE(r.until([&] { return r.find(tableText("uiftxts", "PUSHBTTN_OK_TXT"), ok) && ok.w > 0; }))
        << r.dump();
    std::string chooser = r.foundShell.name;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced(chooser, false); }, 10000)) << r.dump();
    ASSERT_TRUE(r.until([&] {
        return r.inWindow(chooser, "XmList", 0, l) && l.line.find("items=1 ") != std::string::npos;
    })) << r.listIn(chooser);
    Face f = faceOf(l);
    ASSERT_FALSE(f.unicodeFile.empty());
    Ink name = drawnByFile(f.unicodeFile, f.pixels, "Café::größe()"), all;
    ASSERT_FALSE(name.empty()) << "convert drew nothing from " << f.unicodeFile;
    // the chooser selects its first line: its letters light on dark
    auto inverse = [](Ink ink) {
        for (auto &row : ink)
            for (char &c : row)
                c = c == '#' ? '.' : '#';
        return ink;
    };
    r.xwatch->waitFor([&] { return holds(inverse(all = fieldInk(r, l)), name); }, 5000);
    r.shot("editkeys-chooser-letters" + suffix());
    EXPECT_TRUE(holds(inverse(all), name)) << "the chooser draws\n" << shown(cropped(all)) << "and nowhere what "
                                  << f.unicodeFile << " draws\n" << shown(name);
    EXPECT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A message naming what the user typed, in a label of the kit's font: the
// Class View's Find for "Cafés" asks whether to go on from the top, past
// the end, "Cafés" drawn in it as the label's face draws it in Unicode,
// not as the Latin-1 signs of its bytes ("CafÃ©s").
TEST_P(EditKeys, AMessageDrawsEachLetterOfTheNameItTells)
{
    Ruduvoz r(GetParam());
    mapKeys(r.x->display(), {"eacute"});
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/cafe.cpp", "class Café {};\n");
    std::string prj = r.work.write("one.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Class View")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Class hierarchy - one.PRJ")) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("AppClassView", false); }, 10000)) << r.dump();
    ASSERT_TRUE(r.menu("Search", "Find...", "AppClassView")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("FIND_TITLE"))) << r.dump();
    Widget field;
    ASSERT_TRUE(r.until([&] { return r.inWindow("FindSelection", "XmTextField", 0, field) && field.w > 0; }))
        << r.dump();
    ASSERT_TRUE(r.typeInto(field, "Cafés")) << r.dump();
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_FINDNEXT_TXT"), "FindSelection")) << r.dump();
    // the question whether to go on from the top, which names it
    const std::string box = "FindSelection_popup";
    Widget label;
    auto message = [&] {
        for (const Widget &w : r.widgetsIn(box, "XmLabelGadget"))
            if (w.line.find("\"Cafés\"") != std::string::npos && w.w > 0)
                return label = w, true;
        return false;
    };
    ASSERT_TRUE(r.until(message)) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced(box, false); }, 10000)) << r.dump();
    ASSERT_TRUE(message()) << r.dump();
    Face f = faceOf(label);
    ASSERT_FALSE(f.unicodeFile.empty());
    Ink name = drawnByFile(f.unicodeFile, f.pixels, "Cafés"), all;
    ASSERT_FALSE(name.empty()) << "convert drew nothing from " << f.unicodeFile;
    r.xwatch->waitFor([&] { return holds(all = fieldInk(r, label), name); }, 5000);
    r.shot("editkeys-message-letters" + suffix());
    EXPECT_TRUE(holds(all, name)) << "the message draws\n" << shown(cropped(all)) << "and nowhere what "
                                  << f.unicodeFile << " draws\n" << shown(name);
    EXPECT_TRUE(r.answer("No")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.widgetsIn(box).empty(); }, 10000)) << "the question stays";
    EXPECT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(titleOf("FIND_TITLE")) == 0; }, 10000))
        << "the Find dialog stays";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// File/Open Project... on a folder of projects named in UTF-8: the
// dialog's file list draws "Straße.PRJ" and, once a line is clicked, its
// Selection field draws "Café" as their faces draw them in Unicode, not as
// the Latin-1 signs of their bytes ("StraÃe", "CafÃ©").
TEST_P(EditKeys, TheFileDialogDrawsEachLetterOfTheNamesItLists)
{
    Ruduvoz r(GetParam());
    mkdir(r.work.file("names").c_str(), 0700);
    for (const char *name : {"names/Café.PRJ", "names/Straße.PRJ"})
        r.work.write(name, Ruduvoz::projectText({r.work.path()}));
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "Open Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("OPEN_PROJECT_TITLE"))) << r.dump();
    Widget filter, files, selection;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.find("FilterText", filter, "FileSelection") && filter.w > 0 && r.shellPlaced();
    })) << r.dump();
    ASSERT_TRUE(r.typeInto(filter, r.work.file("names") + "/*")) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.until([&] {
        return r.find("ItemsList", files, "FileSelection") && files.line.find(" items=2 ") != std::string::npos;
    })) << r.dump();
    // the lines in byte order: "Café.PRJ", "Straße.PRJ"
    Face f = faceOf(files);
    ASSERT_FALSE(f.unicodeFile.empty());
    Ink strasse = drawnByFile(f.unicodeFile, f.pixels, "Straße.PRJ"), all;
    ASSERT_FALSE(strasse.empty()) << "convert drew nothing from " << f.unicodeFile;
    r.xwatch->waitFor([&] { return holds(all = fieldInk(r, files), strasse); }, 5000);
    r.shot("editkeys-file-dialog-list" + suffix());
    EXPECT_TRUE(holds(all, strasse)) << "the file list draws\n" << shown(cropped(all)) << "and nowhere what "
                                     << f.unicodeFile << " draws\n" << shown(strasse);

    r.xdo("mousemove " + std::to_string(files.x + files.w / 2) + " " + std::to_string(files.y + 10) + " click 1");
    ASSERT_TRUE(r.until([&] {
        return r.find("Text", selection, "FileSelection") &&
               Ruduvoz::valueOf(selection) == r.work.file("names") + "/Café.PRJ";
    })) << r.dump();
    Face sf = faceOf(selection);
    ASSERT_FALSE(sf.unicodeFile.empty());
    Ink cafe = drawnByFile(sf.unicodeFile, sf.pixels, "Café");
    ASSERT_FALSE(cafe.empty()) << "convert drew nothing from " << sf.unicodeFile;
    r.xwatch->waitFor([&] { return holds(all = fieldInk(r, selection), cafe); }, 5000);
    r.shot("editkeys-file-dialog-selection" + suffix());
    EXPECT_TRUE(holds(all, cafe)) << "the Selection field draws\n" << shown(cropped(all)) << "and nowhere what "
                                  << sf.unicodeFile << " draws\n" << shown(cafe);
    EXPECT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FileSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(titleOf("OPEN_PROJECT_TITLE")) == 0; }, 10000))
        << "the dialog stays";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A program named in UTF-8 loaded through File/Load Executable...: the
// File menu's first item then names it, "Café" drawn as the item's face
// draws it in Unicode, not as the Latin-1 signs of its bytes ("CafÃ©").
TEST_P(EditKeys, AMenuItemDrawsEachLetterOfTheProgramItNames)
{
    Ruduvoz r(GetParam());
    std::string built = sparcExecutable(r.work), exe = r.work.file("Café");
    ASSERT_EQ(rename(built.c_str(), exe.c_str()), 0) << built;
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.loadExecutable(exe)) << r.dump() << r.engineLog();
    Widget item;
    // a button of a menu whose label names it (a list's line is quoted too)
    auto names = [](const Widget &w) {
        return w.cls.rfind("XmToggleButton", 0) == 0 && w.label.find("Café") != std::string::npos;
    };
    auto named = [&] {
        for (auto &w : parse(r.dump()))
            if (names(w))
                return true;
        return false;
    };
    ASSERT_TRUE(r.until(named)) << r.dump();
    ASSERT_TRUE(r.click("File")) << r.dump();
    // the item where the server has its menu (a menu shell keeps the
    // place it had before it pops up until the program writes it again)
    std::string where;
    auto shown = [&] {
        auto ws = parse(r.dump());
        for (size_t i = 0; i < ws.size(); ++i) {
            if (!names(ws[i]) || !ws[i].managed || ws[i].w <= 0)
                continue;
            size_t s = i;
            while (s > 0 && ws[s].cls.find("Shell") == std::string::npos)
                --s;
            item = Ruduvoz::onScreen(ws, i);
            where = ws[s].line + "\n" + ws[i].line;
            return r.xwatch->placed(ws[s].x, ws[s].y, ws[s].w, ws[s].h);
        }
        return false;
    };
    ASSERT_TRUE(r.untilOnScreen(shown)) << where << "\n" << r.dump();
    Face f = faceOf(item);
    ASSERT_FALSE(f.unicodeFile.empty());
    Ink cafe = drawnByFile(f.unicodeFile, f.pixels, "Café"), all;
    ASSERT_FALSE(cafe.empty()) << "convert drew nothing from " << f.unicodeFile;
    // the item is insensitive while a program is loaded: its letters in
    // the dark grey of its etching (108, 108, 108)
    const int grey = 3 * 150;
    r.xwatch->waitFor([&] { return holds(all = fieldInk(r, item, grey), cafe); }, 5000);
    r.shot("editkeys-menu-letters" + suffix());
    EXPECT_TRUE(holds(all, cafe)) << where << "\nthe menu item draws\n" << ::shown(cropped(all)) << "and nowhere what "
                                  << f.unicodeFile << " draws\n" << ::shown(cafe);
    r.xdo("key Escape");
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Letters beyond Latin-1 typed into the list's Filter field: each drawn
// as the field's face draws it in Unicode ("€" no longer as the Latin-1
// "¤", "Œ" as "¼"), and a Latin-1 text on the line it had: the caret as
// tall as the Latin-1 font's line, the letters on its baseline and as
// that font draws them.
TEST_P(EditKeys, TheFilterFieldDrawsLettersBeyondLatin1AsItsFaceHasThem)
{
    Ruduvoz r(GetParam());
    mapKeys(r.x->display(), {"EuroSign", "OE", "Lstroke"});
    ClassListFields list{r};
    ASSERT_NO_FATAL_FAILURE(list.open());
    Face f;
    ASSERT_NO_FATAL_FAILURE(f = faceOf(list.field(0)));
    const std::string &face = f.face, &unicodeFile = f.unicodeFile, &latinFile = f.latinFile;
    int pixels = f.pixels;

    // "E€ŒŁE" and two spaces (the caret stays clear of the letters)
    ASSERT_TRUE(list.enter(0, {"E", "EuroSign", "OE", "Lstroke", "E", "space", "space"}, "E€ŒŁE  "))
        << "the field shows \"" << list.text(0) << "\"";
    Ink expected = drawnByFile(unicodeFile, pixels, "E€ŒŁE"), drawn;
    ASSERT_FALSE(expected.empty()) << "convert drew nothing from " << unicodeFile;
    r.xwatch->waitFor([&] { return (drawn = lettersIn(fieldInk(r, list.field(0)), expected[0].size())) == expected; },
                      5000);
    r.shot("editkeys-beyond-latin1" + suffix());
    EXPECT_EQ(drawn, expected) << "the field draws\n"
                               << shown(drawn) << "where its face in Unicode (" << unicodeFile << ") draws\n"
                               << shown(expected) << "and \"E¤\" in Latin-1 is\n"
                               << shown(drawnByFile(latinFile, pixels, "E¤"));

    // a Latin-1 text: the caret's column runs from the line's top to its
    // bottom, the letters stand on the baseline within it
    Display *d = XOpenDisplay(r.x->display().c_str());
    ASSERT_TRUE(d);
    XFontStruct *latin = XLoadQueryFont(d, (face + "-iso8859-1").c_str());
    int ascent = latin ? latin->ascent : 0, line = latin ? latin->ascent + latin->descent : 0;
    if (latin)
        XFreeFont(d, latin);
    XCloseDisplay(d);
    ASSERT_GT(line, 0) << face << "-iso8859-1";
    ASSERT_TRUE(list.enter(0, {"E", "eacute", "a", "space", "space"}, "Eéa  "))
        << "the field shows \"" << list.text(0) << "\"";
    expected = drawnByFile(latinFile, pixels, "Eéa");
    ASSERT_FALSE(expected.empty());
    // the caret: the tallest column of ink, past the letters (it blinks)
    int caretTop = -1, caretHeight = 0, baseline = -1;
    Ink ink;
    r.xwatch->waitFor(
        [&] {
            ink = fieldInk(r, list.field(0));
            caretTop = -1, caretHeight = 0, baseline = -1;
            size_t width = ink.empty() ? 0 : ink[0].size();
            for (size_t col = 0; col < width; ++col) {
                int top = -1, bottom = -1;
                for (size_t row = 0; row < ink.size(); ++row)
                    if (ink[row][col] == '#')
                        top = top < 0 ? int(row) : top, bottom = int(row) + 1;
                if (top >= 0 && bottom - top > caretHeight)
                    caretTop = top, caretHeight = bottom - top;
            }
            // the "E"'s lowest row of ink, the baseline's: in its first
            // column, the field's first with ink
            size_t first = std::string::npos;
            for (auto &row : ink)
                first = std::min(first, row.find('#'));
            for (size_t row = 0; first < width && row < ink.size(); ++row)
                if (ink[row][first] == '#')
                    baseline = int(row);
            return caretHeight >= line;
        },
        5000);
    r.shot("editkeys-latin1" + suffix());
    EXPECT_EQ(caretHeight, line) << "the caret is " << caretHeight << " rows tall, the font's line " << line << "\n"
                                 << shown(ink);
    EXPECT_EQ(baseline, caretTop + ascent - 1) << "the letters' baseline is row " << baseline << ", the line's "
                                               << caretTop + ascent - 1 << "\n"
                                               << shown(ink);
    EXPECT_EQ(lettersIn(ink, expected[0].size()), expected) << "the field draws\n"
                                                            << shown(ink) << "where the Latin-1 font draws\n"
                                                            << shown(expected);
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Kit, EditKeys, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "UnderMwm" : "NoWindowManager"; });

}  // namespace
