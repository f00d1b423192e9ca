// The main window's tool bar with a project opened at start (`ruduvoz
// -project FILE`, as a user opens a saved project again): each button is
// a widget of its own name from the start, so a user's X resource for one
// button (here its background, given with the toolkit's -xrm) reaches that
// button and no other. The buttons were made under their window's name
// and named only afterwards, which the widgets never saw.
#include "usersession.h"

#include <sstream>

using namespace ruduvoztest;

namespace {

// A list as the project file keeps it: its items each ended by ";", and
// its length.
std::string listLines(const std::string &key, const std::string &items)
{
    return key + ":Length = " + std::to_string(items.size()) + "\n" + key + ":List = " + items + "\n";
}

TEST(RuduvozToolBar, WithAProjectAtStartEachButtonAnswersToItsName)
{
    struct Button {
        const char *name;
        int place;   // in the bar, from 0 (the Make button is there without ZORVAN_BASE)
        unsigned long colour;
    };
    // Colours no picture of the bar holds.
    const Button buttons[] = {
        {"FilesBtn", 12, 0x02fdfe},
        {"CloseProjectBtn", 2, 0xfe01fd},
        {"ClassListBtn", 7, 0x01fe02},
    };
    Session s;
    std::string project = s.home.write("tree.PRJ", listLines("Directories", s.tree + "/src;") +
                                                       listLines("IncludePaths", "") + listLines("Macros", "") +
                                                       listLines("SourceExtentions", "c;cc;cpp;cxx;"));
    std::vector<std::string> argv = {program("ruduvoz"), "-project", project};
    for (const Button &b : buttons) {
        char resource[80];
        snprintf(resource, sizeof resource, "*%s.background: #%06lx", b.name, b.colour);
        argv.insert(argv.end(), {"-xrm", resource});
    }
    s.start(argv);
    ASSERT_TRUE(s.waitWindow("Classes - tree.PRJ", 60000)) << s.p->log();
    unsigned long main = s.window("Ruduvoz \\(tree.PRJ\\)");
    ASSERT_NE(main, 0u);
    std::map<std::string, int> g;
    std::istringstream geometry(s.xdo("getwindowgeometry --shell " + std::to_string(main)));
    for (std::string line; std::getline(geometry, line);)
        if (size_t eq = line.find('='); eq != std::string::npos)
            g[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
    // The tool bar lies under the menu bar, in the window's top 80 rows.
    const int top = 80;
    std::vector<unsigned long> rows = s.xwatch->pixels(g["X"], g["Y"], g["WIDTH"], top);
    ASSERT_EQ(rows.size(), size_t(g["WIDTH"] * top));
    std::string shot = artifact("toolbar-named-mwm");
    s.x->screenshot(shot);

    for (const Button &b : buttons) {
        SCOPED_TRACE(b.name);
        // Where the button's own colour shows: around its picture.
        int left = g["WIDTH"], right = -1, upper = top, lower = -1;
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < g["WIDTH"]; ++x)
                if ((rows[size_t(y * g["WIDTH"] + x)] & 0xffffff) == b.colour) {
                    left = std::min(left, x), right = std::max(right, x);
                    upper = std::min(upper, y), lower = std::max(lower, y);
                }
        ASSERT_GE(right, 0) << "the resource for " << b.name << " coloured nothing: " << shot;
        // One button's size, at that button's place: 32 by 30 pixels, one
        // every 33 from 4 pixels in.
        EXPECT_NEAR(right - left + 1, 32, 4);
        EXPECT_NEAR(lower - upper + 1, 30, 4);
        EXPECT_NEAR(left, 4 + 33 * b.place, 3);
    }
}

}  // namespace
