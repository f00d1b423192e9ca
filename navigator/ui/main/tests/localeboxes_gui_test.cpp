// The drawn windows in the locale a user runs in: the shipped ruduvoz
// under Xvfb (and under mwm), fresh HOME, the real kstrndb, LC_ALL the C
// locale or Debian's C.UTF-8. A font set made for a UTF-8 locale holds
// fonts for charsets the names never use, some of them far taller than
// the face the user chose; the boxes of the call tree and of the class
// hierarchy must still be as tall as the name drawn in them, the name
// inside its frame, and the Data members window must show each line in the
// colour of its protection.
#include "drawnframes.h"
#include "ocrread.h"
#include "ruduvozdriver.h"

#include <sys/stat.h>

using namespace ruduvoztest;

namespace {

constexpr unsigned long kBlue = 0x0000ff, kBlack = 0x000000;
// The protection colours of member lines.
constexpr unsigned long kPublic = 0x007f00, kProtected = 0x00007f, kPrivate = 0xff0000;
// A box holds its name with a blank row or two above and below it inside
// the frame: more than this between the frame's height and the name's ink
// height is a box sized by some other font than the name's.
constexpr int kSlack = 12;

struct Locale {
    const char *name, *lcAll;
};
const Locale kLocales[] = {{"C", "C"}, {"Utf8", "C.UTF-8"}};
void PrintTo(const Locale &l, std::ostream *os) { *os << l.name; }

// A small hierarchy with members of every protection, and a function of a
// long name that calls two others.
std::string shapesProject(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/shapes.cpp", "class Shape {\n"
                                   "public:\n    int area;\n"
                                   "protected:\n    int sides;\n"
                                   "private:\n    int colour;\n"
                                   "};\n"
                                   "class Circle : public Shape {\npublic:\n    int radius;\n};\n"
                                   "class Square : public Shape {\npublic:\n    int edge;\n};\n"
                                   "int storeShapeArea(int code) { return code + 1; }\n"
                                   "int storeShapeSides(int code) { return code + 2; }\n"
                                   "int measureEveryShapeArea(int code)\n{\n"
                                   "    return storeShapeArea(code) + storeShapeSides(code);\n}\n"
                                   "int main() { return measureEveryShapeArea(1); }\n");
    return r.work.write("shapes.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// The boxes framed in blue, the selection's colour (a shadow's last row
// below a frame reads as a frame of its own, but no taller than 2 rows).
std::vector<Box> framed(Ruduvoz &r, const Widget &canvas)
{
    std::vector<Box> out;
    for (const Box &b : framesIn(r, canvas, kBlue))
        if (b.h > 8)
            out.push_back(b);
    return out;
}

// The rows of black ink in the columns of a box, from a little above its
// frame to a little below (a name drawn too low shows below its box).
struct Ink {
    int top = -1, bottom = -1;   // screen rows, both holding ink; -1 none
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};
Ink inkOver(Ruduvoz &r, const Box &b)
{
    Ink ink;
    int from = b.y - b.h / 2, rows = 2 * b.h;
    std::vector<unsigned long> px = r.xwatch->pixels(b.x + 2, from, b.w - 4, rows);
    if (px.size() != size_t(b.w - 4) * size_t(rows))
        return ink;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < b.w - 4; ++x)
            if (px[size_t(y) * size_t(b.w - 4) + size_t(x)] == kBlack) {
                if (ink.top < 0)
                    ink.top = from + y;
                ink.bottom = from + y;
                break;
            }
    return ink;
}

// The name's ink inside the frame, and the frame no taller than the name
// needs.
void expectNameFits(const Box &b, const Ink &ink, const std::string &what)
{
    ASSERT_GT(ink.height(), 5) << what << ": no name drawn in the box";
    EXPECT_GT(ink.top, b.y) << what << ": the name starts above the frame's top edge at " << b.y;
    EXPECT_LT(ink.bottom, b.y + b.h) << what << ": the name runs below the frame's bottom edge at " << b.y + b.h;
    EXPECT_LE(b.h - ink.height(), kSlack)
        << what << ": a box " << b.h << " pixels tall for a name " << ink.height() << " pixels tall";
}

// How many pixels of a colour a widget shows.
int pixelsOf(Ruduvoz &r, const Widget &w, unsigned long colour)
{
    int n = 0;
    for (unsigned long p : r.xwatch->pixels(w.x, w.y, w.w, w.h))
        n += p == colour;
    return n;
}

class LocaleBoxes : public ::testing::TestWithParam<std::tuple<Locale, bool>> {
protected:
    void SetUp() override
    {
        r = std::make_unique<Ruduvoz>(std::get<1>(GetParam()));
        r->env["LC_ALL"] = std::get<0>(GetParam()).lcAll;
        ASSERT_NO_FATAL_FAILURE(r->startToMainWindow());
        ASSERT_TRUE(r->openProject(shapesProject(*r), 120000)) << r->dump();
    }
    void TearDown() override
    {
        if (r && r->p && r->p->running()) {
            EXPECT_TRUE(r->exitAnswering("No")) << r->dump();
            EXPECT_EQ(r->p->wait(milliseconds(30000)), 0) << r->p->log();
        }
    }
    std::string suffix() const
    {
        return std::string("-") + std::get<0>(GetParam()).name + (std::get<1>(GetParam()) ? "-mwm" : "");
    }
    // The one box framed in blue on the canvas of a window (by its shell's
    // name), its name inside and read there, the box no taller than the
    // name needs; the screenshot's name after "localeboxes-".
    void expectSelectedBoxFits(const std::string &shell, const std::string &shotName, const std::string &name)
    {
        Widget canvas;
        ASSERT_TRUE(r->untilOnScreen([&] {
            return r->shellPlaced(shell, false) && r->inWindow(shell, "XmDrawingArea", 1, canvas) && canvas.w > 50;
        })) << r->dump();
        std::vector<Box> found;
        bool seen = r->xwatch->waitFor([&] { return (found = framed(*r, canvas)).size() == 1; });
        const std::string shot = "localeboxes-" + shotName + suffix();
        r->shot(shot);
        ASSERT_TRUE(seen) << found.size() << " whole blue frames (a name drawn over an edge breaks it)\n"
                          << r->dump();
        const Box &b = found[0];
        ASSERT_NO_FATAL_FAILURE(expectNameFits(b, inkOver(*r, b), name));
        std::string read = ocr(artifact(shot), b.x, b.y + 1, b.w, b.h - 1);
        EXPECT_TRUE(unread(words(name), read).empty()) << "read: " << read;
    }
    std::unique_ptr<Ruduvoz> r;
};

TEST_P(LocaleBoxes, CallTreeBoxesAreAsTallAsTheirNames)
{
    ASSERT_TRUE(r->menu("Display", "Function List")) << r->dump();
    ASSERT_TRUE(r->enterText("MethodList", 0, "measureEveryShapeArea")) << r->dump();
    ASSERT_TRUE(r->until([&] { return r->listIn("MethodList").find("items=1 ") != std::string::npos; }))
        << r->listIn("MethodList");
    ASSERT_TRUE(r->clickFirstLine("MethodList")) << r->dump();
    ASSERT_TRUE(r->until([&] { return r->listIn("MethodList").find("selected=") != std::string::npos; }))
        << r->listIn("MethodList");
    ASSERT_TRUE(r->menu("Cross-reference", "Call tree", "MethodList")) << r->dump();
    // The function alone, framed in blue as the selection.
    ASSERT_NO_FATAL_FAILURE(expectSelectedBoxFits("CallTreeView", "calltree", "measureEveryShapeArea"));
}

TEST_P(LocaleBoxes, ClassBoxesAreAsTallAsTheirNames)
{
    ASSERT_TRUE(r->click("ClassViewBtn"));
    ASSERT_TRUE(r->waitWindow(titleOf("CLASS_VIEW_TITLE", "shapes.PRJ"))) << r->dump();
    ASSERT_TRUE(r->enterText("AppClassView", 0, "Shape")) << r->dump();
    ASSERT_NO_FATAL_FAILURE(expectSelectedBoxFits("AppClassView", "classes", "Shape"));

    // Its data members, each line in its protection's colour, and each
    // check box's label too.
    ASSERT_TRUE(r->menu("Actions", "Data members", "AppClassView")) << r->dump();
    ASSERT_TRUE(r->waitWindow(tableText("uifttls", "CLASS_DATA_MEMBERSLIST_TITLE", {"Shape"}))) << r->dump();
    Widget list;
    ASSERT_TRUE(r->untilOnScreen([&] {
        return r->shellPlaced("DataList", false) && r->inWindow("DataList", "XmList", 0, list) && list.w > 50 &&
               r->listIn("DataList").find("items=3") != std::string::npos;
    })) << r->dump();
    bool coloured = r->xwatch->waitFor([&] {
        return pixelsOf(*r, list, kPublic) > 10 && pixelsOf(*r, list, kProtected) > 10 &&
               pixelsOf(*r, list, kPrivate) > 10;
    });
    r->shot("localeboxes-datamembers" + suffix());
    EXPECT_TRUE(coloured) << "public " << pixelsOf(*r, list, kPublic) << ", protected "
                          << pixelsOf(*r, list, kProtected) << ", private " << pixelsOf(*r, list, kPrivate)
                          << " pixels in the list";
    const struct {
        const char *key;
        unsigned long colour;
    } labels[] = {{"DM_PRIVATE_TXT", kPrivate}, {"DM_PROTECTED_TXT", kProtected}, {"DM_PUBLIC_TXT", kPublic}};
    for (auto &l : labels) {
        Widget box;
        ASSERT_TRUE(r->find(tableText("uiftxts", l.key), box, "DataList")) << l.key << "\n" << r->dump();
        EXPECT_GT(pixelsOf(*r, box, l.colour), 10) << box.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, LocaleBoxes, ::testing::Combine(::testing::ValuesIn(kLocales), ::testing::Values(false, true)),
                         [](const ::testing::TestParamInfo<std::tuple<Locale, bool>> &i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Mwm" : "Xvfb");
                         });

}  // namespace
