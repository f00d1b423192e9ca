// The navigator through a user's session, as a user has it: the shipped
// ruduvoz under Xvfb (and under mwm) with a fresh HOME, a project parsed by
// the real kstrndb, every view opened and closed through the menus and
// through the window manager, settings kept across a restart, the engine's
// death, signals and bad input.
#include "ruduvozdriver.h"

#include <csignal>
#include <cstdio>

using namespace ruduvoztest;

namespace {

// A small C++ project in the test's work directory: its project file.
std::string smallProject(Ruduvoz &r)
{
    mkdir(r.work.file("src").c_str(), 0700);
    r.work.write("src/shape.cpp", "class Shape { public: virtual int area(); };\n"
                                  "class Circle : public Shape { public: int area(); };\n"
                                  "int Shape::area() { return 0; }\nint Circle::area() { return 3; }\n"
                                  "int main() { Circle c; return c.area(); }\n");
    return r.work.write("one.PRJ", Ruduvoz::projectText({r.work.path() + "/src"}));
}

// A view the Display menu opens: its entry, the X name of its window (the
// window's class instance) and the menu and item of its own that close it
// (none: the lists and the call tree close through their Display entry).
// The entries of the project views and the filter windows are switches
// with a tick; the run-time views' entries open (or raise) only.
struct ViewKind {
    const char *entry, *shell, *menu, *item;
    bool ticks = true;
};
const ViewKind kViews[] = {
    {"Class List", "ClassList", nullptr, nullptr},
    {"Class Browser", "AppClassView", "File", "Dismiss"},
    {"Function List", "MethodList", nullptr, nullptr},
    {"Function Call Tree", "CallTreeView", nullptr, nullptr},
    {"Module List", "ModuleList", nullptr, nullptr},
    {"File List", "FileList", nullptr, nullptr},
    {"Cluster View", "ClusterView", "File", "Close"},
    {"Cluster List", "ClusterList", "File", "Dismiss"},
    {"Message View", "MessageView", "Dismiss", "Close", false},
    {"Stack View", "StackView", "File", "Close", false},
    {"Ordered View", "OrderedView", "File", "Close", false},
    {"Creation Tree", "CreationView", "File", "Close", false},
    {"Reference Tree", "ReferenceView", "File", "Close", false},
    {"Filter Files", "FilterView", "File", "Close"},
    {"Activity Set", "ActivitySet", "Dismiss", "Close"},
};

class Views : public ::testing::TestWithParam<bool> {
protected:
    // The shown window of a view (its class instance is the view's X
    // name), 0 when none.
    static unsigned long viewWindow(Ruduvoz &r, const std::string &shell)
    {
        std::string out = r.xdo("search --onlyvisible --classname '^" + shell + "$'");
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return std::stoul(line);
        return 0;
    }
    // The view's Display entry: whether it is ticked.
    static bool ticked(Ruduvoz &r, const std::string &entry)
    {
        for (auto &w : parse(r.dump()))
            if (w.name == entry && w.cls == "XmToggleButton")
                return w.line.find("[x]") != std::string::npos;
        return false;
    }
    // Opened through its Display entry; a question the opening asks (the
    // call tree's function) is answered with Cancel.
    static bool open(Ruduvoz &r, const ViewKind &v)
    {
        if (!r.menu("Display", v.entry))
            return false;
        if (std::string(v.shell) == "CallTreeView" && r.waitWindow("Select function", 20000))
            r.answer("Cancel");
        return r.xwatch->waitFor([&] { return viewWindow(r, v.shell) != 0; }) &&
               (!v.ticks || r.until([&] { return ticked(r, v.entry); }));
    }
    // Closed: the window gone, its entry no longer ticked, the program on.
    static bool closed(Ruduvoz &r, const ViewKind &v)
    {
        return r.xwatch->waitFor([&] { return viewWindow(r, v.shell) == 0 || !r.p->running(); }) &&
               r.p->running() && (!v.ticks || r.until([&] { return !ticked(r, v.entry); }));
    }
};

// Every view of the Display menu on a project, closed through the window
// manager (what mwm's Close sends) and then through its own menu (or its
// Display entry): the program goes on, and the entry follows.
TEST_P(Views, EveryViewClosesThroughTheWindowManagerAndItsOwnMenu)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    for (const ViewKind &v : kViews) {
        SCOPED_TRACE(v.entry);
        ASSERT_TRUE(open(r, v)) << r.dump();
        r.xwatch->wmClose(viewWindow(r, v.shell));
        ASSERT_TRUE(closed(r, v)) << "closed by the window manager\n" << r.p->log() << r.dump();
        // Again as it was left: a window, not an icon.
        ASSERT_TRUE(open(r, v)) << r.dump();
        if (v.menu)
            ASSERT_TRUE(r.menu(v.menu, v.item, v.shell)) << r.dump();
        else
            ASSERT_TRUE(r.menu("Display", v.entry)) << r.dump();
        ASSERT_TRUE(closed(r, v)) << "closed by its menu\n" << r.p->log() << r.dump();
    }
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, Views, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mwm" : "Xvfb"; });

}  // namespace
