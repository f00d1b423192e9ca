// The Class View on a real display: the fixture project parsed by kstrndb,
// the view opened from the display manager, each class's box found on the
// screen where the layout puts it (black frame and shadow, white inside,
// a label), a click on a class framing it in the select colour, a Limited
// Class View of one class, and the geometry kept in the profile from one
// opening to the next.
#include "classgui.h"
#include "drawn.h"

#include <navclasses/classprefs.h>
#include <navclasses/classview.h>
#include <navclasses/companions.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfunc.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navsource/fileinfo.h>
#include <navviews/menus.h>
#include <navviewbase/viewprefs.h>
#include <views/vdump.h>
#include <views/vmenu.h>

#include <Xm/Xm.h>

#include <X11/Xutil.h>

#include <set>

using namespace kitgui;

namespace {

constexpr unsigned long kBlack = 0x000000, kWhite = 0xffffff, kBlue = 0x0000ff;

class ClassViewGui : public classgui::ClassGui {
protected:
    void SetUp() override { openProject(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture").c_str()); }
    // The box of a class is on the screen: its frame on the left and top
    // sides, white inside, the shadow (in the state colour too) right of
    // and below it, nothing of that colour above it, a label in black.
    // Whether a class's box shows framed in `frame`: a redraw reached the
    // screen (expectBox then checks the whole box).
    static bool framedIn(ClassDisplay *c, const char *name, unsigned long frame)
    {
        CDisplayObject *n = c->lattice()->find(name);
        if (!n)
            return false;
        Widget w = c->widget();
        int X = c->toWindowX(c->drawX(n)), Y = c->toWindowY(c->drawY(n)), h = c->box_height;
        return widgetPixel(w, X - 2, Y - 2 + h / 2) == frame && widgetPixel(w, X + n->box_width / 2, Y - 2) == frame;
    }
    void expectBox(ClassDisplay *c, const char *name, unsigned long frame)
    {
        CDisplayObject *n = c->lattice()->find(name);
        ASSERT_NE(n, nullptr) << name;
        Widget w = c->widget();
        int X = c->toWindowX(c->drawX(n)), Y = c->toWindowY(c->drawY(n)), h = c->box_height;
        EXPECT_EQ(widgetPixel(w, X - 2, Y - 2 + h / 2), frame) << name << " frame";
        EXPECT_EQ(widgetPixel(w, X + n->box_width / 2, Y - 2), frame) << name << " top";
        EXPECT_EQ(widgetPixel(w, X - 1, Y - 1), kWhite) << name << " inside";
        EXPECT_EQ(widgetPixel(w, X + n->box_width - 1, Y + h / 2), frame) << name << " shadow";
        EXPECT_NE(widgetPixel(w, X + n->box_width / 2, Y - 4), frame) << name << " above the box";
        EXPECT_TRUE(KitGui::inkIn(w, X + 2, Y, n->box_width - 6, h - 4)) << name << " label";
        // The label inside the frame, not struck through by it: the rows
        // just inside the top and bottom of the frame (drawn h - 1 high)
        // stay white along it.
        EXPECT_GE(h, c->text_height + 6) << name << " a box too low for its font";
        for (int row : {Y - 1, Y - 2 + h - 3})
            for (int x = X + 2; x < X + n->box_width - 4; ++x)
                if (widgetPixel(w, x, row) == kBlack) {
                    ADD_FAILURE() << name << ": the label touches the frame at row " << row - (Y - 2) << " of "
                                  << h;
                    return;
                }
    }
    // The line from a base's box to a derived class's: black pixels (one
    // either side counts) on the level leads out of the middle of the
    // base's right side and into the middle of the derived class's left,
    // and along each piece of the line as laid out between them.
    void expectLine(ClassDisplay *c, const char *base, const char *derived)
    {
        CDisplayObject *b = c->lattice()->find(base), *d = c->lattice()->find(derived);
        ASSERT_TRUE(b && d) << base << " " << derived;
        Widget w = c->widget();
        auto black = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (widgetPixel(w, x + dx, y + dy) == kBlack)
                        return true;
            return false;
        };
        int x1 = c->toWindowX(c->drawX(b)) + b->box_width, y1 = c->toWindowY(c->drawY(b)) + c->box_height / 2;
        int x2 = c->toWindowX(c->drawX(d)), y2 = c->toWindowY(c->drawY(d)) + c->box_height / 2;
        EXPECT_TRUE(black(x1 + 1, y1)) << "no lead out of " << base << " towards " << derived;
        EXPECT_TRUE(black(x2 - 3, y2)) << "no lead into " << derived << " from " << base;
        auto e = std::find_if(c->edges().begin(), c->edges().end(),
                              [&](const ClassEdge &e) { return e.base == b && e.derived == d; });
        ASSERT_NE(e, c->edges().end()) << "no edge from " << base << " to " << derived;
        for (size_t k = 0; k + 1 < e->points.size(); ++k)
            for (double t : {0.25, 0.5, 0.75}) {
                int x = c->toWindowX(int(e->points[k].x + t * (e->points[k + 1].x - e->points[k].x) + 0.5) + c->shift_x);
                int y = c->toWindowY(int(e->points[k].y + t * (e->points[k + 1].y - e->points[k].y) + 0.5) + c->shift_y);
                EXPECT_TRUE(black(x, y)) << "no line from " << base << " to " << derived << " at " << x << "," << y;
            }
    }
    // A left click inside a class's box, through the pointer.
    void clickIn(ClassDisplay *c, const CDisplayObject *n)
    {
        Position px, py;
        XtTranslateCoords(c->widget(), c->toWindowX(c->drawX(n)) + 4, c->toWindowY(c->drawY(n)) + 3, &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    }
};

TEST_F(ClassViewGui, ClassesDrawnWhereTheLatticePutsThemAndAClickSelects)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    std::set<std::string> names;
    for (auto &n : c->lattice()->nodes())
        names.insert(*n->label);
    EXPECT_EQ(names, (std::set<std::string>{"Box", "Hinge", "Palette", "Shape", "Square"}));
    // Bases left of their derived classes; Box between its two bases.
    auto *box = c->lattice()->find("Box"), *hinge = c->lattice()->find("Hinge"), *pal = c->lattice()->find("Palette");
    EXPECT_LT(hinge->x, box->x);
    EXPECT_EQ(hinge->x, pal->x);
    EXPECT_LT(c->lattice()->find("Shape")->x, c->lattice()->find("Square")->x);
    for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"})
        expectBox(c, name, kBlack);
    // Each class drawn joined to its bases.
    expectLine(c, "Shape", "Square");
    expectLine(c, "Hinge", "Box");
    expectLine(c, "Palette", "Box");
    shot("classview");

    // A click in Square's box, through the pointer, selects it.
    CDisplayObject *sq = c->lattice()->find("Square");
    clickIn(c, sq);
    Position px, py;
    ASSERT_TRUE(waitFor([&] { return v->current_class == sq; }));
    waitFor([&] { return framedIn(c, "Square", kBlue); });
    expectBox(c, "Square", kBlue);
    expectBox(c, "Shape", kBlack);
    shot("classview-selected");
    // A click away from every class clears the selection.
    XtTranslateCoords(c->widget(), 2, 2, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    ASSERT_TRUE(waitFor([&] { return c->selected_node == nullptr; }));
    waitFor([&] { return framedIn(c, "Square", kBlack); });
    expectBox(c, "Square", kBlack);
}

constexpr unsigned long kExcludeGrey = 0x606060;

TEST_F(ClassViewGui, CommandsReachTheEngineAndTheScreen)
{
    AppInfo info;
    appinfo = &info;
    info.new_app(home_.file("fixture").c_str());
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    std::vector<std::string> told;
    std::vector<std::string> answers;
    c->tell = [&](const char *t) { told.push_back(t); };
    c->ask = [&](const char *, const char *, const char *, std::string *a) {
        if (answers.empty())
            return false;
        *a = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    auto *L = c->lattice();

    // With only a project open the activity set is not the canvas's to
    // change: the user is told. With an executable loaded (the engine
    // keeps the set for the program it would trace, flagged here as the
    // model's own engine test does), exclude from Shape: Shape and Square
    // leave the activity set.
    c->from_here(L->find("Shape"), 0);
    EXPECT_EQ(told.size(), 1u);
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);
    c->from_here(L->find("Shape"), 0);
    EXPECT_EQ(excluded_class_names(), (std::set<std::string>{"Shape", "Square"}))
        << slurp(home_.file(".ruduvozerror"));
    waitFor([&] { return framedIn(c, "Shape", kExcludeGrey); });
    expectBox(c, "Shape", kExcludeGrey);
    expectBox(c, "Square", kExcludeGrey);
    expectBox(c, "Box", kBlack);
    shot("classview-excluded");
    c->include_all();
    EXPECT_EQ(excluded_class_names(), std::set<std::string>{});
    waitFor([&] { return framedIn(c, "Shape", kBlack); });
    expectBox(c, "Shape", kBlack);

    // The selection list by pattern, then excluded as a whole.
    c->select_matching("Pal*");
    ASSERT_EQ(c->selected_nodes.size(), 1u);
    EXPECT_EQ(*c->selected_nodes[0]->label, "Palette");
    waitFor([&] { return framedIn(c, "Palette", kBlue); });
    expectBox(c, "Palette", kBlue);
    c->include_exclude_selected(0);
    EXPECT_TRUE(c->selected_nodes.empty());
    EXPECT_EQ(excluded_class_names(), std::set<std::string>{"Palette"});
    c->include_all();

    // Find by name: inside a name, any case; whole words and case when
    // asked; nothing found says so (once the user agreed to go on from the
    // top).
    c->confirm = [](const char *, const char *) { return true; };
    struct Find {
        const char *text;
        int match_case, whole_word;
        const char *want;
    } finds[] = {{"quar", 0, 0, "Square"}, {"PALETTE", 0, 0, "Palette"}, {"PALETTE", 1, 0, nullptr},
                 {"quar", 0, 1, nullptr},  {"Box", 1, 1, "Box"}};
    for (const Find &f : finds) {
        told.clear();
        CDisplayObject *got = c->find_string(f.text, f.match_case, f.whole_word);
        EXPECT_EQ(got ? *got->label : std::string("none"), f.want ? f.want : "none") << f.text;
        EXPECT_EQ(told.size(), f.want ? 0u : 1u) << f.text;
    }
    waitFor([&] { return framedIn(c, "Box", kBlue); });
    expectBox(c, "Box", kBlue);
    c->reset_find();

    // A cluster of the selected classes: names the engine item or the
    // profile key cannot hold are refused, each with a message, and the
    // name is asked for again.
    told.clear();
    EXPECT_EQ(c->create_cluster(), 0);
    EXPECT_EQ(told.size(), 1u);   // nothing selected
    c->select_matching("Pal*");
    // "Select all" from the menu bar: every class drawn selected.
    v->drawing_area->menus->menu(11)->item(0)->activate();
    std::set<std::string> names;
    for (auto &n : c->lattice()->nodes())
        names.insert(*n->label);
    EXPECT_EQ(c->selected_nodes.size(), names.size());
    for (const std::string &name : names) {
        waitFor([&] { return framedIn(c, name.c_str(), kBlue); });
        expectBox(c, name.c_str(), kBlue);
    }
    shot("classview-all-selected");
    told.clear();
    answers = {"", "a;b", "x=y", "k:v", "line\nbreak", "Tools"};
    long long id = c->create_cluster();
    EXPECT_NE(id, 0);
    EXPECT_EQ(told.size(), 5u);
    EXPECT_EQ(c->cluster_count, 1);
    std::set<std::string> clusters;
    ApdClusters *all = db->ApdGetClusters();
    for (int i = 0; all && i < all->count(); ++i)
        clusters.insert(all->cluster(i)->name());
    delete all;
    EXPECT_EQ(clusters.count("Tools"), 1u);
    FlushProfile(info.get_appini());
    ApplicationCluster *settings = db->get_cluster(Sp<ApdCluster>(id, APD_CLUSTER));
    ASSERT_NE(settings, nullptr);
    std::string line = "clustersSettings:Tools = 1;1;1;" + std::to_string(settings->clusterNoD) + ";\n";
    EXPECT_NE(slurp(info.get_appini()).find(line), std::string::npos)
        << slurp(info.get_appini());
    // Cancel makes no cluster and keeps the count.
    answers.clear();
    EXPECT_EQ(c->create_cluster(), 0);
    EXPECT_EQ(c->cluster_count, 1);
    mgr_->close_kind(kViewClass);
    db->set_executable_loaded(0);
    appinfo = nullptr;
}

TEST_F(ClassViewGui, MenusFromTheDescriptionAndThePopUpOfAClass)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);
    // Every item of the shipped description has its command.
    std::string log = slurp(home_.file(".ruduvozerror"));
    EXPECT_EQ(log.find("menu"), std::string::npos) << log;
    VizoMenuCollection *menus = v->drawing_area->menus;
    ASSERT_NE(menus, nullptr);
    // The edition layout: its own menus 0-7, then the full layout's
    // commands it lacks (10: including and excluding).
    ASSERT_NE(menus->menu(10), nullptr);
    EXPECT_STREQ(menus->menu(10)->item(0)->label(), "Exclude all");
    EXPECT_STREQ(menus->menu(0)->item(3)->label(), "Limited class view");

    // The right button on Shape posts the class pop-up (menu 3); its
    // "Include" cascade's "Exclude from here", reached by dragging over
    // the cascade, takes Shape and Square out of the activity set.
    CDisplayObject *shape = c->lattice()->find("Shape");
    Position px, py;
    XtTranslateCoords(c->widget(), c->toWindowX(c->drawX(shape)) + 4, c->toWindowY(c->drawY(shape)) + 3, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 3");
    VMenuItem *first = menus->menu(3)->item(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitFor([&] { return first->widget() && viewable(first->widget()); }));
    EXPECT_EQ(v->current_class, shape);
    Widget cascade = menus->menu(12)->menu()->cascadeButton();
    ASSERT_NE(cascade, nullptr);
    XtTranslateCoords(cascade, Position(cascade->core.width / 2), Position(cascade->core.height / 2), &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    VMenuItem *item = menus->menu(12)->item(2);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label(), "Exclude from here");
    ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
    shot("classview-popup");
    Widget w = item->widget();
    XtTranslateCoords(w, Position(w->core.width / 2), Position(w->core.height / 2), &px, &py);
    // Dragged onto the item and released there, as a user picks from a
    // pop-up menu.
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    // the motion handled (the item armed) before the release chooses it
    ASSERT_TRUE(waitFor(caughtUp));
    xdo("mouseup 3");
    ASSERT_TRUE(waitFor([&] { return excluded_class_names().size() == 2; }));
    EXPECT_EQ(excluded_class_names(), (std::set<std::string>{"Shape", "Square"}));
    // "Include all" from the menu bar, chosen as the user would.
    menus->menu(10)->item(1)->activate();
    EXPECT_EQ(excluded_class_names(), std::set<std::string>{});
    db->set_executable_loaded(0);
}

// The edition layout's tool bar: eight picture buttons at their places
// with their tips from the messages table, the canvas below the bar, and
// real clicks reaching their commands.
TEST_F(ClassViewGui, ToolBarButtonsAboveTheCanvasReachTheirCommands)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    ASSERT_NE(v->toolbar, nullptr);
    std::vector<std::string> told;
    c->tell = [&](const char *t) { told.push_back(t); };
    const struct {
        const char *name, *tip;
        int x;
    } expect[] = {
        {"EditBtn", "Edit the class's definition", 2},
        {"SubFuncBtn", "List the class's member functions", 33},
        {"SubDataBtn", "List the class's data members", 64},
        {"SymbEnumBtn", "List the class's enumerations", 95},
        {"SymbConstBtn", "List the class's constants", 126},
        {"LimitedClassViewBtn", "Open a class view of the selected class's family", 157},
        {"XRefFileListBtn", "Show the selection in the file list", 188},
        {"PrefsBtn", "Class tree preferences", 219},
    };
    // Names and places as the widget dump shows them, in order.
    std::string dump = views::dumpWidgets(v->toolbar->window()->widget());
    size_t at = 0;
    ASSERT_EQ(v->toolbar->count, int(std::size(expect)));
    for (size_t i = 0; i < std::size(expect); i++) {
        SCOPED_TRACE(expect[i].name);
        LToolBarButton *b = v->toolbar->button_at(int(i));
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name, expect[i].name);
        Widget w = b->button->widget();
        EXPECT_EQ(w->core.x, expect[i].x);
        EXPECT_TRUE(viewable(w));
        std::string place = "+" + std::to_string(expect[i].x) + "+1";
        size_t found = dump.find(place, at);
        EXPECT_NE(found, std::string::npos) << dump;
        if (found != std::string::npos)
            at = found + 1;
        XmString s = nullptr;
        XtVaGetValues(w, XmNtoolTipString, &s, NULL);
        char *t = s ? views::textOf(s) : nullptr;
        EXPECT_STREQ(t ? t : "", expect[i].tip);
        XtFree(t);
    }
    // The bar keeps the top 30 pixels of the window's work area: its dark
    // bottom edge is the 30th row, the canvas's plain background follows,
    // and the top class's black frame lies 30 rows further down than the
    // canvas puts it.
    Widget bar = v->toolbar->window()->widget(), form = XtParent(bar);
    Position cx = 0, cy = 0, bx = 0, by = 0;
    XtTranslateCoords(c->widget(), 0, 0, &cx, &cy);
    XtTranslateCoords(bar, 0, 0, &bx, &by);
    EXPECT_EQ(bar->core.y, 0);
    EXPECT_EQ(cy - by, 30);
    Widget last = v->toolbar->button("PrefsBtn")->button->widget();
    int right = last->core.x + last->core.width + 10;
    unsigned long background = widgetPixel(form, right, 34);
    EXPECT_NE(widgetPixel(form, right, 29), background);
    EXPECT_EQ(widgetPixel(form, right, 30), background);
    CDisplayObject *topmost = nullptr;
    for (auto &n : c->lattice()->nodes())
        if (n->label && (!topmost || c->drawY(n.get()) < c->drawY(topmost)))
            topmost = n.get();
    ASSERT_NE(topmost, nullptr);
    int fx = c->toWindowX(c->drawX(topmost)) - 2 + (cx - bx);
    int fy = c->toWindowY(c->drawY(topmost)) - 2 + c->box_height / 2;
    EXPECT_EQ(widgetPixel(form, fx, 30 + fy), kBlack);
    shot("classview-toolbar");

    // A real click on the button, once the dialog or window the last one
    // opened and closed no longer covers it (under mwm its frame goes a
    // moment after the program let it go).
    auto press = [&](const char *name) { click(v->toolbar->button(name)->button->widget()); };
    auto answer = [&](const char *name) {
        told.clear();
        press(name);
        return waitFor([&] { return !told.empty(); }) ? told.back() : std::string("(nothing told)");
    };
    // Before any class is chosen a button only warns.
    for (const char *name : {"SubFuncBtn", "LimitedClassViewBtn", "XRefFileListBtn"})
        EXPECT_EQ(answer(name), "Select a class first") << name;
    EXPECT_TRUE(v->limited_views.empty());
    clickIn(c, c->lattice()->find("Box"));
    ASSERT_TRUE(waitFor([&] { return v->current_class == c->lattice()->find("Box"); }));
    // The symbol windows open through openers the information windows
    // register (not linked here): without them the buttons say so.
    const std::pair<const char *, const char *> later[] = {
        {"SymbEnumBtn", "Enumerations"},
        {"SymbConstBtn", "Constants"},
    };
    for (auto [name, command] : later)
        EXPECT_EQ(answer(name), std::string(command) + ": not available in this release") << name;
    // Class edit: the editor at Box's definition, the line its header holds.
    press("EditBtn");
    ASSERT_TRUE(waitFor([&] { return host_.edits.size() == 1; }));
    EXPECT_EQ(host_.edits[0].first.substr(host_.edits[0].first.rfind('/') + 1), "shape.h") << host_.edits[0].first;
    EXPECT_EQ(host_.edits[0].second, 42) << "the line of \"class Box :\" in shape.h";
    // Xref filelist: the application's file list with Box's file selected.
    register_file_list();
    told.clear();
    press("XRefFileListBtn");
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 1; }));
    auto *fl = static_cast<FileInfo *>(mgr_->view(kViewFileList, 0)->window());
    ASSERT_TRUE(waitFor([&] { return viewable(fl->list->widget()) && fl->list->selectedIndex() >= 0; }));
    std::string shown = fl->list->stringAt(fl->list->selectedIndex()).gets();
    EXPECT_EQ(shown.substr(shown.rfind('/') + 1), "shape.h") << shown;
    EXPECT_TRUE(told.empty()) << told.back();
    wmClose(fl->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 0; }));
    waitFor(caughtUp);
    // Box has a data member and no member function of its own.
    EXPECT_EQ(answer("SubFuncBtn"), "The class Box has no member functions");
    EXPECT_TRUE(v->member_windows.empty());
    press("SubDataBtn");
    ASSERT_TRUE(waitFor([&] { return v->member_windows.size() == 1u; }));
    delete v->member_windows.back();   // it would cover the tool bar
    EXPECT_TRUE(v->member_windows.empty());
    waitFor(caughtUp);
    // The preferences button opens the class tree preferences.
    bool opened = false;
    c->run_preferences = [&](ClassTreePreferences *d) {
        d->show();
        opened = waitFor([&] { return d->box && viewable(d->box->widget()); });
        shot("classview-toolbar-preferences");
        VObject none;
        d->cancelclick(none);
    };
    press("PrefsBtn");
    EXPECT_TRUE(waitFor([&] { return opened; }));
    // With a class clicked, the button opens: a Limited Class View of it.
    press("LimitedClassViewBtn");
    ASSERT_TRUE(waitFor([&] { return v->limited_views.size() == 1; }));
    AppClassView *lim = v->limited_views.back();
    EXPECT_EQ(lim->limited_class, "Box");
    ASSERT_TRUE(waitFor([&] { return viewable(lim->canvas->widget()); }));
}

TEST_F(ClassViewGui, ClassTreePreferencesRebuildOnlyOnAChange)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    // The dialog is answered through its own buttons' commands: the box
    // set (or not), then OK or Cancel.
    auto drive = [&](int tick, bool ok) {
        c->run_preferences = [tick, ok, this](ClassTreePreferences *d) {
            d->show();
            EXPECT_TRUE(waitFor([&] { return d->box && viewable(d->box->widget()); }));
            if (tick >= 0)
                d->box->check(tick != 0);
            if (ok && tick == 1)
                shot("classtree-preferences");
            VObject none;
            if (ok)
                d->okclick(none);
            else
                d->cancelclick(none);
        };
    };
    ClassLattice *before = c->lattice();
    drive(1, false);   // Cancel after ticking: nothing written, nothing rebuilt
    c->preferences();
    EXPECT_EQ(c->lattice(), before);
    EXPECT_EQ(profile_int("ClassView", "ShowAnonymousStructs", -1), -1);
    drive(-1, true);   // OK without a change: the same
    c->preferences();
    EXPECT_EQ(c->lattice(), before);
    EXPECT_EQ(profile_int("ClassView", "ShowAnonymousStructs", -1), -1);
    drive(1, true);    // OK with the box ticked: written, canvas built again
    c->preferences();
    EXPECT_EQ(profile_int("ClassView", "ShowAnonymousStructs", -1), 1);
    EXPECT_NE(c->lattice(), before);
    EXPECT_EQ(c->show_anonymous, 1);
    ASSERT_TRUE(waitFor([&] { return c->lattice()->find("Shape") != nullptr; }));
    waitFor([&] { return framedIn(c, "Shape", kBlack); });
    expectBox(c, "Shape", kBlack);
}

// Options/View preferences: the dialog of the view's section, driven
// through its own fields and buttons. Cancel leaves the canvas alone; a
// taller box confirmed is saved, the lattice laid out again and the boxes
// painted at the new height.
TEST_F(ClassViewGui, ViewPreferencesRebuildTheCanvasWithTheirNumbers)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    v->move(0, 75, 640, 520);   // room for the taller lattice
    ASSERT_TRUE(waitFor([&] { return placedNear(classgui::shellOf(v->outer()), 0, 75, 640, 520) && caughtUp(); }));
    ClassDisplay *c = v->canvas;
    VMenuItem *item = v->drawing_area->menus->menu(9)->item(0);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label(), "View preferences...");
    // Runs the menu command; `drive` answers the dialog once it shows.
    auto choose = [&](const std::function<void(ViewPreferences *)> &drive) {
        After a(10, [&] {
            ASSERT_TRUE(waitFor([&] {
                ViewPreferences *d = v->drawing_area->preferences_dialog;
                return d && d->okButton && viewable(d->okButton->widget());
            }));
            drive(v->drawing_area->preferences_dialog);
        });
        item->activate();
    };
    ClassLattice *before = c->lattice();
    choose([&](ViewPreferences *d) {
        d->layoutEdit[2]->putText("25");
        d->layoutEdit[2]->setChanged(true);
        click(d->cancelButton->widget());
    });
    EXPECT_EQ(c->lattice(), before);
    // The preference's 15 rows, or the font's text and a blank row above
    // and below it where that is taller.
    EXPECT_EQ(c->box_height, std::max(15, c->text_height + 6));

    choose([&](ViewPreferences *d) {
        EXPECT_STREQ(d->section(), "ClassView");
        d->layoutEdit[2]->putText("25");   // box height
        d->layoutEdit[2]->setChanged(true);
        d->layoutEdit[0]->putText("9");    // vertical gap
        d->layoutEdit[0]->setChanged(true);
        shot("classview-view-preferences");
        click(d->okButton->widget());
    });
    EXPECT_EQ(profile_int("ClassView", "cobjheight", 0), 25);
    EXPECT_NE(c->lattice(), before);
    // The font grows with the box (3 points less than its rows): the box
    // is 25 rows or the taller text's.
    const int h = c->box_height;
    EXPECT_EQ(h, std::max(25, c->text_height + 6));
    // Hinge and Palette, the two bases of Box, one row apart: a row is the
    // box height and the gap.
    auto *hinge = c->lattice()->find("Hinge"), *pal = c->lattice()->find("Palette");
    EXPECT_EQ(std::abs(hinge->y - pal->y), h + 9);
    waitFor(caughtUp);
    // The frame's left side runs the box's rows, from 2 above the node's
    // point.
    CDisplayObject *shape = c->lattice()->find("Shape");
    int X = c->toWindowX(c->drawX(shape)), Y = c->toWindowY(c->drawY(shape));
    for (int row : {0, h / 2, h - 5, h - 2})
        EXPECT_EQ(widgetPixel(c->widget(), X - 2, Y - 2 + row), kBlack) << "row " << row;
    EXPECT_NE(widgetPixel(c->widget(), X - 2, Y - 2 + h + 1), kBlack);
    for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"})
        expectBox(c, name, kBlack);
    shot("classview-tall-boxes");
}

constexpr unsigned long kShownRed = 0xff0000;

// The cross-reference mark: one class at a time, framed in the shown
// colour over its selection; cleared, the selection shows again.
TEST_F(ClassViewGui, ACrossReferencedClassIsFramedInTheShownColour)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    auto *L = c->lattice();
    c->managexreferenced(L->find("Shape"));
    waitFor([&] { return framedIn(c, "Shape", kShownRed); });
    expectBox(c, "Shape", kShownRed);
    shot("classview-xref");
    c->manageselected(L->find("Square"));
    c->managexreferenced(L->find("Square"));
    waitFor([&] { return framedIn(c, "Shape", kBlack); });
    expectBox(c, "Shape", kBlack);
    expectBox(c, "Square", kShownRed);
    c->managexreferenced(nullptr);
    waitFor([&] { return framedIn(c, "Square", kBlue); });
    expectBox(c, "Square", kBlue);
    // A click on the cross-referenced class makes it the selection.
    c->managexreferenced(L->find("Box"));
    CDisplayObject *box = L->find("Box");
    clickIn(c, box);
    ASSERT_TRUE(waitFor([&] { return c->selected_node == box; }));
    waitFor([&] { return framedIn(c, "Box", kBlue); });
    expectBox(c, "Box", kBlue);
    EXPECT_EQ(c->xref_node, nullptr);
}

// Another window changes the engine's activity set (the classes-set
// trigger): the Class View and a Limited Class View both show the
// classes they hold in their new state; a class a view does not show is
// passed over.
TEST_F(ClassViewGui, ClassesChangedElsewhereAreRedrawnInEveryClassView)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    AppClassView *lim = v->limited_view("Box");
    ASSERT_TRUE(waitFor([&] { return viewable(lim->canvas->widget()); }));
    lim->move(420, 75, 320, 300);   // beside the Class View, both seen whole
    ASSERT_TRUE(waitFor([&] { return placedNear(classgui::shellOf(lim->outer()), 420, 75, 320, 300) && caughtUp(); }));
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);
    auto one = [&](const char *name) {
        auto *c = new ApdClasses(1);
        c->set(Sp<ApdClass>(v->canvas->lattice()->find(name)->class_id, APD_CLASS), 0);
        return c;
    };
    // Palette selected first: its exclusion shows through the selection.
    clickIn(v->canvas, v->canvas->lattice()->find("Palette"));
    ASSERT_TRUE(waitFor([&] { return v->canvas->selected_node == v->canvas->lattice()->find("Palette"); }));
    for (const char *name : {"Palette", "Square"}) {
        ApdClasses *c = one(name);
        db->ApdSetClasses(c, 1, 0, 0);
        delete c;
    }
    waitFor([&] { return framedIn(v->canvas, "Palette", kExcludeGrey); });
    expectBox(v->canvas, "Palette", kExcludeGrey);
    expectBox(v->canvas, "Square", kExcludeGrey);
    expectBox(v->canvas, "Box", kBlack);
    expectBox(lim->canvas, "Palette", kExcludeGrey);
    expectBox(lim->canvas, "Box", kBlack);
    shot("classview-changed-elsewhere");
    ApdClasses *c = one("Palette");
    db->ApdSetClasses(c, 1, 0, 1);
    delete c;
    waitFor([&] { return framedIn(v->canvas, "Palette", kBlack); });
    expectBox(v->canvas, "Palette", kBlack);
    expectBox(lim->canvas, "Palette", kBlack);
    db->set_executable_loaded(0);
}

// Member functions filtered in another window: the application database
// marks the class as having excluded member functions and fires the
// functions trigger, and the class's box gets its "$" before the name at
// once; included again, the mark goes. Stop points (their own trigger)
// leave the mark alone.
TEST_F(ClassViewGui, FunctionsFilteredElsewhereMarkTheirClass)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdFunctions *area = db->ApdGetFunctions("Shape::area*");
    ASSERT_TRUE(area && area->count() > 0) << faultLog();
    CDisplayObject *shape = c->lattice()->find("Shape");
    ASSERT_NE(shape, nullptr);
    // The "$" stands in the space the label's indent keeps free.
    auto dollar = [&] {
        int X = c->toWindowX(c->drawX(shape)), Y = c->toWindowY(c->drawY(shape));
        return KitGui::inkIn(c->widget(), X - 1, Y, 8, c->box_height - 5);
    };
    waitFor(caughtUp);
    EXPECT_FALSE(dollar());
    auto filtered = [&](int on, long trigger, int kind) {
        area->function(0)->classp()->set_excluded_mfs(on);
        db->callbacks().FireTrigger(trigger, area, kind);
    };
    filtered(1, kTrigFunctionInclusion, 0);
    EXPECT_TRUE(waitFor([&] { return shape->functions_filtered == 1 && dollar(); }, 5000)) << "no \"$\" on Shape";
    shot("classview-functions-filtered");
    filtered(0, kTrigEntryStops, 2);
    EXPECT_EQ(shape->functions_filtered, 1) << "a stop point moved the mark";
    filtered(0, kTrigFunctionInclusion, 0);
    EXPECT_TRUE(waitFor([&] { return shape->functions_filtered == 0 && !dollar(); }, 5000)) << "the \"$\" stays";
    delete area;
}

// The find box along the bottom of the window: typed into as a user
// types, it selects the first class whose name begins with the text, and
// the canvas ends where the box begins, also after a resize.
TEST_F(ClassViewGui, TheFindBoxSelectsAsTheUserTypes)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    ASSERT_NE(v->find_box, nullptr);
    ASSERT_NE(v->find_box->find_field, nullptr);
    auto placed = [&] {
        Widget box = v->find_box->outer(), canvas = c->outer();
        Position bx, by, cx, cy;
        XtTranslateCoords(box, 0, 0, &bx, &by);
        XtTranslateCoords(canvas, 0, 0, &cx, &cy);
        // 30 rows, or more where the field's font needs them; the field
        // inside the box.
        EXPECT_GE(int(box->core.height), 30);
        Widget field = v->find_box->find_field->widget();
        EXPECT_LE(field->core.y + int(field->core.height), int(box->core.height));
        EXPECT_EQ(cy + int(canvas->core.height) + 2 * int(canvas->core.border_width), by);
        EXPECT_EQ(cx, bx);
    };
    placed();
    click(v->find_box->find_field->widget());
    xdo("type Pa");
    ASSERT_TRUE(waitFor([&] { return c->selected_node == c->lattice()->find("Palette"); }));
    waitFor([&] { return framedIn(c, "Palette", kBlue); });
    expectBox(c, "Palette", kBlue);
    expectBox(c, "Shape", kBlack);
    shot("classview-findbox");
    // One character deleted, another typed: "Sq" selects Square.
    xdo("key BackSpace BackSpace type Sq");
    ASSERT_TRUE(waitFor([&] { return c->selected_node == c->lattice()->find("Square"); }));
    waitFor([&] { return framedIn(c, "Square", kBlue); });
    expectBox(c, "Square", kBlue);
    expectBox(c, "Palette", kBlack);
    v->move(0, 75, 400, 300);
    ASSERT_TRUE(waitFor([&] { return placedNear(classgui::shellOf(v->outer()), 0, 75, 400, 300) && caughtUp(); }));
    placed();
}

// Find walks the classes as the drawing reads, from the top down; past
// the last class it asks whether to continue from the top: declined,
// nothing more happens; agreed, the search goes on from the first class,
// and a text no class holds ends with "not found" once. A new search
// starts after the first class, as a list's does.
TEST_F(ClassViewGui, FindAgainAsksBeforeContinuingFromTheTop)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    std::vector<std::string> asked, told;
    bool yes = false;
    c->confirm = [&](const char *title, const char *question) {
        asked.push_back(std::string(title) + ": " + question);
        return yes;
    };
    c->tell = [&](const char *t) { told.push_back(t); };
    std::vector<CDisplayObject *> order = c->find_order();
    int n = int(order.size());
    ASSERT_GE(n, 3);
    for (int i = 0; i + 1 < n; ++i)
        EXPECT_TRUE(c->drawY(order[i]) < c->drawY(order[i + 1]) ||
                    (c->drawY(order[i]) == c->drawY(order[i + 1]) && c->drawX(order[i]) < c->drawX(order[i + 1])))
            << *order[i]->label << " is not above " << *order[i + 1]->label;
    std::string first = *order[0]->label, last = *order[n - 1]->label;
    auto question = [&](const std::string &text) {
        return "Search: \"" + text + "\" was not found before the end. Go on from the top?";
    };
    // Any text: the second class from the top is the first hit, the next
    // one down the second.
    ASSERT_EQ(c->find_string(".", 1, 0), order[1]);
    ASSERT_EQ(c->repeat_find(".", 1, 0), order[2]);
    EXPECT_TRUE(asked.empty());
    // A new search finds the last class without asking; one for a text no
    // class holds asks, and declined, ends there.
    EXPECT_EQ(c->find_string(("^" + last + "$").c_str(), 1, 0), order[n - 1]);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(c->find_string("NoSuchClass", 0, 0), nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{question("NoSuchClass")});
    EXPECT_TRUE(told.empty());
    asked.clear();
    ASSERT_EQ(c->find_string(("^" + last + "$").c_str(), 1, 0), order[n - 1]);

    const std::string firstOnly = "^" + first + "$";
    EXPECT_EQ(c->repeat_find(firstOnly.c_str(), 1, 0), nullptr);   // declined
    EXPECT_EQ(asked, std::vector<std::string>{question(firstOnly)});
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(c->selected_node, order[n - 1]);
    yes = true;
    EXPECT_EQ(c->repeat_find(firstOnly.c_str(), 1, 0), order[0]);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(told.empty());
    waitFor([&] { return framedIn(c, first.c_str(), kBlue); });
    expectBox(c, first.c_str(), kBlue);
    expectBox(c, last.c_str(), kBlack);
    shot("classview-find-wrapped");
    // From the first class: the rest, the question, then the first class
    // again; nothing matches.
    EXPECT_EQ(c->repeat_find("NoSuchClass", 0, 0), nullptr);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(told.size(), 1u);
    // A new search for the top class alone asks before it finds it.
    asked.clear();
    EXPECT_EQ(c->find_string(firstOnly.c_str(), 1, 0), order[0]);
    EXPECT_EQ(asked, std::vector<std::string>{question(firstOnly)});
}

TEST_F(ClassViewGui, LimitedViewShowsOneClassWithItsRelatives)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    AppClassView *lim = v->limited_view("Box");
    ASSERT_TRUE(waitFor([&] { return viewable(lim->canvas->widget()); }));
    waitFor(caughtUp);
    std::set<std::string> names;
    for (auto &n : lim->canvas->lattice()->nodes())
        names.insert(*n->label);
    EXPECT_EQ(names, (std::set<std::string>{"Box", "Hinge", "Palette"}));
    for (const char *name : {"Box", "Hinge", "Palette"})
        expectBox(lim->canvas, name, kBlack);
    shot("classview-limited");
}

// The display manager's "show this class" (from another window): the
// Class View and its Limited Class Views select the class; a class a view
// does not show leaves its selection alone, with a warning in the Class
// View only.
TEST_F(ClassViewGui, ShowClassFromTheDisplayManagerSelectsItInEveryClassView)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    AppClassView *lim = v->limited_view("Box");
    ASSERT_TRUE(waitFor([&] { return viewable(lim->canvas->widget()); }));
    lim->move(420, 75, 320, 300);
    ASSERT_TRUE(waitFor([&] { return placedNear(classgui::shellOf(lim->outer()), 420, 75, 320, 300) && caughtUp(); }));
    std::vector<std::string> told, told_lim;
    v->canvas->tell = [&](const char *t) { told.push_back(t); };
    lim->canvas->tell = [&](const char *t) { told_lim.push_back(t); };
    const struct {
        const char *name;
        const char *selected, *selected_lim;   // afterwards
        size_t warnings;
    } cases[] = {
        {"Hinge", "Hinge", "Hinge", 0},
        {"Square", "Square", "Hinge", 0},   // not in the limited view: kept
        {"Nowhere", "Square", "Hinge", 1},
    };
    for (auto &k : cases) {
        mgr_->showclass(k.name);
        waitFor(caughtUp);
        ASSERT_NE(v->canvas->selected_node, nullptr) << k.name;
        EXPECT_EQ(*v->canvas->selected_node->label, k.selected) << k.name;
        ASSERT_NE(lim->canvas->selected_node, nullptr) << k.name;
        EXPECT_EQ(*lim->canvas->selected_node->label, k.selected_lim) << k.name;
        EXPECT_EQ(told.size(), k.warnings) << k.name;
        expectBox(v->canvas, k.selected, kBlue);
        expectBox(lim->canvas, k.selected_lim, kBlue);
    }
    EXPECT_TRUE(told_lim.empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Nowhere"), std::string::npos) << told[0];
    expectBox(v->canvas, "Hinge", kBlack);
    shot("classview-showclass");
}

constexpr unsigned long kActiveGreen = 0x00ff00;

TEST(ClassOfCall, TheClassIsThePartBeforeTheLastScope)
{
    const struct {
        const char *called, *cls;
    } cases[] = {
        {"Square::area", "Square"}, {"A::B::f", "B"}, {"N::A::B::f", "B"}, {"main", "main"}, {"::f", "::f"},
    };
    for (auto &k : cases)
        EXPECT_EQ(AppClassView::class_of_call(k.called), k.cls) << k.called;
}

// The program's call stack when the Class View opens: every call pushes
// its class's node, an empty entry for a class the canvas does not show,
// and only the last call's class is framed in the active colour. Without
// a current thread (kstrndb runs no program) nothing is marked.
TEST_F(ClassViewGui, TheActiveClassesOfTheCallStackAreMarked)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    v->identify_active_classes();
    EXPECT_TRUE(c->active_stack.empty());
    EXPECT_EQ(c->active_node, nullptr);

    v->mark_active_calls({"Shape::draw", "Elsewhere::run", "Box::open"});
    waitFor(caughtUp);
    auto *L = c->lattice();
    EXPECT_EQ(c->active_stack,
              (std::vector<CDisplayObject *>{L->find("Shape"), nullptr, L->find("Box")}));
    EXPECT_EQ(c->active_node, L->find("Box"));
    expectBox(c, "Box", kActiveGreen);
    expectBox(c, "Shape", kBlack);
    shot("classview-active");
    // A newer active class takes the mark; a class not shown clears it.
    // Hinge selected first: its being active shows through the selection.
    clickIn(c, L->find("Hinge"));
    ASSERT_TRUE(waitFor([&] { return c->selected_node == L->find("Hinge"); }));
    v->show_active_class("Hinge");
    waitFor([&] { return framedIn(c, "Hinge", kActiveGreen); });
    expectBox(c, "Hinge", kActiveGreen);
    expectBox(c, "Box", kBlack);
    v->show_active_class("Elsewhere");
    waitFor([&] { return framedIn(c, "Hinge", kBlue); });
    expectBox(c, "Hinge", kBlue);   // active no more: its selection shows again
    EXPECT_EQ(c->active_node, nullptr);

    // In a window too small for the lattice, the active class is scrolled
    // into view: the class drawn farthest right, with the canvas at its
    // left.
    Window shell = XtWindow(classgui::shellOf(v->outer()));
    ASSERT_EQ(xdo("windowsize " + std::to_string(shell) + " 160 260"), 0);
    ASSERT_TRUE(waitFor([&] { return c->widget()->core.width < 170; }));
    c->scrollToPoint(0, 0);
    waitFor(caughtUp);
    const CDisplayObject *rightmost = nullptr;
    for (auto &n : L->nodes())
        if (n->label && (!rightmost || n->x + n->box_width > rightmost->x + rightmost->box_width))
            rightmost = n.get();
    ASSERT_NE(rightmost, nullptr);
    int W = int(c->widget()->core.width), H = int(c->widget()->core.height);
    ASSERT_GT(c->drawX(rightmost) + rightmost->box_width, c->viewX() + W) << "the test needs it out of view";
    v->show_active_class(rightmost->label->c_str());
    waitFor(caughtUp);
    EXPECT_GE(c->drawX(rightmost) - 2, c->viewX());
    EXPECT_LE(c->drawX(rightmost) + rightmost->box_width, c->viewX() + W);
    EXPECT_GE(c->drawY(rightmost) - 2, c->viewY());
    EXPECT_LE(c->drawY(rightmost) + c->box_height, c->viewY() + H);
    expectBox(c, rightmost->label->c_str(), kActiveGreen);
    shot("classview-active-scrolled");
}

// Limited Class Views belong to the Class View they came from: one asked
// of a limited view opens from the Class View and joins its list; the
// active class is marked in those open and in a new one; one that the
// window manager closes leaves the list, and the Class View closes after
// it without touching it again.
TEST_F(ClassViewGui, LimitedViewsBelongToTheClassViewTheyCameFrom)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    AppClassView *box = v->limited_view("Box");
    AppClassView *hinge = box->limited_view("Hinge");
    EXPECT_EQ(v->limited_views, (std::vector<AppClassView *>{box, hinge}));
    EXPECT_TRUE(box->limited_views.empty());
    EXPECT_EQ(hinge->main_view, v);
    ASSERT_TRUE(waitFor([&] { return viewable(hinge->canvas->widget()); }));

    v->show_active_class("Box");
    waitFor(caughtUp);
    // (the limited views open on top of each other: the last one is seen)
    EXPECT_EQ(box->canvas->active_node, box->canvas->lattice()->find("Box"));
    EXPECT_EQ(hinge->canvas->active_node, hinge->canvas->lattice()->find("Box"));
    AppClassView *later = v->limited_view("Palette");
    ASSERT_TRUE(waitFor([&] { return viewable(later->canvas->widget()); }));
    waitFor(caughtUp);
    EXPECT_EQ(later->canvas->active_node, later->canvas->lattice()->find("Box"));
    expectBox(later->canvas, "Box", kActiveGreen);

    wmClose(classgui::shellOf(hinge->outer()));
    EXPECT_TRUE(waitFor([&] { return v->limited_views == std::vector<AppClassView *>{box, later}; }));
}

// A step of the program clears the selection and the cross-reference of
// the Class View and of its Limited Class Views; a run clears only the
// Class View's, on the screen too.
TEST_F(ClassViewGui, AStepReachesTheLimitedViewsAndARunDoesNot)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    AppClassView *box = v->limited_view("Box");
    ASSERT_TRUE(waitFor([&] { return viewable(box->canvas->widget()); }));
    auto pick = [](AppClassView *view) {
        view->canvas->selectclass(view->canvas->lattice()->find("Box"));
        view->canvas->managexreferenced(view->canvas->lattice()->find("Hinge"));
    };
    pick(v);
    pick(box);
    waitFor([&] { return framedIn(box->canvas, "Box", kBlue); });
    expectBox(box->canvas, "Box", kBlue);
    expectBox(box->canvas, "Hinge", kShownRed);

    v->run();
    waitFor(caughtUp);
    EXPECT_EQ(v->canvas->selected_node, nullptr);
    EXPECT_EQ(v->canvas->xref_node, nullptr);
    EXPECT_EQ(box->canvas->selected_node, box->canvas->lattice()->find("Box")) << "a run leaves the limited views";
    EXPECT_NE(box->canvas->xref_node, nullptr);
    expectBox(box->canvas, "Box", kBlue);

    pick(v);
    v->step();
    waitFor(caughtUp);
    for (AppClassView *view : {v, box}) {
        EXPECT_TRUE(view->canvas->selected_nodes.empty());
        EXPECT_EQ(view->canvas->xref_node, nullptr);
        EXPECT_EQ(view->canvas->selected_node, nullptr);
    }
    expectBox(box->canvas, "Box", kBlack);
    expectBox(box->canvas, "Hinge", kBlack);
    shot("classview-limited-stepped");
}

// The windows opened from the Class View that follow the run (a class's
// objects) hear of the run states the display manager fans out, the last
// opened first; a burst of changes holds the drawing of the source views
// the canvas opened and of the limited views' canvases.
namespace {
std::vector<std::string> *heard = nullptr;
struct ObjectsWindow : VAppView, CompanionRunStates {
    explicit ObjectsWindow(std::string n) : VAppView(VFrame(40, 40, 200, 100), StyleCaption), name(std::move(n)) {}
    void note(const char *what) { heard->push_back(name + " " + what); }
    void halt() override { note("halt"); }
    void terminate() override { note("terminate"); }
    void completed() override { note("completed"); }
    void run() override { note("run"); }
    void step() override { note("step"); }
    std::string name;
};
VWindow *open_objects(AppClassView *, AppClassView::ClassWindow, long long, const char *name)
{
    static int made = 0;
    return new ObjectsWindow(std::string(name) + "#" + std::to_string(++made));
}
struct HeldSource : CanvasSourceView {
    void getsize(int *x, int *y, int *w, int *h) override { *x = *y = *w = *h = 0; }
    bool viewfile(const char *, int) override { return true; }
    void hide_updates(int on) override { heard->push_back("source view " + std::to_string(on)); }
};
}  // namespace

TEST_F(ClassViewGui, WindowsOpenedFromTheClassViewFollowTheRunStates)
{
    std::vector<std::string> log;
    heard = &log;
    AppClassView::class_window_opener(AppClassView::ObjectList) = open_objects;
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    VObject none;
    v->current_class = v->canvas->lattice()->find("Box");
    EXPECT_EQ(v->m_object_list(none), 1);
    v->current_class = v->canvas->lattice()->find("Shape");
    EXPECT_EQ(v->m_object_list(none), 1);
    ASSERT_EQ(v->class_windows.size(), 2u);

    mgr_->halt();
    mgr_->terminate();
    EXPECT_EQ(log, (std::vector<std::string>{"Shape#2 halt", "Box#1 halt", "Shape#2 terminate", "Box#1 terminate"}));
    log.clear();
    v->step();
    v->run();
    v->completed();
    // (A run is no step for them: they hear the run alone.)
    EXPECT_EQ(log, (std::vector<std::string>{"Shape#2 step", "Box#1 step", "Shape#2 run", "Box#1 run",
                                             "Shape#2 completed", "Box#1 completed"}));

    // The burst: the canvas's source views hold their drawing.
    log.clear();
    VizoDisplay::setSourceViewOpener([](SourceViewKeeper *, int, int) -> CanvasSourceView * { return new HeldSource; });
    v->canvas->VizoDisplay::source("/dev/null", 1);
    AppClassView *box = v->limited_view("Box");
    box->canvas->VizoDisplay::source("/dev/null", 1);
    v->canvas->hide_updates(1);
    v->canvas->hide_updates(0);
    EXPECT_EQ(log, (std::vector<std::string>{"source view 1", "source view 1", "source view 0", "source view 0"}))
        << "the limited view's source view first, through its canvas, then the Class View's own";
    VizoDisplay::setSourceViewOpener(nullptr);
    AppClassView::class_window_opener(AppClassView::ObjectList) = nullptr;
    heard = nullptr;
}

TEST_F(ClassViewGui, GeometryIsKeptFromOneOpeningToTheNext)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    v->move(140, 160, 420, 380);
    ASSERT_TRUE(waitFor([&] { return placedNear(classgui::shellOf(v->outer()), 140, 160, 420, 380) && caughtUp(); }));
    int x, y, w, h;
    v->getAbs(&x, &y, &w, &h);
    mgr_->close_kind(kViewClass);
    EXPECT_EQ(mgr_->count(kViewClass), 0);
    int sx, sy, sw, sh;
    AppClassView::getsize(&sx, &sy, &sw, &sh, false);
    EXPECT_EQ(sw, 420);
    EXPECT_EQ(sh, 380);
    // Opened again where it was, and saved again unchanged.
    v = open();
    ASSERT_NE(v, nullptr);
    int x2, y2, w2, h2;
    v->getAbs(&x2, &y2, &w2, &h2);
    EXPECT_EQ(w2, 420);
    EXPECT_EQ(h2, 380);
    mgr_->close_kind(kViewClass);
    int tx, ty, tw, th;
    AppClassView::getsize(&tx, &ty, &tw, &th, false);
    EXPECT_EQ(tx, sx);
    EXPECT_EQ(ty, sy);
}

}  // namespace
